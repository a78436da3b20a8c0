// Notification-area icons on Windows: Shell_NotifyIconW with the owner's
// window, a window property that tells its dialog procedure which message
// is the icons' callback, and the icons kept to be added again when the
// shell restarts.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/win32/notify_icon.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>
#include <utility>

#include "platform/notify_icon.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_dialog.h"

namespace ktr::port {

namespace {

// The callback message of the window's icons, kept on the window.
constexpr wchar_t kCallbackProperty[] = L"KtrNotifyIconMessage";
constexpr wchar_t kEllipsis[] = L"...";

NOTIFYICONDATAW IconData(HWND window, std::uint32_t id) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    return data;
}

// The tip into the area's field, with its terminating null: a longer tip
// is cut and ends in three dots.
constexpr std::size_t kTipField = sizeof(NOTIFYICONDATAW::szTip) / sizeof(wchar_t);

void CopyTip(std::u16string_view tip, wchar_t (&field)[kTipField]) {
    constexpr std::size_t kRoom = kTipField - 1;
    const std::size_t dots = std::size(kEllipsis) - 1;
    const std::size_t kept = tip.size() > kRoom ? kRoom - dots : tip.size();
    std::copy_n(reinterpret_cast<const wchar_t*>(tip.data()), kept, field);
    std::size_t end = kept;
    if (tip.size() > kRoom) {
        std::copy_n(kEllipsis, dots, field + kept);
        end += dots;
    }
    field[end] = L'\0';
}

// The icons added and not removed, by window and id.
struct AddedIcons {
    std::mutex mutex;
    std::map<std::pair<HWND, UINT>, NOTIFYICONDATAW> icons;
};

AddedIcons& Added() {
    static AddedIcons added;
    return added;
}

} // namespace

bool AddNotifyIcon(Dialog& owner, const NotifyIcon& icon) {
    HWND window = win32::WindowOf(&owner);
    if (!window) return win32::Fail("no window for the notification icon");
    NOTIFYICONDATAW data = IconData(window, icon.id);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = icon.message;
    data.hIcon = static_cast<HICON>(icon.icon);
    CopyTip(icon.tip, data.szTip);
    ::SetPropW(window, kCallbackProperty, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(icon.message)));
    if (::Shell_NotifyIconW(NIM_MODIFY, &data) || ::Shell_NotifyIconW(NIM_ADD, &data)) {
        std::lock_guard lock(Added().mutex);
        Added().icons[{window, icon.id}] = data;
        return true;
    }
    ::RemovePropW(window, kCallbackProperty);
    return win32::Fail("cannot add the icon to the notification area");
}

void RemoveNotifyIcon(Dialog& owner, std::uint32_t id) {
    HWND window = win32::WindowOf(&owner);
    if (!window || !::GetPropW(window, kCallbackProperty)) return;
    NOTIFYICONDATAW data = IconData(window, id);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    ::RemovePropW(window, kCallbackProperty);
    std::lock_guard lock(Added().mutex);
    Added().icons.erase({window, id});
}

namespace win32 {

std::optional<std::uintptr_t> NotifyIconMouse(HWND window, UINT message, LPARAM lParam) {
    const auto callback = reinterpret_cast<std::uintptr_t>(::GetPropW(window, kCallbackProperty));
    if (callback == 0 || callback != message) return std::nullopt;
    return static_cast<std::uintptr_t>(LOWORD(lParam));
}

bool RestoreNotifyIcons(HWND window, UINT message) {
    static const UINT areaCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    if (areaCreated == 0 || message != areaCreated) return false;
    std::lock_guard lock(Added().mutex);
    for (auto& [key, data] : Added().icons) {
        if (key.first == window) ::Shell_NotifyIconW(NIM_ADD, &data);
    }
    return true;
}

} // namespace win32

} // namespace ktr::port
