/*
 * Runs property sheet pages for portable controllers: window messages become controller calls, and
 * the controller's requests become messages to the controls. AddSheetPage allocates a PageBinding
 * and passes it through the page's lParam; PageProcedure picks it up at WM_INITDIALOG, wraps the
 * window in a Win32Dialog, makes the controller and initialises it. From then on the binding is
 * found through DWLP_USER, and until it is set there messages find no controller. WM_DESTROY ends
 * the controller and then the dialog, while the binding itself lives until the sheet releases the
 * page and PageCallback deletes it.
 */
#include "platform/win32/windows_api.h" // first: see there

#include "platform/win32/win32_dialog.h"

#include <algorithm>
#include <vector>

#include "platform/edit_filter.h"
#include "platform/locale.h"
#include "platform/property_sheet.h"
#include "platform/resources.h"
#include "platform/win32/combo_item.h"
#include "platform/win32/gdi_canvas.h"
#include "platform/win32/posted_data.h"

namespace ktr::port::win32 {

namespace {

// Together with the procedure's address this number identifies the subclass, so setting and
// removing must use the same one.
constexpr UINT_PTR kFilterSubclass = 1;
constexpr int kManifestResource = 2;

// RGB puts red in the lowest byte: red 255, green 128, blue 0 gives 0x000080FF.
COLORREF Ref(Colour c) { return RGB(c.red, c.green, c.blue); }

// What a page window carries: the portable description and its
// controller, alive from WM_INITDIALOG to WM_DESTROY.
struct PageBinding {
    // A copy of the caller's description, so its title and controller factory remain valid when
    // the sheet creates the page later.
    SheetPage page;
    // Declared before the controller, so that deleting a binding destroys the controller first,
    // while the dialog it was initialised with still exists.
    std::unique_ptr<Win32Dialog> dialog;
    std::unique_ptr<DialogController> controller;
};

// Sits in front of an edit control's own procedure; data carries the EditFilter given to
// SetEditFilter.
LRESULT CALLBACK FilterProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == WM_CHAR) {
        const auto filter = static_cast<EditFilter>(data);
        std::vector<wchar_t> text(::GetWindowTextLengthW(edit) + 1);
        ::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
        DWORD start = 0, end = 0;
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // A minus is allowed only where it would be the first character.
        std::u16string before = start == 0 ? std::u16string() : std::u16string(u"0");
        // Returning here keeps the character from the edit control; an accepted one falls through
        // to DefSubclassProc below.
        if (!AcceptsKey(filter, before, static_cast<char16_t>(wParam), DecimalSeparator())) return 0;
    }
    // Integer and Digits fields give the edit control's own answer, so the dialog manager keeps
    // its usual keys there.
    const auto kind = static_cast<EditFilter>(data);
    if (message == WM_GETDLGCODE && kind != EditFilter::Integer && kind != EditFilter::Digits) {
        // Enter and Escape stay in the field instead of closing the sheet.
        return ::DefSubclassProc(edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    }
    // A subclass has to be taken off before its window is gone; the message itself still travels
    // on to the edit control.
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(edit, FilterProcedure, kFilterSubclass);
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

// Made once, on the first call, from the manifest in this module's resources, and kept from then
// on. A failure is kept too: later calls return null without another try.
HANDLE ActivationContext() {
    static HANDLE context = [] {
        ACTCTXW actctx{};
        actctx.cbSize = sizeof actctx;
        actctx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        actctx.hModule = ThisModule();
        actctx.lpResourceName = MAKEINTRESOURCEW(kManifestResource);
        HANDLE created = ::CreateActCtxW(&actctx);
        // CreateActCtxW reports failure as INVALID_HANDLE_VALUE, which is not null; it is turned
        // into null so that AddSheetPage can test the handle plainly.
        return created == INVALID_HANDLE_VALUE ? nullptr : created;
    }();
    return context;
}

// The sheet sends PSPCB_RELEASE once it is done with a page, also for a page that was never opened
// and so never saw WM_DESTROY. That makes this the place to free the binding. The result matters
// for PSPCB_CREATE, where 0 would stop the page from being created.
UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
    if (message == PSPCB_RELEASE && page) delete reinterpret_cast<PageBinding*>(page->lParam);
    return 1;
}

} // namespace

