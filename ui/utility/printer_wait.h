// The printer wait dialogs (template 102): a message, one waiting function
// of the status library on a worker thread, and an end code once the
// printer reaches the awaited state or the person stops waiting.
#pragma once

#include <cstdint>

#include "platform/dialog.h"
#include "platform/dialog_controller.h"

namespace ktr {

struct PropertySheetContext;

enum class PrinterWait {
    Idle,
    IdleSetting,
    TankRelease,
    End,
    EndCleaning,
    CleaningStart,
    InkReplace,
    InkEnd,
    InkRemove,
    InkDrain,
    InkInsert,
    InkFill,
};

namespace wait {
inline constexpr std::uint32_t kTemplate = 102;
inline constexpr port::ControlId kMessage = 1218;
inline constexpr port::ControlId kStop = 1217;
inline constexpr port::ControlId kMarquee = 1335;
inline constexpr port::ControlId kProgress = 1336;
inline constexpr std::uint32_t kTextStop = 4680;
inline constexpr std::uint32_t kTextTitle = 4710;
inline constexpr std::uint32_t kTextSteps = 5271;
inline constexpr std::uint32_t kTextMinutes = 5272;
inline constexpr std::uint32_t kTextInkSteps = 5274;
inline constexpr std::uint32_t kMarqueeTimer = 1;
inline constexpr std::uint32_t kMarqueeMilliseconds = 20;
// Progress kinds of WM_APP+3.
inline constexpr std::uintptr_t kProgressSteps = 3;
inline constexpr std::uintptr_t kProgressMinutes = 8;
} // namespace wait

// End codes.
inline constexpr std::int32_t kWaitDone = 1;
inline constexpr std::int32_t kWaitStopped = 2;
inline constexpr std::int32_t kWaitAnsweredYes = 6;
inline constexpr std::int32_t kWaitNoDialog = -1;

// Runs one wait dialog modally on the sheet's printer.
std::int32_t RunPrinterWait(PrinterWait variant, port::Dialog* owner, PropertySheetContext& ctx);

const port::DialogTemplate& PrinterWaitTemplate();

} // namespace ktr
