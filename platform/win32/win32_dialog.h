// A dialog or property-sheet page window as the dialog port, and the
// dialog procedure that turns its window messages into controller calls.
#pragma once

#include "platform/win32/windows_api.h"

#include <memory>
#include <optional>
#include <utility>

#include "platform/dialog.h"
#include "platform/dialog_controller.h"
#include "platform/win32/wide.h"

namespace ktr::port::win32 {

class Win32Dialog : public Dialog {
public:
    // Explicit, so a bare HWND passed where a dialog port is expected does not silently become a
    // temporary one.
    explicit Win32Dialog(HWND window);
    ~Win32Dialog() override;

    HWND window() const { return window_; }

    void SetText(ControlId id, std::u16string_view text) override;
    std::u16string Text(ControlId id) const override;
    void SetChecked(ControlId id, bool checked) override;
    bool IsChecked(ControlId id) const override;
    void Enable(ControlId id, bool enabled) override;
    bool IsEnabled(ControlId id) const override;
    void Show(ControlId id, bool shown) override;
    bool IsShown(ControlId id) const override;
    void SetTextLimit(ControlId id, std::int32_t characters) override;
    void SetFocus(ControlId id) override;
    void SelectText(ControlId id, std::int32_t first, std::int32_t last) override;
    void SetReadOnly(ControlId id, bool readOnly) override;
    void ClearItems(ControlId id) override;
    std::int32_t AddItem(ControlId id, std::u16string_view text) override;
    void SetItemIcon(ControlId id, std::int32_t index, IconHandle icon) override;
    void SelectItem(ControlId id, std::int32_t index) override;
    std::int32_t SelectedItem(ControlId id) const override;
    void SetColumns(ControlId id, const std::vector<ListColumn>& columns) override;
    std::int32_t AddRow(ControlId id, const std::vector<std::u16string>& cells) override;
    void ClearRows(ControlId id) override;
    void SetRowChecked(ControlId id, std::int32_t row, bool checked) override;
    bool IsRowChecked(ControlId id, std::int32_t row) const override;
    void SetRange(ControlId id, std::int32_t low, std::int32_t high) override;
    void SetPosition(ControlId id, std::int32_t position) override;
    std::int32_t Position(ControlId id) const override;
    void SetTrackSelection(ControlId id, std::int32_t first, std::int32_t last) override;
    void ClearTrackSelection(ControlId id) override;
    IconHandle SetIcon(ControlId id, IconHandle icon) override;
    void AddTooltip(ControlId id, std::u16string_view text) override;
    void SetTooltipLook(std::int32_t maxWidth, Colour text, Colour background) override;
    void SetEditFilter(ControlId id, EditFilter filter) override;
    Rect ClientRect(ControlId id) const override;
    Size WindowSizeFor(Size client) const override;
    bool ResizeWindow(Size size) override;
    Rect WindowRect() const override;
    bool PlaceWindow(const Rect& rect) override;
    bool MoveControl(ControlId id, const Rect& rect) override;
    Rect ControlRect(ControlId id) const override;
    Dialog* Parent() override;
    void Redraw(ControlId id) override;
    void ShowHelpPopup(ControlId id, std::u16string_view text) override;
    void MarkChanged(bool changed) override;
    bool StartTimer(std::uint32_t timerId, std::uint32_t milliseconds) override;
    void StopTimer(std::uint32_t timerId) override;
    WindowHandle MessageWindow() override { return window_; }
    void SetRowImages(ControlId id, std::span<const IconHandle> icons) override;
    void SetRowImage(ControlId id, std::int32_t row, std::int32_t image) override;
    void SetColumnWidth(ControlId id, std::int32_t column, std::int32_t width) override;
    std::int32_t TextWidth(ControlId id, std::u16string_view text) const override;
    void ShowHelpPopupAt(Point screen, std::u16string_view text) override;

    // Whether the controller has put the focus somewhere since the last
    // question: WM_INITDIALOG then leaves the focus where it is.
    bool TakeFocusMoved() { return std::exchange(focusMoved_, false); }

private:
    // Looks the control up afresh on each call, so no stored child handle can go stale. GetDlgItem
    // searches direct children only and returns null for an id the dialog lacks.
    HWND Item(ControlId id) const { return id == kWindow ? window_ : ::GetDlgItem(window_, static_cast<int>(id)); }

    HWND window_;
    HWND tooltip_ = nullptr;
    std::unique_ptr<Win32Dialog> parent_;
    bool focusMoved_ = false;
};

// What a control's WM_COMMAND code means to the controller; nothing for an
// edit's notices that no controller takes (updates, scrolling, its limit).
std::optional<Notification> NotificationOf(UINT code, HWND control);

// The window a dialog port stands for; null for none.
HWND WindowOf(Dialog* dialog);

// The dialog procedure of every page: the PROPSHEETPAGEW's lParam is the
// page's binding.
INT_PTR CALLBACK PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A right-click's WM_CONTEXTMENU as the controller takes it: the control
// under the pointer (kWindow for none) and the point on the screen. From
// the keyboard (no point), the control with the focus and its top-left.
void ContextMenuOf(HWND window, WPARAM wParam, LPARAM lParam, ControlId& control, Point& screen);

// The module these windows' templates live in.
HMODULE ThisModule();

} // namespace ktr::port::win32
