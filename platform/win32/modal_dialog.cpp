// Modal dialogs on Windows: DialogBoxParamW on the template of this
// module, a dialog procedure that turns window messages into controller
// calls, and the keep-awake request.
#include "platform/win32/windows_api.h"

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/keep_awake.h"
#include "platform/modal_dialog.h"
#include "platform/scroll_value.h"
#include "platform/win32/delayed_clipboard.h"
#include "platform/win32/gdi_canvas.h"
#include "platform/win32/notify_icon.h"
#include "platform/win32/posted_data.h"
#include "platform/win32/scroll_bar_brushes.h"
#include "platform/win32/win32_dialog.h"
#include "platform/window_menu.h"

namespace ktr::port::win32 {

namespace {

// The module whose dialog templates modal dialogs use; null: this one.
std::atomic<HMODULE> templateModule{nullptr};

// Lives on the stack of RunModalDialog and reaches the window procedure as a bare pointer.
// `dialog` is set from WM_INITDIALOG until WM_DESTROY; outside that span the procedure makes no
// controller calls.
struct ModalBinding {
    DialogController& controller;
    std::unique_ptr<Win32Dialog> dialog;
    ScrollBarBrushes scrollBars;
};

// Trackbars send the same scroll messages but move their own thumb; the class name tells the two
// apart.
bool IsScrollBar(HWND control) {
    wchar_t kind[16] = {};
    ::GetClassNameW(control, kind, 16);
    return ::lstrcmpiW(kind, L"ScrollBar") == 0;
}

// A scroll bar control moves only when its owner moves it: the request
// puts its thumb where the request says, inside its range. False for a
// request that moves nothing (the end of a scroll).
bool MoveScrollBar(HWND bar, WORD code) {
    ScrollRequest request{};
    switch (code) {
    // The left and right codes have the same values as the up and down ones, so this switch serves
    // vertical bars too.
    case SB_LINELEFT: request = ScrollRequest::LineLeft; break;
    case SB_LINERIGHT: request = ScrollRequest::LineRight; break;
    case SB_PAGELEFT: request = ScrollRequest::PageLeft; break;
    case SB_PAGERIGHT: request = ScrollRequest::PageRight; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: request = ScrollRequest::Thumb; break;
    case SB_LEFT: request = ScrollRequest::Home; break;
    case SB_RIGHT: request = ScrollRequest::End; break;
    default: return false;
    }
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // The scroll message holds only 16 bits of thumb position; the track position asked for here
    // has the full 32.
    info.fMask = SIF_POS | SIF_RANGE | SIF_TRACKPOS;
    if (!::GetScrollInfo(bar, SB_CTL, &info)) return false;
    const std::int32_t value = ScrollValue(info.nPos, request, info.nTrackPos, info.nMin, info.nMax);
    ::SetScrollPos(bar, SB_CTL, value, TRUE);
    return true;
}

// Adds the lines to `into`. Popups are built inside out: each is added to
// its parent once its closing line comes.
void AppendMenuLines(HMENU into, std::span<const MenuLine> lines) {
    struct Open {
        HMENU menu;
        std::u16string title;
    };
    std::vector<Open> stack{{into, {}}};
    for (const MenuLine& line : lines) {
        HMENU menu = stack.back().menu;
        if (line.command == kMenuPopup) {
            stack.push_back({::CreatePopupMenu(), line.text});
        } else if (line.command == kMenuPopupEnd) {
            if (stack.size() < 2) continue;
            const Open popup = stack.back();
            stack.pop_back();
            ::AppendMenuW(stack.back().menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup.menu),
                          reinterpret_cast<LPCWSTR>(popup.title.c_str()));
        } else if (line.command == kMenuSeparator) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            ::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(line.command),
                          reinterpret_cast<LPCWSTR>(line.text.c_str()));
        }
    }
}

