// The headless host's side doors for tests: what the screen, the locale and
// the process list look like, the answers message boxes and file dialogs
// give, and what the pages asked of them. Process-wide, for one test at a
// time; Reset() puts everything back.
#pragma once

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

// Message boxes take their answers from this queue in order; an empty queue
// answers with the box's first button (OK or Yes).
KTR_PORT_API void ScriptMessageBoxAnswers(std::vector<std::int32_t> answers);
KTR_PORT_API std::vector<ShownMessage> TakeShownMessages();
// File dialogs: the next answers (nullopt: cancelled).
KTR_PORT_API void ScriptFileAnswers(std::vector<std::optional<std::u16string>> answers);
KTR_PORT_API std::vector<HelpRequest> TakeHelpRequests();

// Modal dialogs: each one shown takes the next script, which acts on it as
// a person would (clicks, typing) while it is open; a dialog the script
// does not end is cancelled. Without a script a dialog opens and is
// cancelled at once.
class HeadlessDialog;
using ModalScript = std::function<void(HeadlessDialog&)>;
KTR_PORT_API void ScriptModalDialogs(std::vector<ModalScript> scripts);
// The template numbers of the modal dialogs shown, in order.
KTR_PORT_API std::vector<std::uint32_t> TakeShownDialogs();
void ResetModalDialogs();

} // namespace ktr::headless
