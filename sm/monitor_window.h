// The status monitor's main window (dialog 101) as a portable controller:
// it takes the status thread's posted messages, lets ZRT45AN decode them
// into the monitor's record, and shows the state, the errors, the ink
// gauge and the current job; it cancels printing, sends the three printer
// commands, keeps the display mode and the auto-start entry, and saves the
// choices and the window's position when it closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "outside/an/monitor_choices.h"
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
// What the window's menu shows checked and enabled (display mode,
// auto-start, on top, the printer commands), for faces without a menu bar.
inline constexpr port::ControlId kMenuText = 1033;
// The notification-area icon: shown while it is in the area, its text the
// icon's tip. In the area itself the icon's number is that of its image.
inline constexpr port::ControlId kTrayIcon = 1034;
inline constexpr std::uint32_t kMonitorIcon = 129;
inline constexpr std::uint32_t kTrayIconId = kMonitorIcon;
inline constexpr std::uint32_t kMonitorDialogId = 101;
const port::DialogTemplate& MonitorDialogTemplate();

// Menu commands.
inline constexpr port::ControlId kMenuAbout = 104;
inline constexpr port::ControlId kMenuOnTop = 2013;
inline constexpr port::ControlId kMenuAutoStartOff = an::kAutoStartOff;
inline constexpr port::ControlId kMenuAutoStartOn = an::kAutoStartOn;
inline constexpr port::ControlId kMenuDisplayAlways = an::kDisplayAlways;
inline constexpr port::ControlId kMenuDisplayMinimised = an::kDisplayMinimised;
inline constexpr port::ControlId kMenuDisplayTray = an::kDisplayTrayOnly;
inline constexpr port::ControlId kMenuHelp = 40014;
inline constexpr port::ControlId kMenuResume = 40018; // code 10
inline constexpr port::ControlId kMenuFeed = 40019;   // code 11
inline constexpr port::ControlId kMenuCut = 40020;    // code 12

// The timer that hides the window of the notification-area mode.
inline constexpr std::uint32_t kHideTimer = 4000;
inline constexpr std::uint32_t kHideDelayMs = 500;
// The notification-area icon's tip: at most this many characters.
inline constexpr std::size_t kTrayTipChars = 128;
// Mouse messages of the notification-area callback (0x8006's wParam).
inline constexpr std::uintptr_t kTrayDoubleClick = 0x0203; // WM_LBUTTONDBLCLK
inline constexpr std::uintptr_t kTrayRightClick = 0x0205;  // WM_RBUTTONUP

// UI texts.
inline constexpr std::uint32_t kTextWindowTitle = 4725;
inline constexpr std::uint32_t kTextTray = 4727;
inline constexpr std::uint32_t kTextCancelQuestion = 4758;
inline constexpr std::uint32_t kTextCancelCaption = 4759;
inline constexpr std::uint32_t kTextCommandQuestions[] = {4760, 4761, 4762};
inline constexpr std::uint32_t kTextCommandCaption = 4763;
inline constexpr std::uint32_t kTextCannotStart = 4764;
inline constexpr std::uint32_t kTextCancelButton = 4742;
// The summary states 0 to 5, then the label and the link's states.
inline constexpr std::uint32_t kTextStates[] = {4743, 4744, 4745, 4746, 4747, 4748};
inline constexpr std::uint32_t kTextStateLabel = 4751;
inline constexpr std::uint32_t kTextNoReply = 4752, kTextSlow = 4753, kTextCommError = 4754;

// The window's menu and what it adds to the system menu: a command (or
// port::kMenuPopup, kMenuPopupEnd, kMenuSeparator) and its text's number.
struct MonitorMenuLine {
    std::int32_t command;
    std::uint32_t text;
};
inline constexpr MonitorMenuLine kMonitorMenu[] = {
    {0, 4728}, {40010, 4729}, {40011, 4730}, {40012, 4731}, {-2, 0},       {40009, 4732}, {40008, 4733},
    {-2, 0},   {2013, 4734},  {-1, 0},       {0, 4735},     {40018, 4736}, {40019, 4737}, {40020, 4738},
    {-1, 0},   {0, 4739},     {40014, 4740}, {-2, 0},       {104, 4741},   {-1, 0},
};
inline constexpr MonitorMenuLine kMonitorSystemMenu[] = {{2013, 4734}, {104, 4741}};
inline constexpr std::int32_t kCommandCodes[] = {10, 11, 12};

// The help topic of the monitor in the driver's help file.
inline constexpr char16_t kHelpFileName[] = u"ZRT45SH.chm";
inline constexpr char16_t kHelpTopic[] = u"::/SOL_INFO.html";

// The decoder's functions the window uses (ZRT45AN), bound by name.
struct DecoderLibrary {
    std::int32_t (*decode)(void*, std::int32_t, const std::uint8_t*, std::uint32_t, void*) = nullptr;
    std::int32_t (*tellJobNotice)(void*, std::uint32_t, std::uintptr_t, std::intptr_t) = nullptr;
    std::int32_t (*setWindowPoint)(const char16_t*, std::int32_t, const void*, std::uint32_t) = nullptr;
    std::int32_t (*getWindowPoint)(const char16_t*, void*, std::uint32_t) = nullptr;
    std::int32_t (*setChoices)(const char16_t*, const void*) = nullptr;
    std::int32_t (*getChoices)(const char16_t*, void*) = nullptr;
};

struct MonitorWindowSetup {
    std::u16string printer, port;
    bool show = true; // the command line's show flag
    bool online = false;
    bool throughServer = false; // the printer is reached through a server name
    port::PrinterHandle printerHandle = nullptr;
    DecoderLibrary decoder;
    PortLibrary portLibrary;
    StatusThread* thread = nullptr;
    std::function<std::u16string(std::uint32_t)> text; // UI text by id
    std::function<bool()> serviceRunning;
    // Starts the status thread once the window is up (it posts to the
    // window); null when it cannot start. Unset: `thread` as it is.
    std::function<StatusThread*(port::Dialog&)> startThread;
    std::u16string program;          // this program, for the auto-start entry
    std::u16string helpFile;         // the driver's help file
    port::IconHandle icon = nullptr; // icon 129
};

// The gauge's percent for an ink's status code; -1 when no code matches.
std::int32_t GaugePercent(std::uint32_t inkCode);

// The notification-area tip: "%s %s\n%s" of printer, `middle` (UI text
// 4727) and port, cut to 128 characters ending in three dots.
std::u16string TrayTip(std::u16string_view printer, std::u16string_view middle, std::u16string_view port);

std::unique_ptr<port::DialogController> MakeMonitorWindow(MonitorWindowSetup setup,
                                                          const an::MonitorRecord** recordView = nullptr);

} // namespace ktr::sm
