/*
 * Sizes and paints owner-drawn combo box items from the structures the system passes in. The
 * height follows the dialog's font and the small icon size; painting fills the background, then
 * draws the icon held as item data, then the text beside it. Nothing is kept between calls, so
 * each paint asks the combo box again for the item's data and text.
 */
#include "platform/win32/windows_api.h" // first: see there

#include "platform/win32/combo_item.h"

#include <algorithm>
#include <vector>

#include "platform/resources.h"

namespace ktr::port::win32 {

namespace {
constexpr int kPadding = 2;
} // namespace

void MeasureComboItem(HWND dialog, MEASUREITEMSTRUCT& measure) {
    HDC dc = ::GetDC(dialog);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(dialog, dc);
    // The padding is added once, not per side: text of 13 and an icon of 16 give 16 + 2 = 18.
    const int height = std::max<int>(metrics.tmHeight, ::GetSystemMetrics(SM_CYSMICON)) + kPadding;
    measure.itemHeight = static_cast<UINT>(height);
}

void DrawComboItem(const DRAWITEMSTRUCT& item) {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    RECT area = item.rcItem;
    ::FillRect(item.hDC, &area, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID == static_cast<UINT>(-1)) return; // an empty box
    const auto index = static_cast<WPARAM>(item.itemID);
    const LRESULT data = ::SendMessageW(item.hwndItem, CB_GETITEMDATA, index, 0);
    const LONG iconWidth = ::GetSystemMetrics(SM_CXSMICON);
    LONG left = area.left + kPadding;
    if (data != CB_ERR && data != 0) {
        auto* icon = reinterpret_cast<HICON>(data);
        const Size size = IconSize(icon);
        // Centred: an area of 18 and an icon of 16 start 1 down. The floor of 0 keeps a taller
        // icon from starting above the item.
        const LONG top = area.top + std::max<LONG>(0, (area.bottom - area.top - size.height) / 2);
        ::DrawIconEx(item.hDC, static_cast<int>(left), static_cast<int>(top), icon, 0, 0, 0, nullptr, DI_NORMAL);
        left += std::max<LONG>(size.width, iconWidth) + kPadding * 2;
    } else {
        // An item without an icon still leaves its room, so that the texts line up.
        left += iconWidth + kPadding * 2;
    }
    const LRESULT length = ::SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return;
    // CB_GETLBTEXTLEN does not count the terminating null that CB_GETLBTEXT writes.
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    ::SendMessageW(item.hwndItem, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textArea{left, area.top, area.right - kPadding, area.bottom};
    ::DrawTextW(item.hDC, text.data(), -1, &textArea, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_COMBOBOXEDIT) == 0) {
        ::DrawFocusRect(item.hDC, &area);
    }
}

} // namespace ktr::port::win32