// Notification codes are unique only within a window class, so the class is looked up before the
// code is read. Edit controls report just the three codes listed and give nullopt for others,
// which PageProcedure drops.
std::optional<Notification> NotificationOf(UINT code, HWND control) {
    wchar_t kind[16] = {};
    // A menu or accelerator command has no control; the class name then stays empty and the code
    // goes to the general switch at the end.
    if (control) ::GetClassNameW(control, kind, 16);
    if (::lstrcmpiW(kind, WC_EDITW) == 0) {
        switch (code) {
        case EN_CHANGE: return Notification::EditChanged;
        case EN_SETFOCUS: return Notification::FocusGained;
        case EN_KILLFOCUS: return Notification::FocusLost;
        default: return std::nullopt;
        }
    }
    if (::lstrcmpiW(kind, WC_COMBOBOXW) == 0) {
        // These two have the values 3 and 4, which a list box uses for LBN_SELCANCEL and
        // LBN_SETFOCUS, so they are tested only for a combo box.
        if (code == CBN_SETFOCUS) return Notification::FocusGained;
        if (code == CBN_KILLFOCUS) return Notification::FocusLost;
    }
    switch (code) {
    case EN_CHANGE: return Notification::EditChanged;
    case CBN_SELCHANGE: return Notification::SelectionChanged;
    case EN_KILLFOCUS: return Notification::FocusLost;
    // A button's BN_CLICKED is 0 and matches no case above, so it arrives here.
    default: return Notification::Clicked;
    }
}

// Finds the module that contains this function by its address, which in a library differs from the
// program's own module; templates and the manifest are loaded from it. The reference count is left
// alone, so callers have nothing to free.
HMODULE ThisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// Gives null for a null dialog and for a Dialog that is not a Win32Dialog.
HWND WindowOf(Dialog* dialog) {
    auto* d = dynamic_cast<Win32Dialog*>(dialog);
    return d ? d->window() : nullptr;
}

Win32Dialog::Win32Dialog(HWND window) : window_(window) {}
// The tooltip window exists only if AddTooltip made it. The dialog window is not owned here and is
// left alone.
Win32Dialog::~Win32Dialog() {
    if (tooltip_) ::DestroyWindow(tooltip_);
}

