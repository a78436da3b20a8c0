// Modal dialogs of the headless host: the dialog is opened on its
// template, the test's script uses it, and it is closed again.
#include <deque>
#include <mutex>
#include <utility>

#include "platform/modal_dialog.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"

namespace ktr::headless {

namespace {

std::mutex mutex;
std::deque<ModalScript> scripts;
std::vector<std::uint32_t> shown;

} // namespace

void ScriptModalDialogs(std::vector<ModalScript> next) {
    std::lock_guard lock(mutex);
    scripts.assign(next.begin(), next.end());
}

std::vector<std::uint32_t> TakeShownDialogs() {
    std::lock_guard lock(mutex);
    return std::exchange(shown, {});
}

void ResetModalDialogs() {
    std::lock_guard lock(mutex);
    scripts.clear();
    shown.clear();
}

} // namespace ktr::headless

namespace ktr::port {

std::intptr_t RunModalDialog(Dialog* owner, const DialogTemplate& dialogTemplate,
                             std::unique_ptr<DialogController> controller) {
    headless::ModalScript script;
    {
        std::lock_guard lock(headless::mutex);
        headless::shown.push_back(dialogTemplate.id);
        if (!headless::scripts.empty()) {
            script = std::move(headless::scripts.front());
            headless::scripts.pop_front();
        }
    }
    headless::HeadlessDialog dialog(dialogTemplate, owner, true);
    dialog.Open(std::move(controller));
    if (script && !dialog.ended()) script(dialog);
    dialog.Close();
    return dialog.ended() ? dialog.result() : kDialogCancel;
}

} // namespace ktr::port
