// Modal dialogs of the headless host: the dialog runs on the caller's
// thread, takes the messages posted to it from its queue, and lets the
// test's driver act between them.
#include <map>
#include <memory>
#include <mutex>

#include "platform/modal_dialog.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_state.h"

namespace ktr::headless {

namespace {

// Runs a modal dialog as a loop on the calling thread, and passes window-level requests on to the
// headless dialog. RunModalDialog registers a state under the dialog's address, opens the
// controller, then alternates between delivering a posted message and calling the driver until the
// state is marked ended. EndModalDialog finds that state by address and only marks it, so the loop
// stops once the controller or driver call that ended it has returned. The window functions below
// reach the host through dynamic_cast, and most of them do nothing, or answer false or 0, for
// another kind of dialog.
constexpr std::int32_t kTimedOut = port::kCommandCancel;

struct ModalState {
    bool ended = false;
    std::int32_t code = 0;
};

// Guards the map, not the states it points to: the loop reads `ended` without it, so a dialog is
// to be ended on the thread that runs it.
std::mutex modalMutex;
std::map<const port::Dialog*, ModalState*>& Running() {
    static std::map<const port::Dialog*, ModalState*> running;
    return running;
}

// Null when the dialog is not running modally, which EndModalDialog turns into false.
ModalState* StateOf(const port::Dialog& dialog) {
    std::lock_guard lock(modalMutex);
    const auto it = Running().find(&dialog);
    return it == Running().end() ? nullptr : it->second;
}

// The host owns the controllers it opens; a modal dialog's controller
// belongs to its caller, so the host gets this stand-in.
class Borrowed : public port::DialogController {
public:
    // Holds a reference only, so destroying this object leaves the caller's controller alive. A
    // new virtual with a default body in DialogController needs a forward here too, or modal
    // dialogs would silently get the default.
    explicit Borrowed(port::DialogController& inner) : inner_(inner) {}
    void Initialise(port::Dialog& dialog) override { inner_.Initialise(dialog); }
    void Activate() override { inner_.Activate(); }
    void Command(port::ControlId id, port::Notification what) override { inner_.Command(id, what); }
    void Spin(port::ControlId id, std::int32_t step) override { inner_.Spin(id, step); }
    void Scroll(port::ControlId id, std::int32_t position) override { inner_.Scroll(id, position); }
    void Draw(port::ControlId id, port::Canvas& canvas) override { inner_.Draw(id, canvas); }
    void DrawItem(port::ControlId id, port::Canvas& canvas, const DrawState& state) override {
        inner_.DrawItem(id, canvas, state);
    }
    std::int32_t Apply() override { return inner_.Apply(); }
    void Help() override { inner_.Help(); }
    void ContextHelp(port::ControlId id) override { inner_.ContextHelp(id); }
    void ContextMenu(port::ControlId id, port::Point at) override { inner_.ContextMenu(id, at); }
    void Timer(std::uint32_t id) override { inner_.Timer(id); }
    void Posted(std::uint32_t message, std::uintptr_t parameter, std::span<const std::uint8_t> data) override {
        inner_.Posted(message, parameter, data);
    }
    void Destroy() override { inner_.Destroy(); }

private:
    port::DialogController& inner_;
};

} // namespace

} // namespace ktr::headless

namespace ktr::port {

using namespace headless;

std::int32_t RunModalDialog(Dialog* owner, const DialogTemplate& dialogTemplate, DialogController& controller) {
    auto dialog = std::make_unique<HeadlessDialog>(dialogTemplate, owner, true);
    ModalState state;
    {
        std::lock_guard lock(modalMutex);
        // Registered before Open, because a controller may end the dialog while it is being
        // initialised or activated.
        Running()[dialog.get()] = &state;
    }
    NoteModalDialog(dialogTemplate.id);
    dialog->Open(std::make_unique<Borrowed>(controller));
    // A copy taken once: a driver set later applies from the next dialog on.
    const ModalDriver driver = CurrentModalDriver();
    // The time spent in Open does not count, and the deadline is checked only between turns; a
    // driver or controller call is not interrupted.
    const auto deadline = std::chrono::steady_clock::now() + CurrentModalTimeout();
    if (driver && !state.ended) driver(*dialog, dialogTemplate.id);
    while (!state.ended) {
        if (std::chrono::steady_clock::now() >= deadline) {
            state.ended = true;
            state.code = kTimedOut;
            break;
        }
        // Waits at most one tick. The result is not needed, since the driver gets its turn after a
        // message and after an empty tick alike.
        dialog->DeliverPosted(kModalTick);
        // The message just delivered may have ended the dialog, and then the driver must not act
        // on it again.
        if (driver && !state.ended) driver(*dialog, dialogTemplate.id);
    }
    dialog->Close();
    {
        std::lock_guard lock(modalMutex);
        // Must happen before this function returns: the entry points to a local variable, and a
        // later dialog could get the same address.
        Running().erase(dialog.get());
    }
    return state.code;
}

void UseDialogResources(LibraryHandle) {}

bool EndModalDialog(Dialog& dialog, std::int32_t code) {
    ModalState* state = StateOf(dialog);
    // The first end wins: after ending with 1, a second call with 2 returns false and the dialog
    // still gives 1.
    if (!state || state->ended) return false;
    state->ended = true;
    state->code = code;
    return true;
}

void EnableCloseCommand(Dialog& dialog, bool enabled) {
    if (auto* headless = dynamic_cast<HeadlessDialog*>(&dialog)) headless->EnableCloseCommand(enabled);
}

void MinimiseWindow(Dialog& dialog) {
    if (auto* headless = dynamic_cast<HeadlessDialog*>(&dialog)) {
        headless->Minimise();
    } else {
        dialog.Show(kWindow, false);
    }
}

void RestoreWindow(Dialog& dialog) { dialog.Show(kWindow, true); }

bool SetWindowMenu(Dialog& dialog, std::span<const MenuLine> lines, bool system) {
    auto* headless = dynamic_cast<HeadlessDialog*>(&dialog);
    if (!headless) return false;
    headless->SetMenu(lines, system);
    return true;
}

void CheckMenuCommand(Dialog& dialog, ControlId command, bool checked) {
    if (auto* headless = dynamic_cast<HeadlessDialog*>(&dialog)) headless->CheckMenu(command, checked);
}

void EnableMenuCommand(Dialog& dialog, ControlId command, bool enabled) {
    if (auto* headless = dynamic_cast<HeadlessDialog*>(&dialog)) headless->EnableMenu(command, enabled);
}

ControlId ShowPopupMenu(Dialog& dialog, std::uint32_t menu, std::span<const MenuLine> lines, Point screen) {
    auto* headless = dynamic_cast<HeadlessDialog*>(&dialog);
    return headless ? headless->TrackPopupMenu(menu, lines, screen) : 0;
}

void KeepWindowOnTop(Dialog& dialog, bool onTop) {
    if (auto* headless = dynamic_cast<HeadlessDialog*>(&dialog)) headless->KeepOnTop(onTop);
}

} // namespace ktr::port
