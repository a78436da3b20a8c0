// The notification area's callback as a dialog procedure meets it.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <optional>

namespace ktr::port::win32 {

// The mouse message of a notification-area callback to `window`: the area
// sends the icon's id in wParam and the mouse message in lParam, and the
// window's controller takes the mouse message as the parameter. Nullopt
// when `message` is not the callback of an icon the window added.
std::optional<std::uintptr_t> NotifyIconMouse(HWND window, UINT message, LPARAM lParam);

// True when `message` tells that the notification area was made anew (the
// shell restarted): the window's icons are added again.
bool RestoreNotifyIcons(HWND window, UINT message);

} // namespace ktr::port::win32
