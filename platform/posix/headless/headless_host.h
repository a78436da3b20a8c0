// The headless host's side doors for tests: what the screen, the locale and
// the process list look like, the answers message boxes and file dialogs
// give, and what the pages asked of them. Process-wide, for one test at a
// time; Reset() puts everything back.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/property_sheet.h"
#include "platform/screen.h"

namespace ktr::headless {

struct ShownMessage {
    std::u16string text;
    std::u16string caption;
    std::uint32_t style = 0;
};

struct HelpRequest {
    std::u16string helpFile;
    std::u16string topic;
};

KTR_PORT_API void Reset();

// nullopt: no screen can be asked.
KTR_PORT_API void SetScreenResolution(std::optional<port::Resolution> resolution);
KTR_PORT_API void SetDecimalSeparator(char16_t separator);
KTR_PORT_API void SetRunningPrograms(std::optional<std::vector<std::u16string>> names);
KTR_PORT_API void SetDocumentsFolder(std::u16string folder);
// Whether a notification area takes icons (AddNotifyIcon); by default it
// does.
KTR_PORT_API void SetNotificationArea(bool present);

// Message boxes take their answers from this queue in order; an empty queue
// answers with the box's first button (OK or Yes).
KTR_PORT_API void ScriptMessageBoxAnswers(std::vector<std::int32_t> answers);
KTR_PORT_API std::vector<ShownMessage> TakeShownMessages();
// File dialogs: the next answers (nullopt: cancelled).
KTR_PORT_API void ScriptFileAnswers(std::vector<std::optional<std::u16string>> answers);
KTR_PORT_API std::vector<HelpRequest> TakeHelpRequests();
// Message boxes go to `handler` instead of the scripted answers while one
// is set (a command-line tool shows them on the terminal).
using MessageBoxHandler = std::function<std::int32_t(const ShownMessage&)>;
KTR_PORT_API void SetMessageBoxHandler(MessageBoxHandler handler);

// Modal dialogs. A running modal dialog calls the driver once when it has
// been initialised and again after each message posted to it and every
// tick (50 ms) without one, until it ends; the driver acts as the person
// in front of it. Without a driver a dialog waits for its controller. A
// dialog still open after the time-out ends with Cancel (2).
class HeadlessDialog;
using ModalDriver = std::function<void(HeadlessDialog& dialog, std::uint32_t templateId)>;
KTR_PORT_API void SetModalDriver(ModalDriver driver);
KTR_PORT_API void SetModalTimeout(std::chrono::milliseconds timeout);
inline constexpr std::chrono::milliseconds kModalTick{50};
inline constexpr std::chrono::seconds kDefaultModalTimeout{120};
// The templates of the modal dialogs run since the last call, in order.
KTR_PORT_API std::vector<std::uint32_t> TakeModalDialogs();

} // namespace ktr::headless
