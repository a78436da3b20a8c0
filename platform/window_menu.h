// A window's menu bar and the items it adds to its system menu, built from
// a table of lines, and the window kept above all others.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/dialog.h"

namespace ktr::port {

// One line of a menu table: a command with its text, or one of these.
inline constexpr std::int32_t kMenuPopup = 0;      // opens a popup menu titled `text`
inline constexpr std::int32_t kMenuPopupEnd = -1;  // closes the innermost popup
inline constexpr std::int32_t kMenuSeparator = -2; // a separator line

struct MenuLine {
    std::int32_t command = kMenuSeparator;
    std::u16string text;
};

// The window's menu bar (`system` false), or lines added at the end of its
// system menu after a separator (`system` true). A command chosen from
// either reaches the controller as a click of that id. False when the
// window has no menu of that kind.
KTR_PORT_API bool SetWindowMenu(Dialog& dialog, std::span<const MenuLine> lines, bool system);
// A command's check mark and its greying, in both menus.
KTR_PORT_API void CheckMenuCommand(Dialog& dialog, ControlId command, bool checked);
KTR_PORT_API void EnableMenuCommand(Dialog& dialog, ControlId command, bool enabled);
// A popup menu of `lines` at `screen` (a point on the screen), as a
// right-click opens one; `menu` names it. The command chosen, or 0 when
// the menu was dismissed. The command does not reach the controller.
KTR_PORT_API ControlId ShowPopupMenu(Dialog& dialog, std::uint32_t menu, std::span<const MenuLine> lines, Point screen);
// Keeps the window above every window that is not kept so too (or no longer).
KTR_PORT_API void KeepWindowOnTop(Dialog& dialog, bool onTop);

} // namespace ktr::port