void Win32Dialog::SetText(ControlId id, std::u16string_view text) {
    // A string_view need not end in a zero, which the Windows call relies on, so the text is
    // copied first; the other methods taking a view do the same.
    std::u16string t(text);
    ::SetWindowTextW(Item(id), W(t));
}
std::u16string Win32Dialog::Text(ControlId id) const {
    HWND item = Item(id);
    // One more than the length, for the closing zero. A missing control has length 0 and yields an
    // empty string.
    std::vector<wchar_t> text(::GetWindowTextLengthW(item) + 1);
    ::GetWindowTextW(item, text.data(), static_cast<int>(text.size()));
    // The reported length may exceed the real one, so the string is cut at the zero and not taken
    // from the buffer's size.
    return U(text.data());
}
void Win32Dialog::SetChecked(ControlId id, bool checked) {
    ::SendMessageW(Item(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
// A three-state box in its undetermined state counts as not checked.
bool Win32Dialog::IsChecked(ControlId id) const { return ::SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Win32Dialog::Enable(ControlId id, bool enabled) { ::EnableWindow(Item(id), enabled); }
bool Win32Dialog::IsEnabled(ControlId id) const { return ::IsWindowEnabled(Item(id)); }
void Win32Dialog::Show(ControlId id, bool shown) { ::ShowWindow(Item(id), shown ? SW_SHOW : SW_HIDE); }
// IsWindowVisible also looks at the parents: a control that was never hidden still gives false
// while its page is hidden, as it is during WM_INITDIALOG.
bool Win32Dialog::IsShown(ControlId id) const { return ::IsWindowVisible(Item(id)); }
// An edit control takes 0 as its largest possible limit, so zero and negative counts lift the
// limit: -5 is sent as 0.
void Win32Dialog::SetTextLimit(ControlId id, std::int32_t characters) {
    ::SendMessageW(Item(id), EM_SETLIMITTEXT, static_cast<WPARAM>(characters > 0 ? characters : 0), 0);
}
// The dialog manager's own move, which keeps the default button right and
// selects an edit's whole text, as the Tab key does.
void Win32Dialog::SetFocus(ControlId id) {
    HWND item = Item(id);
    if (!item) return;
    // Remembered for WM_INITDIALOG, whose answer must tell the system whether to choose the first
    // focus itself.
    focusMoved_ = true;
    ::SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
}
// The edit control's conventions apply: 0 and -1 select the whole text, and a first of -1 removes
// the selection.
void Win32Dialog::SelectText(ControlId id, std::int32_t first, std::int32_t last) {
    ::SendMessageW(Item(id), EM_SETSEL, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
}
void Win32Dialog::SetReadOnly(ControlId id, bool readOnly) {
    ::SendMessageW(Item(id), EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}
void Win32Dialog::ClearItems(ControlId id) { ::SendMessageW(Item(id), CB_RESETCONTENT, 0, 0); }
// Returns the index for SetItemIcon and SelectItem, or a negative value on failure. In a sorted
// combo box the index is the sorted place, and items behind it move up by one.
std::int32_t Win32Dialog::AddItem(ControlId id, std::u16string_view text) {
    std::u16string t(text);
    return static_cast<std::int32_t>(::SendMessageW(Item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(t))));
}
// The icon handle is kept in the item's data. Setting the data does not repaint the control, hence
// the invalidation. The handle is stored as it is, and ClearItems does not destroy it.
void Win32Dialog::SetItemIcon(ControlId id, std::int32_t index, IconHandle icon) {
    HWND item = Item(id);
    ::SendMessageW(item, CB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(icon));
    ::InvalidateRect(item, nullptr, FALSE);
}
namespace {
bool IsListView(HWND item) {
    wchar_t className[32] = {};
    ::GetClassNameW(item, className, 32);
    return std::wstring(className) == WC_LISTVIEWW;
}
} // namespace
// A list view selects (and shows) a row, a combo box an item.
void Win32Dialog::SelectItem(ControlId id, std::int32_t index) {
    HWND item = Item(id);
    if (!IsListView(item)) {
        ::SendMessageW(item, CB_SETCURSEL, index, 0);
        return;
    }
    // Row -1 addresses every row, so a list that allows several selections ends with just the one
    // set below.
    ListView_SetItemState(item, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // A negative index leaves the list with nothing selected, as CB_SETCURSEL does for a combo box
    // with -1.
    if (index >= 0) {
        ListView_SetItemState(item, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(item, index, FALSE);
    }
}
// Both kinds of control answer -1 when nothing is selected; a list view with several selected rows
// gives the first.
std::int32_t Win32Dialog::SelectedItem(ControlId id) const {
    HWND item = Item(id);
    if (IsListView(item)) return static_cast<std::int32_t>(ListView_GetNextItem(item, -1, LVNI_SELECTED));
    return static_cast<std::int32_t>(::SendMessageW(item, CB_GETCURSEL, 0, 0));
}
// Columns are inserted from position 0, not replaced: a second call with two columns puts them in
// front of the existing ones.
void Win32Dialog::SetColumns(ControlId id, const std::vector<ListColumn>& columns) {
    HWND list = Item(id);
    // This sets the whole extended style, including the check boxes SetRowChecked turns on, so
    // columns are to be set before rows are checked.
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::u16string title = columns[i].title;
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(W(title));
        column.cx = columns[i].width;
        ::SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}
// Appends a row by inserting at the current count. The first cell is the item's own text and the
// others are subitems: for three cells, cells[1] and cells[2] go to subitems 1 and 2. An empty
// vector still makes a row, with an empty first cell.
std::int32_t Win32Dialog::AddRow(ControlId id, const std::vector<std::u16string>& cells) {
    HWND list = Item(id);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::u16string first = cells.empty() ? std::u16string() : cells[0];
    item.pszText = const_cast<wchar_t*>(W(first));
    // The list answers with the place the row really took, which differs from the count in a
    // sorted list, so the cells below use this answer.
    const auto row = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    for (std::size_t i = 1; i < cells.size(); ++i) {
        std::u16string cell = cells[i];
        LVITEMW sub{};
        sub.iSubItem = static_cast<int>(i);
        sub.pszText = const_cast<wchar_t*>(W(cell));
        ::SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
    }
    return row;
}
void Win32Dialog::ClearRows(ControlId id) { ::SendMessageW(Item(id), LVM_DELETEALLITEMS, 0, 0); }
// Only lists whose rows are checked show check boxes; the first checked row turns them on.
void Win32Dialog::SetRowChecked(ControlId id, std::int32_t row, bool checked) {
    HWND list = Item(id);
    const DWORD style = ListView_GetExtendedListViewStyle(list);
    // The style comes before the check state because it is what gives the rows the images that
    // show the state. The other extended styles are kept.
    if ((style & LVS_EX_CHECKBOXES) == 0) ListView_SetExtendedListViewStyle(list, style | LVS_EX_CHECKBOXES);
    ListView_SetCheckState(list, row, checked);
}
bool Win32Dialog::IsRowChecked(ControlId id, std::int32_t row) const { return ListView_GetCheckState(Item(id), row); }

// The control's class decides the message, and any class other than the three named is treated as
// a scroll bar. SetPosition and Position make the same distinction, so a new kind of control has
// to be added to all three. The track bar takes its limits in two messages and repaints only after
// the second.
void Win32Dialog::SetRange(ControlId id, std::int32_t low, std::int32_t high) {
    HWND item = Item(id);
    wchar_t className[32] = {};
    ::GetClassNameW(item, className, 32);
    const std::wstring kind(className);
    if (kind == UPDOWN_CLASSW)
        ::SendMessageW(item, UDM_SETRANGE32, low, high);
    else if (kind == TRACKBAR_CLASSW)
        ::SendMessageW(item, TBM_SETRANGEMIN, FALSE, low), ::SendMessageW(item, TBM_SETRANGEMAX, TRUE, high);
    else if (kind == PROGRESS_CLASSW)
        ::SendMessageW(item, PBM_SETRANGE32, low, high);
    else
        ::SetScrollRange(item, SB_CTL, low, high, TRUE);
}
void Win32Dialog::SetPosition(ControlId id, std::int32_t position) {
    HWND item = Item(id);
    wchar_t className[32] = {};
    ::GetClassNameW(item, className, 32);
    const std::wstring kind(className);
    if (kind == UPDOWN_CLASSW)
        ::SendMessageW(item, UDM_SETPOS32, 0, position);
    else if (kind == TRACKBAR_CLASSW)
        ::SendMessageW(item, TBM_SETPOS, TRUE, position);
    else if (kind == PROGRESS_CLASSW)
        ::SendMessageW(item, PBM_SETPOS, position, 0);
    else
        ::SetScrollPos(item, SB_CTL, position, TRUE);
}
std::int32_t Win32Dialog::Position(ControlId id) const {
    HWND item = Item(id);
    wchar_t className[32] = {};
    ::GetClassNameW(item, className, 32);
    const std::wstring kind(className);
    if (kind == UPDOWN_CLASSW) return static_cast<std::int32_t>(::SendMessageW(item, UDM_GETPOS32, 0, 0));
    if (kind == TRACKBAR_CLASSW) return static_cast<std::int32_t>(::SendMessageW(item, TBM_GETPOS, 0, 0));
    if (kind == PROGRESS_CLASSW) return static_cast<std::int32_t>(::SendMessageW(item, PBM_GETPOS, 0, 0));
    return ::GetScrollPos(item, SB_CTL);
}
// The track bar shows a selection only with TBS_ENABLESELRANGE; it is
// added here so that a template need not carry it.
void Win32Dialog::SetTrackSelection(ControlId id, std::int32_t first, std::int32_t last) {
    HWND item = Item(id);
    if (!item) return;
    // The ends may come in either order: 30 and 10 select 10 to 30. Only the second message
    // repaints the bar.
    const LONG_PTR style = ::GetWindowLongPtrW(item, GWL_STYLE);
    if ((style & TBS_ENABLESELRANGE) == 0) ::SetWindowLongPtrW(item, GWL_STYLE, style | TBS_ENABLESELRANGE);
    ::SendMessageW(item, TBM_SETSELSTART, FALSE, std::min(first, last));
    ::SendMessageW(item, TBM_SETSELEND, TRUE, std::max(first, last));
}
void Win32Dialog::ClearTrackSelection(ControlId id) { ::SendMessageW(Item(id), TBM_CLEARSEL, TRUE, 0); }
// Returns the icon the control showed before; it is not destroyed here, so the caller decides what
// becomes of it.
IconHandle Win32Dialog::SetIcon(ControlId id, IconHandle icon) {
    return reinterpret_cast<IconHandle>(::SendMessageW(Item(id), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
}
// One tooltip window, made on first use, serves all controls of the dialog.
void Win32Dialog::AddTooltip(ControlId id, std::u16string_view text) {
    if (!tooltip_) {
        tooltip_ =
            ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, ThisModule(), nullptr);
    }
    std::u16string t(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // uId is the control's window and not a number, and the tooltip watches that window's mouse
    // messages itself, so PageProcedure need not relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Item(id));
    tool.lpszText = const_cast<wchar_t*>(W(t));
    // A control keeps one tooltip: a second call replaces its text.
    ::SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}
void Win32Dialog::SetTooltipLook(std::int32_t maxWidth, Colour text, Colour background) {
    // Width and colours belong to the tooltip window and not to a single text, so the window must
    // exist first. Tooltips added later share this look.
    if (!tooltip_) AddTooltip(kWindow, u"");
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, maxWidth);
    ::SendMessageW(tooltip_, TTM_SETTIPTEXTCOLOR, Ref(text), 0);
    ::SendMessageW(tooltip_, TTM_SETTIPBKCOLOR, Ref(background), 0);
}
// Calling this again for the same control keeps the one subclass and only replaces its filter.
void Win32Dialog::SetEditFilter(ControlId id, EditFilter filter) {
    ::SetWindowSubclass(Item(id), FilterProcedure, kFilterSubclass, static_cast<DWORD_PTR>(filter));
}
Rect Win32Dialog::ClientRect(ControlId id) const {
    RECT r{};
    ::GetClientRect(Item(id), &r);
    return {r.left, r.top, r.right, r.bottom};
}
// The frame is added around a client area at 0,0, which moves the left and top edges below zero.
// With 8 pixels of frame and 31 at the top, 200 by 100 becomes -8, -31, 208, 108, hence 216 by
// 139.
Size Win32Dialog::WindowSizeFor(Size client) const {
    RECT r{0, 0, client.width, client.height};
    ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongW(window_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongW(window_, GWL_EXSTYLE)));
    return {r.right - r.left, r.bottom - r.top};
}
bool Win32Dialog::ResizeWindow(Size size) {
    return ::SetWindowPos(window_, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER);
}
Rect Win32Dialog::WindowRect() const {
    RECT r{};
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // A minimised window's own rectangle is not the one the user gave it, so the rectangle it will
    // be restored to is used.
    if (::IsIconic(window_) && ::GetWindowPlacement(window_, &placement)) {
        r = placement.rcNormalPosition;
    } else {
        ::GetWindowRect(window_, &r);
    }
    return {r.left, r.top, r.right, r.bottom};
}
bool Win32Dialog::PlaceWindow(const Rect& rect) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // A minimised window stays minimised: only its restored rectangle changes, as the rest of the
    // placement is written back as read. This mirrors WindowRect.
    if (::IsIconic(window_) && ::GetWindowPlacement(window_, &placement)) {
        placement.rcNormalPosition = {rect.left, rect.top, rect.right, rect.bottom};
        return ::SetWindowPlacement(window_, &placement);
    }
    return ::SetWindowPos(window_, nullptr, rect.left, rect.top, rect.width(), rect.height(),
                          SWP_NOZORDER | SWP_NOACTIVATE);
}
// Takes coordinates in the dialog's client area, the same that ControlRect returns. The control is
// not repainted, so a caller moving several can call Redraw once afterwards.
bool Win32Dialog::MoveControl(ControlId id, const Rect& rect) {
    HWND item = Item(id);
    return item && ::MoveWindow(item, rect.left, rect.top, rect.width(), rect.height(), FALSE);
}
Rect Win32Dialog::ControlRect(ControlId id) const {
    RECT r{};
    ::GetWindowRect(Item(id), &r);
    ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right, r.bottom};
}
// The wrapper is kept and belongs to this dialog. If the window gets another parent a new wrapper
// replaces it, and a pointer returned earlier is then no longer valid.
Dialog* Win32Dialog::Parent() {
    HWND parent = ::GetParent(window_);
    if (!parent) return nullptr;
    if (!parent_ || parent_->window() != parent) parent_ = std::make_unique<Win32Dialog>(parent);
    return parent_.get();
}
void Win32Dialog::Redraw(ControlId id) { ::InvalidateRect(Item(id), nullptr, FALSE); }
void Win32Dialog::ShowHelpPopup(ControlId id, std::u16string_view text) {
    // A tracking tooltip under the control stands in for the help pop-up.
    RECT r{};
    ::GetWindowRect(Item(id), &r);
    std::u16string t(text);
    ::MessageBoxW(window_, W(t), L"", MB_OK | MB_ICONINFORMATION);
}
// The page's parent is the sheet, which keeps a changed mark for each page and enables its Apply
// button by them.
void Win32Dialog::MarkChanged(bool changed) {
    ::SendMessageW(::GetParent(window_), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(window_), 0);
}
// Without a callback the timer arrives as WM_TIMER, which PageProcedure passes to the controller.
// Starting an id that is already running resets it to the new interval.
bool Win32Dialog::StartTimer(std::uint32_t timerId, std::uint32_t milliseconds) {
    return ::SetTimer(window_, timerId, milliseconds, nullptr) != 0;
}
// A WM_TIMER already in the queue is not taken back, so one more call may follow.
void Win32Dialog::StopTimer(std::uint32_t timerId) { ::KillTimer(window_, timerId); }

// An icon's place in the span is the image number SetRowImage takes. The first icon sets the size
// for all, or 16 by 16 when there are none. The image list copies the icons, so the handles stay
// with the caller.
void Win32Dialog::SetRowImages(ControlId id, std::span<const IconHandle> icons) {
    HWND list = Item(id);
    const Size size = icons.empty() ? Size{16, 16} : IconSize(icons.front());
    HIMAGELIST images =
        ::ImageList_Create(size.width, size.height, ILC_COLOR32 | ILC_MASK, static_cast<int>(icons.size()), 0);
    // On failure the list keeps the images it had.
    if (!images) return;
    for (IconHandle icon : icons) ::ImageList_AddIcon(images, static_cast<HICON>(icon));
    // The list owns its image list (no LVS_SHAREIMAGELISTS): the one it had goes.
    if (HIMAGELIST old = ListView_SetImageList(list, images, LVSIL_SMALL)) ::ImageList_Destroy(old);
}
void Win32Dialog::SetRowImage(ControlId id, std::int32_t row, std::int32_t image) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    // The list view reads -1 as I_IMAGECALLBACK, a request to ask the parent for the image, so
    // negative numbers are turned into the value for no image.
    item.iImage = image < 0 ? I_IMAGENONE : image;
    ::SendMessageW(Item(id), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}
void Win32Dialog::SetColumnWidth(ControlId id, std::int32_t column, std::int32_t width) {
    ListView_SetColumnWidth(Item(id), column, width);
}
std::int32_t Win32Dialog::TextWidth(ControlId id, std::u16string_view text) const {
    HWND item = Item(id);
    HDC dc = ::GetDC(item);
    if (!dc) return 0;
    // A fresh device context does not have the control's font, and the width would be that of
    // another one. The old font is put back before the context is released.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(item, WM_GETFONT, 0, 0)));
    std::u16string t(text);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, W(t), static_cast<int>(t.size()), &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(item, dc);
    return extent.cx;
}
void Win32Dialog::ShowHelpPopupAt(Point, std::u16string_view text) {
    // As ShowHelpPopup: a message box stands in for the help pop-up.
    std::u16string t(text);
    ::MessageBoxW(window_, W(t), L"", MB_OK | MB_ICONINFORMATION);
}

// Works out which control a context menu is for and where on the screen it should open.
void ContextMenuOf(HWND window, WPARAM wParam, LPARAM lParam, ControlId& control, Point& screen) {
    // The cast to short keeps the sign, as screens left of or above the main one have negative
    // coordinates: 0xFF38 is -200, not 65336.
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    HWND target = reinterpret_cast<HWND>(wParam);
    if (at.x == -1 && at.y == -1) {
        // Shift+F10 or the menu key: the control with the focus.
        target = ::GetFocus();
        RECT r{};
        ::GetWindowRect(target, &r);
        at = {r.left, r.top};
    } else if (target == window) {
        // Disabled controls and static texts pass the click to the dialog:
        // the control under the pointer, group boxes looked through.
        POINT client = at;
        ::ScreenToClient(window, &client);
        target = ::RealChildWindowFromPoint(window, client);
    }
    // Only a direct child of the dialog counts. The edit field inside a combo box, the dialog
    // itself or no window at all gives kWindow.
    control = target && target != window && ::GetParent(target) == window
                  ? static_cast<ControlId>(::GetDlgCtrlID(target))
                  : kWindow;
    screen = {at.x, at.y};
}

// A dialog procedure returns whether it handled the message; an answer for the sheet goes into
// DWLP_MSGRESULT instead.
INT_PTR CALLBACK PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* binding = reinterpret_cast<PageBinding*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(binding));
        // The dialog comes first because Initialise is handed a reference to it.
        binding->dialog = std::make_unique<Win32Dialog>(window);
        if (binding->page.makeController) binding->controller = binding->page.makeController();
        if (binding->controller) binding->controller->Initialise(*binding->dialog);
        // TRUE lets the system put the focus on the first control, which would undo a SetFocus
        // made during Initialise.
        return binding->dialog->TakeFocusMoved() ? FALSE : TRUE;
    }
    if (message == WM_MEASUREITEM) {
        // Owner-drawn drop-downs are measured while the page is created,
        // before WM_INITDIALOG.
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlType != ODT_COMBOBOX) return FALSE;
        MeasureComboItem(window, *measure);
        return TRUE;
    }
    auto* binding = reinterpret_cast<PageBinding*>(::GetWindowLongPtrW(window, DWLP_USER));
    DialogController* controller = binding ? binding->controller.get() : nullptr;
    if (IsPostedMessage(message)) {
        // The block is freed whether or not a controller is there to take it.
        const std::vector<std::uint8_t> data = TakePostedData(lParam);
        if (controller) controller->Posted(message, static_cast<std::uintptr_t>(wParam), data);
        return TRUE;
    }
    if (!controller) return FALSE;
    switch (message) {
    case WM_COMMAND:
        if (const auto what = NotificationOf(HIWORD(wParam), reinterpret_cast<HWND>(lParam))) {
            controller->Command(LOWORD(wParam), *what);
        }
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        switch (header->code) {
        case PSN_SETACTIVE: controller->Activate(); break;
        case PSN_APPLY:
            ::SetWindowLongPtrW(window, DWLP_MSGRESULT,
                                controller->Apply() == kApplyOk ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
            return TRUE;
        case PSN_QUERYCANCEL:
            ::SetWindowLongPtrW(window, DWLP_MSGRESULT, controller->QueryCancel() ? FALSE : TRUE);
            return TRUE;
        case PSN_HELP: controller->Help(); break;
        case UDN_DELTAPOS: {
            const auto* delta = reinterpret_cast<const NMUPDOWN*>(lParam);
            controller->Spin(static_cast<ControlId>(header->idFrom), delta->iDelta);
            ::SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE); // the page sets the value itself
            return TRUE;
        }
        default: break;
        }
        return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // lParam is null when the window's own scroll bar moved, and no control is to be reported
        // then.
        if (lParam) {
            HWND bar = reinterpret_cast<HWND>(lParam);
            // The position is asked of the control, because the message has room for 16 bits only:
            // 70000 would arrive as 4464.
            controller->Scroll(static_cast<ControlId>(::GetDlgCtrlID(bar)),
                               static_cast<std::int32_t>(binding->dialog->Position(::GetDlgCtrlID(bar))));
        }
        return TRUE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_COMBOBOX) {
            DrawComboItem(*item);
            return TRUE;
        }
        GdiCanvas canvas(item->hDC, {item->rcItem.right - item->rcItem.left, item->rcItem.bottom - item->rcItem.top});
        controller->DrawItem(item->CtlID, canvas,
                             {(item->itemState & ODS_SELECTED) != 0, (item->itemState & ODS_FOCUS) != 0});
        return TRUE;
    }
    case WM_TIMER: controller->Timer(static_cast<std::uint32_t>(wParam)); return TRUE;
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        controller->ContextHelp(static_cast<ControlId>(info->iCtrlId));
        return TRUE;
    }
    case WM_CONTEXTMENU: {
        ControlId control = kWindow;
        Point at;
        ContextMenuOf(window, wParam, lParam, control, at);
        controller->ContextMenu(control, at);
        return TRUE;
    }
    case WM_DESTROY:
        // The controller is told while its dialog is still there, and is freed before it. Later
        // messages find no controller and return FALSE, but posted data is still freed.
        controller->Destroy();
        binding->controller.reset();
        binding->dialog.reset();
        return TRUE;
    default: return FALSE;
    }
}

} // namespace ktr::port::win32