INT_PTR CALLBACK ModalProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* binding = reinterpret_cast<ModalBinding*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(binding));
        binding->dialog = std::make_unique<Win32Dialog>(window);
        binding->controller.Initialise(*binding->dialog);
        return binding->dialog->TakeFocusMoved() ? FALSE : TRUE;
    }
    if (HandleClipboardRequest(window, message, wParam)) return TRUE;
    auto* binding = reinterpret_cast<ModalBinding*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (const std::optional<std::uintptr_t> mouse = NotifyIconMouse(window, message, lParam)) {
        // The notification area's callback carries no posted block.
        if (binding && binding->dialog) binding->controller.Posted(message, *mouse, {});
        return TRUE;
    }
    if (RestoreNotifyIcons(window, message)) return TRUE;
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
    case WM_COMMAND:
        if (const auto what = NotificationOf(HIWORD(wParam), reinterpret_cast<HWND>(lParam))) {
            controller.Command(LOWORD(wParam), *what);
        }
        return TRUE;
    case WM_SYSCOMMAND:
        // The window's own items of the system menu; the system's commands
        // (0xF000 and up) take their usual course.
        if (wParam < 0xF000) {
            controller.Command(static_cast<ControlId>(wParam), Notification::Clicked);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == UDN_DELTAPOS) {
            const auto* delta = reinterpret_cast<const NMUPDOWN*>(lParam);
            controller.Spin(static_cast<ControlId>(header->idFrom), delta->iDelta);
            ::SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        if (header->code == LVN_ITEMCHANGED) {
            // A row that became selected: the list's selection changed.
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
                !(change->uOldState & LVIS_SELECTED)) {
                controller.Command(static_cast<ControlId>(header->idFrom), Notification::SelectionChanged);
            }
        }
        return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (lParam) {
            const auto control = reinterpret_cast<HWND>(lParam);
            const int id = ::GetDlgCtrlID(control);
            if (IsScrollBar(control) && !MoveScrollBar(control, LOWORD(wParam))) return TRUE;
            controller.Scroll(static_cast<ControlId>(id), binding->dialog->Position(static_cast<ControlId>(id)));
        }
        return TRUE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        GdiCanvas canvas(item->hDC, {item->rcItem.right - item->rcItem.left, item->rcItem.bottom - item->rcItem.top});
        controller.DrawItem(item->CtlID, canvas,
                            {(item->itemState & ODS_SELECTED) != 0, (item->itemState & ODS_FOCUS) != 0});
        return TRUE;
    }
    case WM_CTLCOLORSCROLLBAR:
        // A dialog procedure hands the brush back as its result.
        return reinterpret_cast<INT_PTR>(binding->scrollBars.For(reinterpret_cast<HWND>(lParam), controller));
    case WM_TIMER: controller.Timer(static_cast<std::uint32_t>(wParam)); return TRUE;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMSUSPEND) controller.System(SystemEvent::Suspend);
        if (wParam == PBT_APMRESUMESUSPEND || wParam == PBT_APMRESUMEAUTOMATIC) controller.System(SystemEvent::Resume);
        ::SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_ENDSESSION:
        // The session ends once this returns: no later message arrives.
        if (wParam) controller.System(SystemEvent::SessionEnd);
        return TRUE;
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        controller.ContextHelp(static_cast<ControlId>(info->iCtrlId));
        return TRUE;
    }
    case WM_CONTEXTMENU: {
        ControlId control = kWindow;
        Point at;
        ContextMenuOf(window, wParam, lParam, control, at);
        controller.ContextMenu(control, at);
        return TRUE;
    }
    case WM_DESTROY:
        ForgetClipboardOffer(window);
        controller.Destroy();
        binding->scrollBars.Release();
        binding->dialog.reset();
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

} // namespace ktr::port::win32

