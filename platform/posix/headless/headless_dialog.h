// The headless dialog host: a dialog or page without a window. It keeps
// every control's state as a window would, lets a test click, type, pick,
// spin and scroll as a person would, and paints owner-drawn controls into
// bitmaps (and PNG files) through the canvas.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_controller.h"
#include "platform/dib_canvas.h"
#include "platform/window_menu.h"

namespace ktr::headless {

struct ControlState {
    port::ControlKind kind = port::ControlKind::Text;
    port::Rect rect;
    std::u16string text;
    bool checked = false;
    bool enabled = true;
    bool shown = true;
    bool groupStart = false;
    std::vector<std::u16string> items;
    std::vector<port::IconHandle> itemIcons; // one per item, null for none
    std::int32_t selected = -1;
    std::vector<port::ListColumn> columns;
    std::vector<std::vector<std::u16string>> rows;
    std::vector<bool> rowChecked;
    std::vector<port::Size> rowImages;  // the list's pictures, by index (their sizes)
    std::vector<std::int32_t> rowImage; // the picture each row shows, -1 for none
    std::int32_t low = 0, high = 100, position = 0;
    port::IconHandle icon = nullptr;
    std::u16string tooltip;
    port::EditFilter filter = port::EditFilter::None;
    int redraws = 0;
    // Edits: the most characters a person can type (0: no limit), and the
    // selection, from its first character up to (not including) its end.
    std::int32_t textLimit = 0;
    std::int32_t selectionStart = 0, selectionEnd = 0;
    bool readOnly = false;
    // Track bars: the marked part of the scale, when there is one.
    bool trackSelected = false;
    std::int32_t trackFirst = 0, trackLast = 0;
};

class KTR_PORT_API HeadlessDialog : public port::Dialog {
public:
    // A window of the template's design size at 96 dpi; `parent` is the
    // sheet frame of a page (may be null).
    // sheet frame of a page (may be null). A framed window (a modal dialog
    // or a sheet frame) has a caption and borders around its client area; a
    // page has none.
    explicit HeadlessDialog(const port::DialogTemplate& dialogTemplate, port::Dialog* parent = nullptr,
                            bool framed = false);
    // A bare window of a given client size with the controls added later.
    explicit HeadlessDialog(port::Size client, port::Dialog* parent = nullptr, bool framed = false);
    ~HeadlessDialog() override;

    void AddControl(port::ControlId id, port::ControlKind kind, const port::Rect& rect);

    // Runs a controller on this window: initialise and activate. The
    // controller stays attached until Close.
    void Open(std::unique_ptr<port::DialogController> controller);
    void Close();
    port::DialogController* controller() { return controller_.get(); }

    // What a person does. Each returns false (and does nothing) when the
    // control is missing, hidden or disabled.
    bool Click(port::ControlId id);
    // Typing first takes the focus; the text is replaced key by key through
    // the filter, and keys past the text limit are refused. A read-only
    // edit takes the focus and refuses every key (false).
    bool Type(port::ControlId id, std::u16string_view text);
    bool Pick(port::ControlId id, std::int32_t index);
    bool SpinStep(port::ControlId id, std::int32_t step);
    bool ScrollTo(port::ControlId id, std::int32_t position);
    bool LeaveField(port::ControlId id);
    // Clicks into (or tabs to) a control that can hold the keyboard focus:
    // false for static controls. An edit gets its caret at the end of its
    // text, nothing selected.
    bool Focus(port::ControlId id);
    // The control holding the keyboard focus; port::kWindow for none.
    port::ControlId focused() const { return focus_; }
    // The selected part of an edit's text.
    std::u16string SelectedText(port::ControlId id) const;
    // A command that is no control's click: the default button (Enter),
    // Cancel (Escape or the Close item), or a command another window sends.
    // False when the Close item is greyed and `id` is Cancel.
    bool SendCommand(port::ControlId id);
    // The system's power and session events, as the window would hear them.
    void SendSystemEvent(port::SystemEvent event);
    std::int32_t PressApply();
    // The sheet's Cancel button; false when the page keeps the sheet open.
    bool PressCancel();
    void PressHelp();
    void Activate();
    void FireTimer(std::uint32_t timerId);
    // Hands the next message posted to this window to the controller, as
    // the window's message loop would; false when none came within `wait`.
    bool DeliverPosted(std::chrono::milliseconds wait);

