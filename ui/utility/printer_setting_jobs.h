// Sending the printer setting dialogs' values: the question, the idle wait
// (skipped for a file port), the printer data the command library builds
// the job from, and the setting channel. The dialogs and ktr share them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dialog.h"
#include "ui/utility/maintenance.h"
#include "ui/utility/printer_setting_values.h"

namespace ktr {

struct PropertySheetContext;

namespace setting_jobs {
inline constexpr std::uint32_t kAskSleepTimer = 4016;
inline constexpr std::uint32_t kAskSettings = 4017;
inline constexpr std::uint32_t kChannelSleepTimer = 16;
inline constexpr std::uint32_t kChannelSpecialStart = 42;
inline constexpr std::uint32_t kChannelSpecial = 17;
inline constexpr std::uint32_t kChannelTearOff = 31;
inline constexpr std::uint32_t kChannelCutPosition = 24;
inline constexpr std::uint8_t kTearOffOn = 1;
} // namespace setting_jobs

// `second` 0 switches the second time off.
Outcome SendSleepTimer(port::Dialog* owner, PropertySheetContext& ctx, std::uint32_t first, std::uint32_t second);
// Slider positions, 0 to 40.
Outcome SendCutPositions(port::Dialog* owner, PropertySheetContext& ctx, std::int32_t stopPosition,
                         std::int32_t cutPosition);

// What the special-settings dialog reads when it opens: the printer's bytes
// stored as printer data and the start command sent. nullopt when the
// printer's first byte cannot be read (the stored bytes are then removed).
struct SpecialStart {
    SpecialChoice choice;
    bool tearOff = true; // checked unless the printer reports 1
    bool startSent = false;
};
std::optional<SpecialStart> StartSpecialSettings(port::Dialog* owner, PropertySheetContext& ctx);
// Set: the stored bytes changed by the choice, then channels 17 and 31.
// Ends silently (Failed, no message) when a stored byte is missing.
Outcome SendSpecialSettings(port::Dialog* owner, PropertySheetContext& ctx, const SpecialChoice& choice, bool tearOff);

} // namespace ktr