namespace ktr::port {

// Blocks until the dialog ends, which is what lets the binding live on this stack. The result is
// the code given to EndModalDialog, or -1 if the system could not make the dialog.
std::int32_t RunModalDialog(Dialog* owner, const DialogTemplate& dialogTemplate, DialogController& controller) {
    win32::ModalBinding binding{controller, nullptr, {}};
    HMODULE module = win32::templateModule.load();
    if (!module) module = win32::ThisModule();
    const INT_PTR result = ::DialogBoxParamW(module, MAKEINTRESOURCEW(dialogTemplate.id), win32::WindowOf(owner),
                                             win32::ModalProcedure, reinterpret_cast<LPARAM>(&binding));
    return static_cast<std::int32_t>(result);
}

// Holds for the whole process and for dialogs opened afterwards; null goes back to this module's
// templates. The library has to stay loaded while dialogs are made from it.
void UseDialogResources(LibraryHandle library) { win32::templateModule.store(static_cast<HMODULE>(library)); }

// Only marks the dialog as ended: the window goes once the running message handler has returned,
// and RunModalDialog then returns `code`.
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

void MinimiseWindow(Dialog& dialog) {
    if (HWND window = win32::WindowOf(&dialog)) ::ShowWindow(window, SW_MINIMIZE);
}

void RestoreWindow(Dialog& dialog) {
    if (HWND window = win32::WindowOf(&dialog)) {
        ::ShowWindow(window, SW_RESTORE);
        ::SetForegroundWindow(window);
    }
}

bool SetWindowMenu(Dialog& dialog, std::span<const MenuLine> lines, bool system) {
    HWND window = win32::WindowOf(&dialog);
    if (!window) return false;
    HMENU top = system ? ::GetSystemMenu(window, FALSE) : ::CreateMenu();
    if (!top) return false;
    if (system) ::AppendMenuW(top, MF_SEPARATOR, 0, nullptr);
    win32::AppendMenuLines(top, lines);
    if (system) {
        ::DrawMenuBar(window);
        return true;
    }
    if (!::SetMenu(window, top)) {
        ::DestroyMenu(top);
        return false;
    }
    ::DrawMenuBar(window);
    return true;
}

ControlId ShowPopupMenu(Dialog& dialog, std::uint32_t, std::span<const MenuLine> lines, Point screen) {
    HWND window = win32::WindowOf(&dialog);
    HMENU popup = window ? ::CreatePopupMenu() : nullptr;
    if (!popup) return 0;
    win32::AppendMenuLines(popup, lines);
    const BOOL chosen = ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                         screen.x, screen.y, 0, window, nullptr);
    ::DestroyMenu(popup);
    return static_cast<ControlId>(chosen);
}

void CheckMenuCommand(Dialog& dialog, ControlId command, bool checked) {
    HWND window = win32::WindowOf(&dialog);
    if (!window) return;
    const UINT state = MF_BYCOMMAND | static_cast<UINT>(checked ? MF_CHECKED : MF_UNCHECKED);
    for (HMENU menu : {::GetMenu(window), ::GetSystemMenu(window, FALSE)}) {
        if (menu) ::CheckMenuItem(menu, command, state);
    }
}

void EnableMenuCommand(Dialog& dialog, ControlId command, bool enabled) {
    HWND window = win32::WindowOf(&dialog);
    if (!window) return;
    const UINT state = MF_BYCOMMAND | static_cast<UINT>(enabled ? MF_ENABLED : MF_GRAYED);
    for (HMENU menu : {::GetMenu(window), ::GetSystemMenu(window, FALSE)}) {
        if (menu) ::EnableMenuItem(menu, command, state);
    }
}

void KeepWindowOnTop(Dialog& dialog, bool onTop) {
    if (HWND window = win32::WindowOf(&dialog)) {
        ::SetWindowPos(window, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
}

// The request belongs to the calling thread, so the same thread has to withdraw it. It keeps the
// system from sleeping but not the display. The call returns the previous state, and 0 means
// failure.
bool KeepSystemAwake(bool awake) {
    const EXECUTION_STATE state = awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS;
    return ::SetThreadExecutionState(state) != 0;
}

} // namespace ktr::port
