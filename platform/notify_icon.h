// An icon of a dialog's window in the notification area. The window hears
// the mouse on the icon as the posted message `message` whose parameter is
// the mouse message (0x0203 a left double click, 0x0205 the right button
// let go), on its own thread as any posted message.
//
// On Windows this is Shell_NotifyIconW. This machine has no notification
// area: the headless host only answers whether one is there (see
// headless::SetNotificationArea), and a face shows the icon by its own
// means.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog.h"

namespace ktr::port {

struct NotifyIcon {
    std::uint32_t id = 0;      // the icon's number among the window's icons
    std::uint32_t message = 0; // what the window hears the mouse as
    IconHandle icon = nullptr;
    std::u16string tip; // cut, ending in three dots, to what the area holds
};

// Adds the icon (or changes it when the window has it already). False,
// with LastError() set, when there is no notification area to add it to.
KTR_PORT_API bool AddNotifyIcon(Dialog& owner, const NotifyIcon& icon);
// Takes the icon out of the area; nothing when the window has none.
KTR_PORT_API void RemoveNotifyIcon(Dialog& owner, std::uint32_t id);

} // namespace ktr::port
