// The status monitor's main window (dialog 101) as a portable controller:
// it takes the status thread's posted messages, lets ZRT45AN decode them
// into the monitor's record, and shows the state, the errors, the ink
// gauge and the current job; it cancels printing and sends the three
// printer commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "outside/an/monitor_record.h"
#include "platform/dialog_controller.h"
#include "platform/spooler.h"
#include "sm/status_thread.h"

namespace ktr::sm {

// Controls of dialog 101. The four hidden buttons, the cancel button and
// the gauge have the window's fixed ids; the others are this layout's.
inline constexpr port::ControlId kHiddenButtons[] = {1013, 1014, 1020, 1021};
inline constexpr port::ControlId kCancelButton = 1028;
inline constexpr port::ControlId kInkGauge = 1040;
inline constexpr port::ControlId kInkPercent = 1042;
inline constexpr port::ControlId kStateText = 1030;
inline constexpr port::ControlId kErrorList = 1031;
inline constexpr port::ControlId kJobText = 1032;
inline constexpr port::ControlId kInkChoice = 1041;
inline constexpr std::uint32_t kMonitorDialogId = 101;
const port::DialogTemplate& MonitorDialogTemplate();

// Menu commands.
inline constexpr port::ControlId kMenuResume = 40018; // code 10
inline constexpr port::ControlId kMenuFeed = 40019;   // code 11
inline constexpr port::ControlId kMenuCut = 40020;    // code 12

// UI texts.
inline constexpr std::uint32_t kTextCancelQuestion = 4758;
inline constexpr std::uint32_t kTextCancelCaption = 4759;
inline constexpr std::uint32_t kTextCommandQuestions[] = {4760, 4761, 4762};
inline constexpr std::uint32_t kTextCommandCaption = 4763;
inline constexpr std::int32_t kCommandCodes[] = {10, 11, 12};

// The decoder's two functions the window uses (ZRT45AN), bound by name.
struct DecoderLibrary {
    std::int32_t (*decode)(void*, std::int32_t, const std::uint8_t*, std::uint32_t, void*) = nullptr;
    std::int32_t (*tellJobNotice)(void*, std::uint32_t, std::uintptr_t, std::intptr_t) = nullptr;
};

struct MonitorWindowSetup {
    std::u16string printer, port;
    bool online = false;
    bool throughServer = false; // the printer is reached through a server name
    port::PrinterHandle printerHandle = nullptr;
    DecoderLibrary decoder;
    PortLibrary portLibrary;
    StatusThread* thread = nullptr;
    std::function<std::u16string(std::uint32_t)> text; // UI text by id
    std::function<bool()> serviceRunning;
};

// The gauge's percent for an ink's status code; -1 when no code matches.
std::int32_t GaugePercent(std::uint32_t inkCode);

std::unique_ptr<port::DialogController> MakeMonitorWindow(MonitorWindowSetup setup,
                                                          const an::MonitorRecord** recordView = nullptr);

} // namespace ktr::sm
