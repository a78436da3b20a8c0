// The maintenance operations of the utility page: each asks, waits for the
// printer through the wait dialogs, sends its job channels and tells the
// result in a message box. They run on the page's thread and change no
// stored setting.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/dialog.h"

namespace ktr {

struct PropertySheetContext;

enum class Maintenance {
    Cleaning,         // button C
    DeepCleaning,     // button D
    Feed,             // button F
    Standby,          // button S
    PrintInformation, // button P, once dialog 393 chose printing
    CutterCheck,      // button R
    HeadRefresh,      // button O
    Transport,        // button Q
    InkReplacement,   // button K
    StatusMonitor,    // button M
};

enum class Outcome {
    Done,     // the operation ran to its successful end
    Declined, // the person said no or stopped it
    Failed,   // the printer, the spooler or a check refused it (a message said why)
};

Outcome RunMaintenance(Maintenance operation, port::Dialog* owner, PropertySheetContext& ctx);

// Names for tools, in the order of the page's buttons.
struct MaintenanceName {
    Maintenance operation;
    std::string_view name;
    std::string_view summary;
};
std::span<const MaintenanceName> MaintenanceNames();
std::optional<Maintenance> FindMaintenance(std::string_view name);

namespace maintenance {
inline constexpr std::uint32_t kMessageNotReady = 4021;
inline constexpr std::uint32_t kMessageMonitorFailed = 4072;
inline constexpr std::uint32_t kMessageUnreadable = 4074;
inline constexpr std::uint32_t kMessageMonitorRunning = 4079;
inline constexpr std::uint32_t kMessageInkFailed = 4053;
inline constexpr std::uint32_t kMessageInkError = 4057;
// The polls of the cutter check and of the ink-tank check.
inline constexpr int kCutterCheckPolls = 300;
inline constexpr int kCutterCheckPauseMs = 200;
inline constexpr int kTankCheckPolls = 100;
inline constexpr int kTankCheckPauseMs = 500;
} // namespace maintenance

} // namespace ktr
