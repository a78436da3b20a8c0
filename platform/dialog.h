// A dialog or property-sheet page and its controls, as a page controller
// sees them. The controller never sees a window message: the platform's
// dialog procedure (or the headless host) turns those into calls on the
// controller, and the controller changes the controls through this port.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/posted_message.h"
#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

using ControlId = std::uint32_t;
using IconHandle = void*;

// The window itself where a call takes a control id.
inline constexpr ControlId kWindow = 0;

// Filters an edit control applies to the keys typed into it.
enum class EditFilter {
    None,
    Integer,       // digits, backspace, one leading minus
    Digits,        // digits and backspace only
    Decimal,       // as the field's text, Enter and Escape swallowed
    LocaleDecimal, // also the locale's decimal separator
};

struct ListColumn {
    std::u16string title;
    std::int32_t width = 0;
};

class Dialog {
public:
    virtual ~Dialog() = default;

    // Texts, check marks (buttons, check boxes, radios), enabling, showing.
    virtual void SetText(ControlId id, std::u16string_view text) = 0;
    virtual std::u16string Text(ControlId id) const = 0;
    virtual void SetChecked(ControlId id, bool checked) = 0;
    virtual bool IsChecked(ControlId id) const = 0;
    virtual void Enable(ControlId id, bool enabled) = 0;
    virtual bool IsEnabled(ControlId id) const = 0;
    virtual void Show(ControlId id, bool shown) = 0;
    virtual bool IsShown(ControlId id) const = 0;

    // Typing limits, the keyboard focus and the selection in edit controls.
    // The most characters a person can type or paste into an edit; texts
    // the program sets are not cut.
    virtual void SetTextLimit(ControlId id, std::int32_t characters) = 0;
    // Moves the keyboard focus to a control as tabbing to it would (an
    // edit's whole text selected); the edit or combo box that loses it and
    // the one that gains it tell the controller.
    virtual void SetFocus(ControlId id) = 0;
    // Selects the characters from `first` up to `last` of an edit's text
    // (-1: to its end), the caret after them.
    virtual void SelectText(ControlId id, std::int32_t first, std::int32_t last) = 0;
    // A read-only edit shows its text and takes the focus, but nothing can
    // be typed or pasted into it.
    virtual void SetReadOnly(ControlId id, bool readOnly) = 0;

    // Combo boxes and list boxes: items and the selection (-1 for none).
    virtual void ClearItems(ControlId id) = 0;
    virtual std::int32_t AddItem(ControlId id, std::u16string_view text) = 0;
    virtual void SelectItem(ControlId id, std::int32_t index) = 0;
    virtual std::int32_t SelectedItem(ControlId id) const = 0;
    // An icon shown before a combo box item (a drop-down with pictures);
    // the caller keeps the icon alive while the item shows it.
    virtual void SetItemIcon(ControlId id, std::int32_t index, IconHandle icon) = 0;

    // List views with check boxes and columns.
    virtual void SetColumns(ControlId id, const std::vector<ListColumn>& columns) = 0;
    virtual std::int32_t AddRow(ControlId id, const std::vector<std::u16string>& cells) = 0;
    virtual void ClearRows(ControlId id) = 0;
    virtual void SetRowChecked(ControlId id, std::int32_t row, bool checked) = 0;
    virtual bool IsRowChecked(ControlId id, std::int32_t row) const = 0;

    // Track bars, up-down controls, scroll bars and progress bars.
    virtual void SetRange(ControlId id, std::int32_t low, std::int32_t high) = 0;
    virtual void SetPosition(ControlId id, std::int32_t position) = 0;
    virtual std::int32_t Position(ControlId id) const = 0;
    // A track bar's selection: the part of its scale from `first` to `last`
    // marked along the channel; cleared, nothing is marked.
    virtual void SetTrackSelection(ControlId id, std::int32_t first, std::int32_t last) = 0;
    virtual void ClearTrackSelection(ControlId id) = 0;

    // An icon into a static control; returns the icon it held.
    virtual IconHandle SetIcon(ControlId id, IconHandle icon) = 0;
    // A tooltip for a control (replacing the one it had), and the look of
    // the dialog's tooltips.
    virtual void AddTooltip(ControlId id, std::u16string_view text) = 0;
    virtual void SetTooltipLook(std::int32_t maxWidth, Colour text, Colour background) = 0;
    virtual void SetEditFilter(ControlId id, EditFilter filter) = 0;

    // Layout in screen pixels. ClientRect of kWindow is the dialog's client
    // area; of a control, the control's client area.
    virtual Rect ClientRect(ControlId id) const = 0;
    // The window size that gives a client area of `client` with the
    // window's current style (no menu).
    virtual Size WindowSizeFor(Size client) const = 0;
    virtual bool ResizeWindow(Size size) = 0;
    // The window's rectangle on the screen, frame included; while the
    // window is minimised, the rectangle it comes back to.
    virtual Rect WindowRect() const = 0;
    // Moves and sizes the window to `rect` on the screen.
    virtual bool PlaceWindow(const Rect& rect) = 0;
    // Moves a control (rect in the window's client pixels) without
    // repainting.
    virtual bool MoveControl(ControlId id, const Rect& rect) = 0;
    // The control's rectangle in the window's client pixels.
    virtual Rect ControlRect(ControlId id) const = 0;
    // The window that holds this one (a page's sheet frame); null for none.
    virtual Dialog* Parent() = 0;

    // Asks for an owner-drawn control to be painted again.
    virtual void Redraw(ControlId id) = 0;
    // A control's help text in a pop-up (context help).
    virtual void ShowHelpPopup(ControlId id, std::u16string_view text) = 0;
    // Tells the sheet that the page has (or no longer has) changes.
    virtual void MarkChanged(bool changed) = 0;

    // Timers: the controller's Timer(id) is called every `milliseconds`.
    virtual bool StartTimer(std::uint32_t timerId, std::uint32_t milliseconds) = 0;
    virtual void StopTimer(std::uint32_t timerId) = 0;

    // The handle a worker thread posts to (PostWindowMessage); each message
    // reaches the controller's Posted on the dialog's own thread.
    virtual WindowHandle MessageWindow() = 0;

    // --- List-view pictures and text widths ---
    // The small pictures a list view shows before its rows, by index. The
    // list keeps copies: the caller may destroy its icons afterwards.
    virtual void SetRowImages(ControlId id, std::span<const IconHandle> icons) = 0;
    // The picture of a row: an index of SetRowImages, -1 for none.
    virtual void SetRowImage(ControlId id, std::int32_t row, std::int32_t image) = 0;
    // A list view column's width, once the rows are in (and the list
    // shows the scroll bar they need).
    virtual void SetColumnWidth(ControlId id, std::int32_t column, std::int32_t width) = 0;
    // The width in pixels of `text` in the control's font.
    virtual std::int32_t TextWidth(ControlId id, std::u16string_view text) const = 0;

    // --- Help pop-up at a point ---
    // A help text in a pop-up at `screen`, a point on the screen (the
    // context menu's help item shows it where the pointer was).
    virtual void ShowHelpPopupAt(Point screen, std::u16string_view text) = 0;
};

} // namespace ktr::port