    // Paints an owner-drawn control into a bitmap of its size; the texts
    // drawn are in `texts` when given.
    port::Dib Paint(port::ControlId id, std::vector<port::DrawnText>* texts = nullptr);
    // The same in a given state (held down, holding the focus).
    port::Dib Paint(port::ControlId id, const port::DialogController::DrawState& state,
                    std::vector<port::DrawnText>* texts = nullptr);
    // The same, written as a PNG file.
    bool PaintPng(port::ControlId id, const std::string& path);

    const ControlState* State(port::ControlId id) const;
    bool changed() const { return changed_; }
    const std::u16string& popup() const { return popup_; }
    // Where the last help pop-up showed on the screen; nullopt when it
    // showed at its control.
    const std::optional<port::Point>& popupPoint() const { return popupAt_; }
    // Context help on a control (only visible and enabled ones answer).
    bool AskHelp(port::ControlId id);
    port::Size windowSize() const { return window_; }
    port::Colour tooltipText() const { return tipText_; }
    port::Colour tooltipBackground() const { return tipBackground_; }
    std::int32_t tooltipWidth() const { return tipWidth_; }
    std::map<std::uint32_t, std::uint32_t> timers() const { return timers_; }
    bool closeCommandEnabled() const { return closeCommand_; }
    void EnableCloseCommand(bool enabled) { closeCommand_ = enabled; }
    // The window made small (to the task bar): off the screen, but there
    // for the user to bring back. Showing it again restores it.
    void Minimise() {
        windowShown_ = false;
        minimised_ = true;
    }
    bool IsMinimised() const { return minimised_; }
    // The window's menus (the bar, and what it added to the system menu),
    // each command's check mark and greying, and whether it stays on top.
    void SetMenu(std::span<const port::MenuLine> lines, bool system) {
        (system ? systemMenu_ : menuBar_).assign(lines.begin(), lines.end());
    }
    const std::vector<port::MenuLine>& menu(bool system) const { return system ? systemMenu_ : menuBar_; }
    void CheckMenu(port::ControlId id, bool checked) { menuChecked_[id] = checked; }
    void EnableMenu(port::ControlId id, bool enabled) { menuEnabled_[id] = enabled; }
    bool IsMenuChecked(port::ControlId id) const {
        const auto at = menuChecked_.find(id);
        return at != menuChecked_.end() && at->second;
    }
    bool IsMenuEnabled(port::ControlId id) const {
        const auto at = menuEnabled_.find(id);
        return at == menuEnabled_.end() || at->second;
    }
    // Chooses a menu command as a person would: false when no menu has it
    // or it is greyed.
    bool ChooseMenu(port::ControlId id);
    // A right-click on a control at `at` (on the screen), as the window
    // reports it whether or not the control takes input. A popup menu it
    // opens is answered with `choose` (0: dismissed).
    void RightClick(port::ControlId id, port::Point at, port::ControlId choose);
    struct PopupMenu {
        std::uint32_t menu = 0;
        std::vector<port::MenuLine> lines;
        port::Point at;
    };
    // The popup menus opened since the last call.
    std::vector<PopupMenu> TakePopupMenus() { return std::exchange(popupMenus_, {}); }
    // ShowPopupMenu on this window: noted, answered as RightClick said.
    port::ControlId TrackPopupMenu(std::uint32_t menu, std::span<const port::MenuLine> lines, port::Point at);
    void KeepOnTop(bool onTop) { onTop_ = onTop; }
    bool IsOnTop() const { return onTop_; }
    // Window frame added around the client area by WindowSizeFor.
    static constexpr port::Size kFrame{16, 39};