namespace ktr::port {

// Returns null when there is no callback, no dialog template, or when the callback refuses the
// page.
SheetPageHandle AddSheetPage(PropertySheetCallback callback, void* sheet, const SheetPage& page) {
    if (!callback || !page.dialog) return nullptr;
    auto* binding = new win32::PageBinding{page, nullptr, nullptr};
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    // The callback flag is added whatever the caller's flags are, since PageCallback is what frees
    // the binding.
    p.dwFlags = page.flags | PSP_USECALLBACK;
    p.hInstance = win32::ThisModule();
    p.pszTemplate = MAKEINTRESOURCEW(page.dialog->id);
    HICON icon =
        page.iconLibrary
            ? static_cast<HICON>(::LoadImageW(static_cast<HMODULE>(page.iconLibrary), MAKEINTRESOURCEW(page.iconId),
                                              IMAGE_ICON, page.iconSize.width, page.iconSize.height, 0))
            : nullptr;
    if (icon) {
        p.hIcon = icon;
    } else {
        // The caller's flags may announce an icon that is missing or failed to load; without
        // clearing the flag the sheet would use an empty handle.
        p.dwFlags &= ~static_cast<DWORD>(PSP_USEHICON);
    }
    // Points into the binding's copy, which lasts as long as the page, and not into the caller's
    // description.
    p.pszTitle = win32::W(binding->page.title);
    p.pfnDlgProc = win32::PageProcedure;
    p.lParam = reinterpret_cast<LPARAM>(binding);
    p.pfnCallback = win32::PageCallback;
    if (HANDLE context = win32::ActivationContext()) {
        p.hActCtx = context;
    } else {
        // As with the icon: without a context the flag must not claim one.
        p.dwFlags &= ~static_cast<DWORD>(PSP_USEFUSIONCONTEXT);
    }
    const auto handle = callback(sheet, kAddSheetPage, reinterpret_cast<std::intptr_t>(&p), 0);
    // With a handle the binding belongs to the page and PageCallback deletes it; without one it is
    // freed here.
    if (!handle) delete binding;
    return reinterpret_cast<SheetPageHandle>(handle);
}

} // namespace ktr::port
