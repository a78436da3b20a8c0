// The sleep-timer (279) and cut-position (375) dialogs of the utility page:
// the printer's values read when they open, changed by the person, and
// sent through the printer setting jobs.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace ktr {

struct PropertySheetContext;

namespace sleep_dialog {
inline constexpr std::uint32_t kTemplate = 279;
inline constexpr port::ControlId kFirst = 1221, kFirstSpin = 1222, kSecond = 1224, kSecondSpin = 1225;
inline constexpr port::ControlId kSecondOn = 1290, kOk = 6001, kCancel = 6003, kHelp = 6004;
} // namespace sleep_dialog

namespace cut_dialog {
inline constexpr std::uint32_t kTemplate = 375;
inline constexpr port::ControlId kStopSlider = 9006, kCutSlider = 9005;
inline constexpr port::ControlId kStopValue = 9009, kCutValue = 9010, kStopUnit = 9007, kCutUnit = 9008;
inline constexpr port::ControlId kDefault = 9000, kSet = 9001, kClose = 9002, kHelp = 1258;
} // namespace cut_dialog

namespace special_dialog {
inline constexpr std::uint32_t kTemplate = 5117;
inline constexpr port::ControlId kYobiFuto = 9029, kMute = 6068, kFanFold = 6067, kTearOff = 6069, kLowTemp = 6066;
inline constexpr port::ControlId kDensity = 6072, kKosure = 9018, kLevel1 = 9019, kLevel2 = 9020, kLevel3 = 9021;
inline constexpr port::ControlId kBox1279 = 1279, kControl1333 = 1333;
inline constexpr port::ControlId kSet = 6061, kClose = 6062, kHelp = 1259;
} // namespace special_dialog

// End codes: 1 after a successful send (sleep timer, cut position), 2 closed.
std::int32_t RunSleepTimerDialog(port::Dialog* owner, PropertySheetContext& ctx);
std::int32_t RunCutPositionDialog(port::Dialog* owner, PropertySheetContext& ctx);
// Special settings stay open after a Set; closing ends with 2.
std::int32_t RunSpecialSettingsDialog(port::Dialog* owner, PropertySheetContext& ctx);

} // namespace ktr
