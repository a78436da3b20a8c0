// The small services of the user-interface ports on this machine: message
// boxes and file dialogs answered from the test's script, an in-process
// clipboard, help requests kept for inspection, and the screen, locale and
// process list as the test (or the machine) says.
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "platform/folders.h"
#include "platform/help.h"
#include "platform/locale.h"
#include "platform/message_box.h"
#include "platform/notify_icon.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/posix/headless/headless_state.h"
#include "platform/posix/last_error.h"
#include "platform/posix/machine_programs.h"
#include "platform/process_list.h"
#include "platform/text.h"

namespace ktr::headless {

namespace {

// Answers the port's service calls from one process-wide state that tests fill in and read back.
// The setters and Script functions store what the machine should look like and which answers come
// next; the port functions consume those answers and record what was asked; the Take functions
// hand the records over and empty them. Access to the state goes through one mutex, held briefly
// and released before a message handler, a clipboard renderer or a query of the real machine runs.
// The running programs and the documents folder come from the machine until a test sets them.
struct HostState {
    std::optional<port::Resolution> screen = port::Resolution{};
    char16_t separator = u'.';
    bool programsScripted = false;
    std::optional<std::vector<std::u16string>> programs;
    std::optional<std::u16string> documents;
    bool notificationArea = true;
    std::deque<std::int32_t> answers;
    std::vector<ShownMessage> shown;
    std::deque<std::optional<std::u16string>> files;
    std::vector<HelpRequest> help;
    std::optional<std::u16string> clipboard;
    MessageBoxHandler messageHandler;
    ModalDriver modalDriver;
    std::chrono::milliseconds modalTimeout = kDefaultModalTimeout;
    std::vector<std::uint32_t> modals;
};

// Not recursive: code holding it must not call another function here that locks it, or it would
// deadlock.
std::mutex mutex;
// Takes no lock itself; the caller must already hold the mutex for as long as it uses the
// reference.
HostState& State() {
    static HostState state;
    return state;
}

// The answer for an unscripted box, chosen from the button bits of the style alone. A style that
// is none of the listed cases counts as a box whose first button is OK.
std::int32_t FirstButton(std::uint32_t style) {
    switch (style & port::kStyleButtons) {
    case port::kStyleYesNo:
    case port::kStyleYesNoCancel: return port::kChoseYes;
    case port::kStyleRetryCancel: return port::kChoseRetry;
    default: return port::kChoseOk;
    }
}

// Open and save dialogs draw on this one queue in the order they are asked. An empty queue reads
// as cancelled, just like a scripted nullopt.
std::optional<std::u16string> NextFile() {
    std::lock_guard lock(mutex);
    if (State().files.empty()) return std::nullopt;
    auto answer = State().files.front();
    State().files.pop_front();
    return answer;
}

} // namespace

void Reset() {
    std::lock_guard lock(mutex);
    // Replacing the whole state also drops the message handler, the modal driver, the clipboard
    // text and any records not yet taken. A new field needs only a default value in HostState to
    // be reset too.
    State() = HostState{};
}
void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard lock(mutex);
    State().messageHandler = std::move(handler);
}
void SetModalDriver(ModalDriver driver) {
    std::lock_guard lock(mutex);
    State().modalDriver = std::move(driver);
}
void SetModalTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex);
    State().modalTimeout = timeout;
}
std::vector<std::uint32_t> TakeModalDialogs() {
    std::lock_guard lock(mutex);
    return std::exchange(State().modals, {});
}
// Returns a copy, so the driver runs without the mutex and can itself call the functions here.
ModalDriver CurrentModalDriver() {
    std::lock_guard lock(mutex);
    return State().modalDriver;
}
std::chrono::milliseconds CurrentModalTimeout() {
    std::lock_guard lock(mutex);
    return State().modalTimeout;
}
void NoteModalDialog(std::uint32_t templateId) {
    std::lock_guard lock(mutex);
    State().modals.push_back(templateId);
}
void SetScreenResolution(std::optional<port::Resolution> resolution) {
    std::lock_guard lock(mutex);
    State().screen = resolution;
}
void SetDecimalSeparator(char16_t separator) {
    std::lock_guard lock(mutex);
    State().separator = separator;
}
void SetRunningPrograms(std::optional<std::vector<std::u16string>> names) {
    std::lock_guard lock(mutex);
    // Kept apart from the list because nullopt is itself an answer. Unscripted asks the machine,
    // scripted nullopt means the list cannot be read, and a scripted empty list means nothing is
    // running.
    State().programsScripted = true;
    State().programs = std::move(names);
}
void SetDocumentsFolder(std::u16string folder) {
    std::lock_guard lock(mutex);
    // Even an empty folder counts as set and is returned as it is; Reset brings back the folder
    // under HOME.
    State().documents = std::move(folder);
}
void SetNotificationArea(bool present) {
    std::lock_guard lock(mutex);
    State().notificationArea = present;
}

