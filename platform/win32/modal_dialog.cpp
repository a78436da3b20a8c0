#include "platform/win32/windows_api.h" // first: see there

#include "platform/modal_dialog.h"

#include "platform/win32/gdi_canvas.h"
#include "platform/win32/win32_dialog.h"

namespace ktr::port::win32 {

namespace {

class ModalWindow : public Win32Dialog {
public:
    using Win32Dialog::Win32Dialog;
    void EndDialog(std::intptr_t result) override { ::EndDialog(window(), result); }
};

struct ModalBinding {
    std::unique_ptr<DialogController> controller;
    std::unique_ptr<ModalWindow> dialog;
};

Notification ModalNotification(UINT code) {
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
        binding->dialog = std::make_unique<ModalWindow>(window);
        binding->controller->Initialise(*binding->dialog);
        binding->controller->Activate();
        return TRUE;
    }
    auto* binding = reinterpret_cast<ModalBinding*>(::GetWindowLongPtrW(window, DWLP_USER));
    DialogController* controller = binding ? binding->controller.get() : nullptr;
    if (!controller) return FALSE;
    switch (message) {
    case WM_COMMAND: controller->Command(LOWORD(wParam), ModalNotification(HIWORD(wParam))); return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == LVN_ITEMCHANGED) {
            controller->Command(static_cast<ControlId>(header->idFrom), Notification::SelectionChanged);
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        GdiCanvas canvas(item->hDC, {item->rcItem.right - item->rcItem.left, item->rcItem.bottom - item->rcItem.top});
        controller->Draw(item->CtlID, canvas);
        return TRUE;
    }
    case WM_CLOSE: ::EndDialog(window, kDialogCancel); return TRUE;
    case WM_DESTROY: controller->Destroy(); return TRUE;
    default: return FALSE;
    }
}

} // namespace

} // namespace ktr::port::win32

namespace ktr::port {

std::intptr_t RunModalDialog(Dialog* owner, const DialogTemplate& dialogTemplate,
                             std::unique_ptr<DialogController> controller) {
    if (!controller) return kDialogFailed;
    win32::ModalBinding binding{std::move(controller), nullptr};
    const INT_PTR result =
        ::DialogBoxParamW(win32::ThisModule(), MAKEINTRESOURCEW(dialogTemplate.id), win32::WindowOf(owner),
                          win32::ModalProcedure, reinterpret_cast<LPARAM>(&binding));
    return result == -1 ? kDialogFailed : static_cast<std::intptr_t>(result);
}

} // namespace ktr::port
