// Modal dialogs on Windows: DialogBoxParamW on the template of this
// module, a dialog procedure that turns window messages into controller
// calls, and the keep-awake request.
#include "platform/win32/windows_api.h"

#include <atomic>
#include <memory>
#include <vector>

#include "platform/keep_awake.h"
#include "platform/modal_dialog.h"
#include "platform/win32/gdi_canvas.h"
#include "platform/win32/posted_data.h"
#include "platform/win32/win32_dialog.h"

namespace ktr::port::win32 {

namespace {

// The module whose dialog templates modal dialogs use; null: this one.
std::atomic<HMODULE> templateModule{nullptr};

struct ModalBinding {
    DialogController& controller;
    std::unique_ptr<Win32Dialog> dialog;
};

Notification NotificationOfCode(UINT code) {
    switch (code) {
    case EN_CHANGE: return Notification::EditChanged;
    case CBN_SELCHANGE: return Notification::SelectionChanged;
    case EN_KILLFOCUS: return Notification::FocusLost;
    default: return Notification::Clicked;
    }
}

INT_PTR CALLBACK ModalProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* binding = reinterpret_cast<ModalBinding*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(binding));
        binding->dialog = std::make_unique<Win32Dialog>(window);
        binding->controller.Initialise(*binding->dialog);
        return TRUE;
    }
    auto* binding = reinterpret_cast<ModalBinding*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (IsPostedMessage(message)) {
        // Workers post through PostWindowMessage: the bytes come in a block
        // of their own, freed here whether or not the dialog still listens.
        const std::vector<std::uint8_t> data = TakePostedData(lParam);
        if (binding && binding->dialog) binding->controller.Posted(message, static_cast<std::uintptr_t>(wParam), data);
        return TRUE;
    }
    if (!binding || !binding->dialog) return FALSE;
    DialogController& controller = binding->controller;
    switch (message) {
    case WM_COMMAND: controller.Command(LOWORD(wParam), NotificationOfCode(HIWORD(wParam))); return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == UDN_DELTAPOS) {
            const auto* delta = reinterpret_cast<const NMUPDOWN*>(lParam);
            controller.Spin(static_cast<ControlId>(header->idFrom), delta->iDelta);
            ::SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (lParam) {
            const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            controller.Scroll(static_cast<ControlId>(id), binding->dialog->Position(static_cast<ControlId>(id)));
        }
        return TRUE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        GdiCanvas canvas(item->hDC, {item->rcItem.right - item->rcItem.left, item->rcItem.bottom - item->rcItem.top});
        controller.Draw(item->CtlID, canvas);
        return TRUE;
    }
    case WM_TIMER: controller.Timer(static_cast<std::uint32_t>(wParam)); return TRUE;
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        controller.ContextHelp(static_cast<ControlId>(info->iCtrlId));
        return TRUE;
    }
    case WM_DESTROY:
        controller.Destroy();
        binding->dialog.reset();
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

} // namespace ktr::port::win32

namespace ktr::port {

std::int32_t RunModalDialog(Dialog* owner, const DialogTemplate& dialogTemplate, DialogController& controller) {
    win32::ModalBinding binding{controller, nullptr};
    HMODULE module = win32::templateModule.load();
    if (!module) module = win32::ThisModule();
    const INT_PTR result = ::DialogBoxParamW(module, MAKEINTRESOURCEW(dialogTemplate.id), win32::WindowOf(owner),
                                             win32::ModalProcedure, reinterpret_cast<LPARAM>(&binding));
    return static_cast<std::int32_t>(result);
}

void UseDialogResources(LibraryHandle library) { win32::templateModule.store(static_cast<HMODULE>(library)); }

bool EndModalDialog(Dialog& dialog, std::int32_t code) {
    HWND window = win32::WindowOf(&dialog);
    return window && ::EndDialog(window, code) != FALSE;
}

void EnableCloseCommand(Dialog& dialog, bool enabled) {
    if (HWND window = win32::WindowOf(&dialog)) {
        ::EnableMenuItem(::GetSystemMenu(window, FALSE), SC_CLOSE,
                         MF_BYCOMMAND | static_cast<UINT>(enabled ? MF_ENABLED : MF_GRAYED));
    }
}

bool KeepSystemAwake(bool awake) {
    const EXECUTION_STATE state = awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS;
    return ::SetThreadExecutionState(state) != 0;
}

} // namespace ktr::port