    // port::Dialog
    void SetText(port::ControlId id, std::u16string_view text) override;
    std::u16string Text(port::ControlId id) const override;
    void SetChecked(port::ControlId id, bool checked) override;
    bool IsChecked(port::ControlId id) const override;
    void Enable(port::ControlId id, bool enabled) override;
    bool IsEnabled(port::ControlId id) const override;
    void Show(port::ControlId id, bool shown) override;
    bool IsShown(port::ControlId id) const override;
    void SetTextLimit(port::ControlId id, std::int32_t characters) override;
    void SetFocus(port::ControlId id) override;
    void SelectText(port::ControlId id, std::int32_t first, std::int32_t last) override;
    void SetReadOnly(port::ControlId id, bool readOnly) override;
    void ClearItems(port::ControlId id) override;
    std::int32_t AddItem(port::ControlId id, std::u16string_view text) override;
    void SetItemIcon(port::ControlId id, std::int32_t index, port::IconHandle icon) override;
    void SelectItem(port::ControlId id, std::int32_t index) override;
    std::int32_t SelectedItem(port::ControlId id) const override;
    void SetColumns(port::ControlId id, const std::vector<port::ListColumn>& columns) override;
    std::int32_t AddRow(port::ControlId id, const std::vector<std::u16string>& cells) override;
    void ClearRows(port::ControlId id) override;
    void SetRowChecked(port::ControlId id, std::int32_t row, bool checked) override;
    bool IsRowChecked(port::ControlId id, std::int32_t row) const override;
    void SetRange(port::ControlId id, std::int32_t low, std::int32_t high) override;
    void SetPosition(port::ControlId id, std::int32_t position) override;
    std::int32_t Position(port::ControlId id) const override;
    void SetTrackSelection(port::ControlId id, std::int32_t first, std::int32_t last) override;
    void ClearTrackSelection(port::ControlId id) override;
    port::IconHandle SetIcon(port::ControlId id, port::IconHandle icon) override;
    void AddTooltip(port::ControlId id, std::u16string_view text) override;
    void SetTooltipLook(std::int32_t maxWidth, port::Colour text, port::Colour background) override;
    void SetEditFilter(port::ControlId id, port::EditFilter filter) override;
    port::Rect ClientRect(port::ControlId id) const override;
    port::Size WindowSizeFor(port::Size client) const override;
    bool ResizeWindow(port::Size size) override;
    port::Rect WindowRect() const override;
    bool PlaceWindow(const port::Rect& rect) override;
    bool MoveControl(port::ControlId id, const port::Rect& rect) override;
    port::Rect ControlRect(port::ControlId id) const override;
    port::Dialog* Parent() override { return parent_; }
    void Redraw(port::ControlId id) override;
    void ShowHelpPopup(port::ControlId, std::u16string_view text) override {
        popup_ = text;
        popupAt_.reset();
    }
    void MarkChanged(bool changed) override { changed_ = changed; }
    bool StartTimer(std::uint32_t timerId, std::uint32_t milliseconds) override;
    void StopTimer(std::uint32_t timerId) override { timers_.erase(timerId); }
    port::WindowHandle MessageWindow() override { return posted_.handle(); }
    void SetRowImages(port::ControlId id, std::span<const port::IconHandle> icons) override;
    void SetRowImage(port::ControlId id, std::int32_t row, std::int32_t image) override;
    void SetColumnWidth(port::ControlId id, std::int32_t column, std::int32_t width) override;
    // An average character of the dialog font: 6 pixels at 96 dpi.
    std::int32_t TextWidth(port::ControlId id, std::u16string_view text) const override;
    void ShowHelpPopupAt(port::Point screen, std::u16string_view text) override {
        popup_ = text;
        popupAt_ = screen;
    }

private:
    ControlState* Find(port::ControlId id);
    bool Usable(port::ControlId id);
    // Gives the focus to `id` (kWindow: to none). Edits and combo boxes
    // tell the controller when they lose or gain it, as their windows do.
    void MoveFocus(port::ControlId id);

    std::map<port::ControlId, ControlState> controls_;
    std::vector<port::ControlId> order_;
    port::Size window_;
    port::Point origin_{};
    port::Dialog* parent_;
    bool framed_;
    std::unique_ptr<port::DialogController> controller_;
    bool changed_ = false;
    std::u16string popup_;
    std::optional<port::Point> popupAt_;
    std::vector<PopupMenu> popupMenus_;
    port::ControlId popupChoice_ = 0;
    std::int32_t tipWidth_ = 0;
    port::Colour tipText_, tipBackground_;
    std::map<std::uint32_t, std::uint32_t> timers_;
    port::PostedMessageQueue posted_;
    bool windowShown_ = true; // the window itself (kWindow): shown or hidden
    bool minimised_ = false;
    bool closeCommand_ = true;
    std::vector<port::MenuLine> menuBar_, systemMenu_;
    std::map<port::ControlId, bool> menuChecked_, menuEnabled_;
    bool onTop_ = false;
    std::u16string title_; // the window's own text (kWindow)
    port::ControlId focus_ = port::kWindow;
};

} // namespace ktr::headless