void ScriptMessageBoxAnswers(std::vector<std::int32_t> answers) {
    std::lock_guard lock(mutex);
    // Replaces the answers still waiting instead of adding to them.
    State().answers.assign(answers.begin(), answers.end());
}
std::vector<ShownMessage> TakeShownMessages() {
    std::lock_guard lock(mutex);
    // Swaps in an empty list under the lock, so each message is handed out once.
    return std::exchange(State().shown, {});
}
void ScriptFileAnswers(std::vector<std::optional<std::u16string>> answers) {
    std::lock_guard lock(mutex);
    State().files.assign(answers.begin(), answers.end());
}
std::vector<HelpRequest> TakeHelpRequests() {
    std::lock_guard lock(mutex);
    return std::exchange(State().help, {});
}

} // namespace ktr::headless

namespace ktr::port {

using namespace headless;

std::int32_t ShowMessageBox(Dialog*, std::u16string_view text, std::u16string_view caption, std::uint32_t style) {
    headless::MessageBoxHandler handler;
    {
        std::lock_guard lock(mutex);
        auto& s = State();
        // Recorded before anything answers, so boxes that go to a handler appear in
        // TakeShownMessages too.
        s.shown.push_back({std::u16string(text), std::u16string(caption), style});
        // Copied under the lock, so the handler stays alive while it runs even if it is replaced
        // meanwhile.
        handler = s.messageHandler;
    }
    // The handler runs without the lock: it may show more.
    if (handler) return handler({std::u16string(text), std::u16string(caption), style});
    std::lock_guard lock(mutex);
    auto& s = State();
    // With two answers scripted, the first two boxes take them in order and a third gets its first
    // button. A scripted answer is returned without checking that the box has such a button.
    if (s.answers.empty()) return FirstButton(style);
    const std::int32_t answer = s.answers.front();
    s.answers.pop_front();
    return answer;
}

// The request is ignored, so its contents have no influence on the scripted answer.
std::optional<std::u16string> AskOpenFile(Dialog*, const FileRequest&) { return NextFile(); }
std::optional<std::u16string> AskSaveFile(Dialog*, const FileRequest&) { return NextFile(); }

bool SetClipboardText(std::u16string_view text) {
    std::lock_guard lock(mutex);
    State().clipboard = std::u16string(text);
    return true;
}
std::optional<std::u16string> ClipboardText() {
    std::lock_guard lock(mutex);
    return State().clipboard;
}
// The headless clipboard holds text alone: it is made at once.
bool OfferClipboardText(Dialog&, const std::function<std::u16string()>& render) {
    // Without a renderer this is false and the clipboard keeps its text. The renderer runs before
    // SetClipboardText takes the lock, so it may read the clipboard itself.
    return render && SetClipboardText(render());
}

bool ShowHelpTopic(Dialog*, std::u16string_view helpFile, std::u16string_view topic) {
    std::lock_guard lock(mutex);
    State().help.push_back({std::u16string(helpFile), std::u16string(topic)});
    return true;
}

std::optional<Resolution> ScreenResolution() {
    std::lock_guard lock(mutex);
    return State().screen;
}
Size DefaultIconSize() { return {32, 32}; }

char16_t DecimalSeparator() {
    std::lock_guard lock(mutex);
    return State().separator;
}

std::optional<std::vector<RunningProgram>> RunningPrograms() {
    {
        std::lock_guard lock(mutex);
        if (State().programsScripted) {
            if (!State().programs) return std::nullopt;
            std::vector<RunningProgram> scripted;
            // Only the name comes from the script; the other fields stay zero and empty.
            for (const auto& name : *State().programs) scripted.push_back({0, name, {}});
            return scripted;
        }
    }
    // Reached with the lock released, so a slow look at the machine does not hold up other calls.
    return posix::MachinePrograms();
}

std::u16string DocumentsFolder() {
    {
        std::lock_guard lock(mutex);
        if (State().documents) return *State().documents;
    }
    const char* home = std::getenv("HOME");
    // With HOME as /home/ann this gives /home/ann/Documents, without checking that the folder
    // exists. An unset or empty HOME gives an empty string.
    return home && *home ? FromUtf8((std::filesystem::path(home) / "Documents").string()) : std::u16string();
}

// No notification area here: a face shows the icon by its own means, so
// adding it only asks whether there is an area.
bool AddNotifyIcon(Dialog&, const NotifyIcon&) {
    std::lock_guard lock(mutex);
    return State().notificationArea || posix::Fail("no notification area");
}
void RemoveNotifyIcon(Dialog&, std::uint32_t) {}

SheetPageHandle AddSheetPage(PropertySheetCallback callback, void* sheet, const SheetPage& page) {
    if (!callback) return nullptr;
    // The host here takes the portable description as it is.
    return reinterpret_cast<SheetPageHandle>(callback(sheet, kAddSheetPage, reinterpret_cast<std::intptr_t>(&page), 0));
}

} // namespace ktr::port
