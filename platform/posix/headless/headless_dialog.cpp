/*
 * Keeps a dialog's controls as plain state in memory and lets calling code play the user, with no
 * window on screen. Actions such as Click, Type and Pick refuse a control that is missing,
 * disabled or hidden, change its state and then notify the controller, which finds the new state
 * already in place. The controller answers through the setters, which store what they are given;
 * of these, SetFocus can notify it in turn. Timers, posted messages and painting happen when the
 * caller asks for them. Without an open controller the state still changes, but nobody is told.
 */
#include "platform/posix/headless/headless_dialog.h"

#include <algorithm>
#include <optional>

#include "platform/edit_filter.h"
#include "platform/image_codec.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/screen.h"

namespace ktr::headless {

using port::ControlId;
using port::ControlKind;
using port::Notification;

HeadlessDialog::HeadlessDialog(const port::DialogTemplate& t, port::Dialog* parent, bool framed)
    : window_{t.width, t.height}, parent_(parent), framed_(framed) {
    // Worked out in the body, when framed_ is already set, because WindowSizeFor reads it to
    // decide whether to add the frame to the template's client size.
    window_ = HeadlessDialog::WindowSizeFor({t.width, t.height});
    for (std::size_t i = 0; i < t.controlCount; ++i) {
        const auto& c = t.controls[i];
        AddControl(c.id, c.kind, port::RectAt(c.left, c.top, c.width, c.height));
        auto& state = controls_[c.id];
        // A template control may have no caption; a null pointer must not reach the string, so it
        // becomes empty text.
        state.text = c.caption ? c.caption : u"";
        state.groupStart = c.groupStart;
    }
}

HeadlessDialog::HeadlessDialog(port::Size client, port::Dialog* parent, bool framed)
    : window_(client), parent_(parent), framed_(framed) {
    window_ = HeadlessDialog::WindowSizeFor(client);
}

// Closing here gives a controller that is still open its Destroy call before it is deleted.
HeadlessDialog::~HeadlessDialog() { Close(); }

void HeadlessDialog::AddControl(ControlId id, ControlKind kind, const port::Rect& rect) {
    // order_ keeps the ids in the order of creation, which Click needs to find a radio's
    // neighbours. Adding an id again keeps its first place and its other state, and replaces just
    // the kind and rectangle, so order_ holds no duplicates.
    if (!controls_.contains(id)) order_.push_back(id);
    auto& state = controls_[id];
    state.kind = kind;
    state.rect = rect;
}

// The old controller is destroyed before the new one is taken. controller_ is set before
// Initialise runs, so notifications caused by the setup itself, such as those from SetFocus,
// already reach the new controller. A null controller just closes the dialog.
void HeadlessDialog::Open(std::unique_ptr<port::DialogController> controller) {
    Close();
    controller_ = std::move(controller);
    if (!controller_) return;
    controller_->Initialise(*this);
    controller_->Activate();
}

void HeadlessDialog::Close() {
    // Destroy runs while controller_ is still set, so the controller can use the dialog one last
    // time. The controls keep their state afterwards and can still be read.
    if (controller_) controller_->Destroy();
    controller_.reset();
}

ControlState* HeadlessDialog::Find(ControlId id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

const ControlState* HeadlessDialog::State(ControlId id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

bool HeadlessDialog::Usable(ControlId id) {
    const ControlState* c = Find(id);
    return c && c->enabled && c->shown;
}

namespace {

// Controls a click or the Tab key can give the keyboard focus to.
bool TakesFocus(ControlKind kind) {
    switch (kind) {
    case ControlKind::Text:
    case ControlKind::Group:
    case ControlKind::Progress:
    case ControlKind::Icon:
    case ControlKind::Picture: return false;
    default: return true;
    }
}

// Controls whose windows tell their dialog when they gain or lose the focus.
bool TellsFocus(ControlKind kind) { return kind == ControlKind::Edit || kind == ControlKind::Combo; }

// Counts UTF-16 units, not characters, as a signed number that fits the selection and limit
// fields.
std::int32_t Length(const std::u16string& text) { return static_cast<std::int32_t>(text.size()); }

} // namespace

void HeadlessDialog::MoveFocus(ControlId id) {
    if (focus_ == id) return;
    const ControlId was = focus_;
    // The new focus is stored before anyone is told, so a handler that asks or moves the focus
    // works from the current value.
    focus_ = id;
    const ControlState* left = Find(was);
    if (controller_ && left && TellsFocus(left->kind)) controller_->Command(was, Notification::FocusLost);
    const ControlState* gained = Find(id);
    // The FocusLost handler may have moved the focus again, hence the second look at focus_.
    // Example: focus goes from edit 5 to edit 6 and the handler for 5 calls SetFocus(5). The
    // nested call reports 6 lost and 5 gained; back here focus_ is 5, so no false gain is sent for
    // 6.
    if (controller_ && gained && focus_ == id && TellsFocus(gained->kind)) {
        controller_->Command(id, Notification::FocusGained);
    }
}

bool HeadlessDialog::Focus(ControlId id) {
    if (!Usable(id) || !TakesFocus(controls_[id].kind)) return false;
    auto& c = controls_[id];
    // Puts the caret at the end with nothing selected, where SetFocus selects an edit's whole
    // text. It is done before MoveFocus, so a selection made by the FocusGained handler survives.
    c.selectionStart = c.selectionEnd = Length(c.text);
    MoveFocus(id);
    return true;
}

std::u16string HeadlessDialog::SelectedText(ControlId id) const {
    const ControlState* c = State(id);
    if (!c) return {};
    // Both ends are clamped to the text so that substr cannot be called past its end; an empty or
    // reversed selection gives an empty string.
    const auto first = static_cast<std::size_t>(std::clamp(c->selectionStart, 0, Length(c->text)));
    const auto last = static_cast<std::size_t>(std::clamp(c->selectionEnd, 0, Length(c->text)));
    return last > first ? c->text.substr(first, last - first) : std::u16string();
}

// Check boxes and radios change before the Clicked notification, so the controller reads the new
// value. Other kinds change nothing but the focus and only send the notification.
bool HeadlessDialog::Click(ControlId id) {
    if (!Usable(id)) return false;
    auto& c = controls_[id];
    // A button takes the focus as it is pressed.
    if (TakesFocus(c.kind)) MoveFocus(id);
    if (c.kind == ControlKind::CheckBox) {
        c.checked = !c.checked;
    } else if (c.kind == ControlKind::Radio) {
        // An auto radio clears the other radios of its group: the run of
        // radios around it up to the next group start.
        std::size_t at = 0;
        while (order_[at] != id) ++at;
        // The search above ends because Usable found the id, and AddControl enters each id in both
        // controls_ and order_. From there, first walks back to the start of the group, stopping
        // at a control marked groupStart or when the one before is not a radio.
        std::size_t first = at;
        while (first > 0 && !controls_[order_[first]].groupStart &&
               controls_[order_[first - 1]].kind == ControlKind::Radio) {
            --first;
        }
        // Clears forward to the end of the group. The first radio may carry groupStart itself, so
        // the mark ends the run only after it. Example: radios A (start), B, C, D (start); a click
        // on C walks back to A, clears A, B and C, stops at D and then checks C.
        for (std::size_t i = first; i < order_.size(); ++i) {
            auto& other = controls_[order_[i]];
            if (other.kind != ControlKind::Radio || (i > first && other.groupStart)) break;
            other.checked = false;
        }
        c.checked = true;
    }
    if (controller_) controller_->Command(id, Notification::Clicked);
    return true;
}

// Replaces the whole text rather than adding to it: the keys are played into an empty string and
// the result is stored, with one EditChanged at the end however many keys there were. A read-only
// field returns false, though it has taken the focus by then.
bool HeadlessDialog::Type(ControlId id, std::u16string_view text) {
    if (!Usable(id)) return false;
    MoveFocus(id);
    // The controller may have moved the focus away or disabled the field.
    if (!Usable(id)) return true;
    auto& c = controls_[id];
    if (c.readOnly) return false;
    const char16_t separator = port::DecimalSeparator();
    std::u16string typed;
    for (char16_t key : text) {
        // The filter judges each key against what has been accepted so far, and a refused key is
        // skipped without ending the input. Backspace passes through the filter too, before it
        // removes the last character.
        if (!port::AcceptsKey(c.filter, typed, key, separator)) continue;
        if (key == port::kKeyBackspace) {
            if (!typed.empty()) typed.pop_back();
            continue;
        }
        // A limit of 0 means none. With a limit of 3 and a filter that takes every key, 1 2 3 4
        // backspace 5 gives 125: the 4 is dropped, backspace removes the 3, and the 5 fits again.
        if (c.textLimit > 0 && Length(typed) >= c.textLimit) continue;
        typed.push_back(key);
    }
    c.text = typed;
    c.selectionStart = c.selectionEnd = Length(typed);
    if (controller_) controller_->Command(id, Notification::EditChanged);
    return true;
}

// Plays the user's choice and so sends SelectionChanged, also when the same index is picked again.
// SelectItem is the silent counterpart for the controller. An index out of range fails and leaves
// the selection alone.
bool HeadlessDialog::Pick(ControlId id, std::int32_t index) {
    if (!Usable(id)) return false;
    auto& c = controls_[id];
    // A list view picks a row, a combo or list box an item.
    if (index < 0 || static_cast<std::size_t>(index) >= std::max(c.items.size(), c.rows.size())) return false;
    c.selected = index;
    if (controller_) controller_->Command(id, Notification::SelectionChanged);
    return true;
}

bool HeadlessDialog::SpinStep(ControlId id, std::int32_t step) {
    if (!Usable(id)) return false;
    auto& c = controls_[id];
    c.position = std::clamp(c.position + step, c.low, c.high);
    // The controller gets the step, not the new position, and gets it even when the range cut the
    // move short: at 9 in a range of 0 to 10, a step of 5 leaves the position at 10 and still
    // sends 5.
    if (controller_) controller_->Spin(id, step);
    return true;
}

bool HeadlessDialog::ScrollTo(ControlId id, std::int32_t position) {
    if (!Usable(id)) return false;
    auto& c = controls_[id];
    // std::clamp needs its bounds in order, and a range may be set with the larger end first. With
    // low 100 and high 0, a request for 150 ends at 100.
    c.position = std::clamp(position, std::min(c.low, c.high), std::max(c.low, c.high));
    if (controller_) controller_->Scroll(id, c.position);
    return true;
}

bool HeadlessDialog::LeaveField(ControlId id) {
    if (!Usable(id)) return false;
    if (focus_ == id) {
        // Moving the focus to the window makes MoveFocus send FocusLost, for edits and combos
        // only. A field that does not hold the focus gets the notification directly below, so the
        // controller can check its value either way.
        MoveFocus(port::kWindow);
    } else if (controller_) {
        controller_->Command(id, Notification::FocusLost);
    }
    return true;
}

// Goes straight to the controller with no look at the control's state, so the id need not belong
// to a control at all.
bool HeadlessDialog::SendCommand(ControlId id) {
    if (!controller_) return false;
    controller_->Command(id, Notification::Clicked);
    return true;
}

// The command must be enabled and present in the menu bar or the system menu. Lines whose command
// is not above 0 cannot be chosen, and are ruled out before the cast to ControlId.
bool HeadlessDialog::ChooseMenu(ControlId id) {
    if (!controller_ || !IsMenuEnabled(id)) return false;
    const auto has = [id](const std::vector<port::MenuLine>& lines) {
        return std::any_of(lines.begin(), lines.end(), [id](const port::MenuLine& l) {
            return l.command > 0 && static_cast<ControlId>(l.command) == id;
        });
    };
    if (!has(menuBar_) && !has(systemMenu_)) return false;
    controller_->Command(id, Notification::Clicked);
    return true;
}

void HeadlessDialog::RightClick(ControlId id, port::Point at, ControlId choose) {
    // Sets the answer in advance: if the controller opens a popup menu while handling ContextMenu,
    // TrackPopupMenu returns this choice. It is cleared afterwards, so that a popup opened later
    // for another reason chooses nothing.
    popupChoice_ = choose;
    if (controller_) controller_->ContextMenu(id, at);
    popupChoice_ = 0;
}

ControlId HeadlessDialog::TrackPopupMenu(std::uint32_t menu, std::span<const port::MenuLine> lines, port::Point at) {
    // Each popup is recorded, with its lines copied because the span belongs to the caller. The
    // prepared choice is returned only if the menu offers it; 0 means nothing was chosen.
    popupMenus_.push_back({menu, {lines.begin(), lines.end()}, at});
    const bool offered = std::any_of(lines.begin(), lines.end(), [this](const port::MenuLine& l) {
        return l.command > 0 && static_cast<ControlId>(l.command) == popupChoice_;
    });
    return offered ? popupChoice_ : 0;
}

// With no controller there is nobody to object, so Apply reports success and Cancel is allowed.
std::int32_t HeadlessDialog::PressApply() { return controller_ ? controller_->Apply() : port::kApplyOk; }
bool HeadlessDialog::PressCancel() { return controller_ ? controller_->QueryCancel() : true; }
void HeadlessDialog::PressHelp() {
    if (controller_) controller_->Help();
}
bool HeadlessDialog::AskHelp(ControlId id) {
    if (!Usable(id)) return false;
    if (controller_) controller_->ContextHelp(id);
    return true;
}
void HeadlessDialog::Activate() {
    if (controller_) controller_->Activate();
}
void HeadlessDialog::FireTimer(std::uint32_t timerId) {
    // Time does not pass by itself here: StartTimer only notes the timer, and it fires when this
    // is called. It stays registered, so it can fire repeatedly.
    if (controller_ && timers_.contains(timerId)) controller_->Timer(timerId);
}

// Hands over at most one message per call, so a caller that wants the queue empty repeats it until
// it returns false. A message taken while no controller is open is dropped, and the result is
// still true.
bool HeadlessDialog::DeliverPosted(std::chrono::milliseconds wait) {
    std::optional<port::PostedMessage> m = posted_.Take(wait);
    if (!m) return false;
    if (controller_) controller_->Posted(m->message, m->wParam, m->data);
    return true;
}

port::Dib HeadlessDialog::Paint(ControlId id, std::vector<port::DrawnText>* texts) {
    return Paint(id, port::DialogController::DrawState{}, texts);
}

port::Dib HeadlessDialog::Paint(ControlId id, const port::DialogController::DrawState& state,
                                std::vector<port::DrawnText>* texts) {
    // Uses Find rather than Usable, so disabled and hidden controls can be painted too. An unknown
    // id gives an empty picture and leaves texts untouched.
    const ControlState* c = Find(id);
    if (!c) return {};
    port::Dib dib = port::MakeDib(c->rect.width(), c->rect.height());
    // A control starts out in the dialog's face colour.
    port::DibCanvas canvas(dib);
    canvas.FillRect({0, 0, dib.width, dib.height}, {240, 240, 240});
    if (controller_) controller_->DrawItem(id, canvas, state);
    if (texts) *texts = canvas.texts();
    return dib;
}

bool HeadlessDialog::PaintPng(ControlId id, const std::string& path) {
    const port::Dib dib = Paint(id);
    // Catches the empty picture Paint returns for an unknown id, so no file is written for it.
    if (dib.width <= 0) return false;
    port::Image image;
    image.width = static_cast<std::uint32_t>(dib.width);
    image.height = static_cast<std::uint32_t>(dib.height);
    image.channels = 3;
    image.pixels.reserve(image.width * image.height * 3);
    for (std::int32_t y = 0; y < dib.height; ++y) {
        for (std::int32_t x = 0; x < dib.width; ++x) {
            const port::Colour p = dib.Pixel(x, y);
            // Copies pixel by pixel through Pixel, giving the encoder tightly packed red, green,
            // blue bytes whatever the bitmap's own layout: a 40 by 20 control makes 2400 bytes.
            image.pixels.insert(image.pixels.end(), {p.red, p.green, p.blue});
        }
    }
    std::string error;
    return port::EncodePng(path, image, error);
}

// The window's id stands for the title. For a control, the text is stored without the filter, the
// length limit or an EditChanged, which apply to Type, and the selection goes back to the start.
void HeadlessDialog::SetText(ControlId id, std::u16string_view text) {
    if (id == port::kWindow) {
        title_ = text;
        return;
    }
    if (auto* c = Find(id)) {
        c->text = text;
        c->selectionStart = c->selectionEnd = 0;
    }
}
std::u16string HeadlessDialog::Text(ControlId id) const {
    if (id == port::kWindow) return title_;
    const auto* c = State(id);
    return c ? c->text : std::u16string();
}
void HeadlessDialog::SetChecked(ControlId id, bool checked) {
    if (auto* c = Find(id)) c->checked = checked;
}
bool HeadlessDialog::IsChecked(ControlId id) const {
    const auto* c = State(id);
    return c && c->checked;
}
void HeadlessDialog::Enable(ControlId id, bool enabled) {
    if (auto* c = Find(id)) c->enabled = enabled;
}
bool HeadlessDialog::IsEnabled(ControlId id) const {
    const auto* c = State(id);
    return c && c->enabled;
}
void HeadlessDialog::Show(ControlId id, bool shown) {
    if (id == port::kWindow) {
        windowShown_ = shown;
        // Showing the window also ends its minimised state; hiding it leaves that state alone.
        if (shown) minimised_ = false;
    }
    if (auto* c = Find(id)) c->shown = shown;
}
bool HeadlessDialog::IsShown(ControlId id) const {
    if (id == port::kWindow) return windowShown_;
    const auto* c = State(id);
    return c && c->shown;
}
void HeadlessDialog::SetTextLimit(ControlId id, std::int32_t characters) {
    // A negative limit becomes 0, which Type reads as no limit. Text already in the field is not
    // cut.
    if (auto* c = Find(id)) c->textLimit = std::max(characters, 0);
}
void HeadlessDialog::SetFocus(ControlId id) {
    auto* c = Find(id);
    if (!c) return;
    // As the Tab key does: an edit's whole text selected.
    if (c->kind == ControlKind::Edit) {
        c->selectionStart = 0;
        c->selectionEnd = Length(c->text);
    }
    MoveFocus(id);
}
void HeadlessDialog::SelectText(ControlId id, std::int32_t first, std::int32_t last) {
    auto* c = Find(id);
    if (!c) return;
    const std::int32_t length = Length(c->text);
    c->selectionStart = std::clamp(first, 0, length);
    // A negative last means up to the end. The start is the lower bound, so the selection cannot
    // be reversed: in a text of 6, (2, -1) selects 2 to 6, and (4, 1) becomes an empty selection
    // at 4.
    c->selectionEnd = last < 0 ? length : std::clamp(last, c->selectionStart, length);
}
void HeadlessDialog::SetReadOnly(ControlId id, bool readOnly) {
    if (auto* c = Find(id)) c->readOnly = readOnly;
}
void HeadlessDialog::ClearItems(ControlId id) {
    if (auto* c = Find(id)) {
        c->items.clear();
        c->itemIcons.clear();
        c->selected = -1;
    }
}
std::int32_t HeadlessDialog::AddItem(ControlId id, std::u16string_view text) {
    auto* c = Find(id);
    if (!c) return -1;
    c->items.emplace_back(text);
    // Each item gets an empty icon slot, because items and itemIcons share their indexes and
    // SetItemIcon fills only slots that exist.
    c->itemIcons.push_back(nullptr);
    return static_cast<std::int32_t>(c->items.size() - 1);
}
void HeadlessDialog::SetItemIcon(ControlId id, std::int32_t index, port::IconHandle icon) {
    auto* c = Find(id);
    if (c && index >= 0 && static_cast<std::size_t>(index) < c->itemIcons.size()) {
        c->itemIcons[static_cast<std::size_t>(index)] = icon;
    }
}
void HeadlessDialog::SelectItem(ControlId id, std::int32_t index) {
    // A list view selects a row, a combo or list box an item.
    if (auto* c = Find(id)) {
        // An index out of range, such as -1, clears the selection instead of failing. The larger
        // count serves both kinds of control, since lists use rows and combos use items.
        c->selected =
            index >= 0 && static_cast<std::size_t>(index) < std::max(c->items.size(), c->rows.size()) ? index : -1;
    }
}
std::int32_t HeadlessDialog::SelectedItem(ControlId id) const {
    const auto* c = State(id);
    return c ? c->selected : -1;
}
void HeadlessDialog::SetColumns(ControlId id, const std::vector<port::ListColumn>& columns) {
    if (auto* c = Find(id)) c->columns = columns;
}
std::int32_t HeadlessDialog::AddRow(ControlId id, const std::vector<std::u16string>& cells) {
    auto* c = Find(id);
    if (!c) return -1;
    c->rows.push_back(cells);
    // rows, rowChecked and rowImage grow together and ClearRows empties them together, so one row
    // number is valid in all three. A new row starts unchecked, with image -1.
    c->rowChecked.push_back(false);
    c->rowImage.push_back(-1);
    return static_cast<std::int32_t>(c->rows.size() - 1);
}
void HeadlessDialog::ClearRows(ControlId id) {
    if (auto* c = Find(id)) {
        c->rows.clear();
        c->rowChecked.clear();
        c->rowImage.clear();
    }
}
void HeadlessDialog::SetRowImages(ControlId id, std::span<const port::IconHandle> icons) {
    auto* c = Find(id);
    if (!c) return;
    c->rowImages.clear();
    // Keeps only the size of each icon, not its handle, at the index that SetRowImage refers to.
    for (port::IconHandle icon : icons) c->rowImages.push_back(port::IconSize(icon));
}
void HeadlessDialog::SetRowImage(ControlId id, std::int32_t row, std::int32_t image) {
    auto* c = Find(id);
    if (!c || row < 0 || static_cast<std::size_t>(row) >= c->rows.size()) return;
    c->rowImage[static_cast<std::size_t>(row)] = image;
}
void HeadlessDialog::SetColumnWidth(ControlId id, std::int32_t column, std::int32_t width) {
    auto* c = Find(id);
    if (c && column >= 0 && static_cast<std::size_t>(column) < c->columns.size()) {
        c->columns[static_cast<std::size_t>(column)].width = width;
    }
}
std::int32_t HeadlessDialog::TextWidth(ControlId, std::u16string_view text) const {
    constexpr std::int32_t kAverageCharacter = 6;
    const port::Resolution dpi = port::ScreenResolution().value_or(port::Resolution{});
    // An estimate, not a measurement: 6 pixels a character at 96 dpi, scaled to the screen. Ten
    // characters give 60 at 96 dpi and 90 at 144. Multiplying before dividing keeps the fraction
    // until the end.
    return static_cast<std::int32_t>(text.size()) * kAverageCharacter * dpi.x / 96;
}
void HeadlessDialog::SetRowChecked(ControlId id, std::int32_t row, bool checked) {
    auto* c = Find(id);
    if (c && row >= 0 && static_cast<std::size_t>(row) < c->rowChecked.size()) c->rowChecked[row] = checked;
}
bool HeadlessDialog::IsRowChecked(ControlId id, std::int32_t row) const {
    const auto* c = State(id);
    return c && row >= 0 && static_cast<std::size_t>(row) < c->rowChecked.size() && c->rowChecked[row];
}
void HeadlessDialog::SetRange(ControlId id, std::int32_t low, std::int32_t high) {
    if (auto* c = Find(id)) {
        c->low = low;
        c->high = high;
    }
}
void HeadlessDialog::SetPosition(ControlId id, std::int32_t position) {
    if (auto* c = Find(id)) c->position = position;
}
std::int32_t HeadlessDialog::Position(ControlId id) const {
    const auto* c = State(id);
    return c ? c->position : 0;
}
void HeadlessDialog::SetTrackSelection(ControlId id, std::int32_t first, std::int32_t last) {
    if (auto* c = Find(id)) {
        c->trackSelected = true;
        // The ends may come in either order, as when a selection is dragged backwards: (70, 30) is
        // stored as 30 to 70.
        c->trackFirst = std::min(first, last);
        c->trackLast = std::max(first, last);
    }
}
void HeadlessDialog::ClearTrackSelection(ControlId id) {
    if (auto* c = Find(id)) c->trackSelected = false;
}
port::IconHandle HeadlessDialog::SetIcon(ControlId id, port::IconHandle icon) {
    auto* c = Find(id);
    if (!c) return nullptr;
    // After the swap, icon holds the previous handle, which goes back to the caller. For an
    // unknown id the new icon is not kept and the result is null.
    std::swap(c->icon, icon);
    return icon;
}
void HeadlessDialog::AddTooltip(ControlId id, std::u16string_view text) {
    if (auto* c = Find(id)) c->tooltip = text;
}
void HeadlessDialog::SetTooltipLook(std::int32_t maxWidth, port::Colour text, port::Colour background) {
    tipWidth_ = maxWidth;
    tipText_ = text;
    tipBackground_ = background;
}
void HeadlessDialog::SetEditFilter(ControlId id, port::EditFilter filter) {
    if (auto* c = Find(id)) c->filter = filter;
}
port::Rect HeadlessDialog::ClientRect(ControlId id) const {
    if (id == port::kWindow) {
        // window_ holds the outer size, so the frame is taken off again here; WindowSizeFor does
        // the reverse. A control's client area is its own size moved to 0, 0, without its place in
        // the dialog.
        const port::Size frame = framed_ ? kFrame : port::Size{};
        return {0, 0, window_.width - frame.width, window_.height - frame.height};
    }
    const auto* c = State(id);
    return c ? port::Rect{0, 0, c->rect.width(), c->rect.height()} : port::Rect{};
}
port::Size HeadlessDialog::WindowSizeFor(port::Size client) const {
    if (!framed_) return client;
    return {client.width + kFrame.width, client.height + kFrame.height};
}
bool HeadlessDialog::ResizeWindow(port::Size size) {
    // Takes the outer size, frame included, and does not notify the controller. Use WindowSizeFor
    // first when starting from a client size.
    window_ = size;
    return true;
}
void HeadlessDialog::SendSystemEvent(port::SystemEvent event) {
    if (controller_) controller_->System(event);
}
port::Rect HeadlessDialog::WindowRect() const {
    return {origin_.x, origin_.y, origin_.x + window_.width, origin_.y + window_.height};
}
bool HeadlessDialog::PlaceWindow(const port::Rect& rect) {
    origin_ = {rect.left, rect.top};
    window_ = {rect.width(), rect.height()};
    return true;
}
bool HeadlessDialog::MoveControl(ControlId id, const port::Rect& rect) {
    auto* c = Find(id);
    if (!c) return false;
    c->rect = rect;
    return true;
}
port::Rect HeadlessDialog::ControlRect(ControlId id) const {
    const auto* c = State(id);
    return c ? c->rect : port::Rect{};
}
void HeadlessDialog::Redraw(ControlId id) {
    // Nothing is painted here; the request is only counted, and drawing happens when Paint is
    // called.
    if (auto* c = Find(id)) ++c->redraws;
}
bool HeadlessDialog::StartTimer(std::uint32_t timerId, std::uint32_t milliseconds) {
    // Starting a timer that already exists replaces its interval rather than adding a second one.
    timers_[timerId] = milliseconds;
    return true;
}

} // namespace ktr::headless
