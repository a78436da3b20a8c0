// Drop-downs with pictures: owner-drawn combo boxes (CBS_OWNERDRAWFIXED
// with CBS_HASSTRINGS) whose items carry an icon in their item data, drawn
// before the item's text.
#pragma once

#include "platform/win32/windows_api.h"

namespace ktr::port::win32 {

// An item's height: the taller of a small icon and the dialog's text.
void MeasureComboItem(HWND dialog, MEASUREITEMSTRUCT& measure);
// One item (or the closed box's face): its icon, then its text.
void DrawComboItem(const DRAWITEMSTRUCT& item);

} // namespace ktr::port::win32
