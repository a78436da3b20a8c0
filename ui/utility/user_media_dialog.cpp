/*
 * Runs the modal dialog that lists the printer's media and lets user media be added, changed or
 * deleted. Constant tables give the controls, their places and their help texts; the controller
 * fills the controls in Initialise and then reacts to notifications. Selecting a record, choosing
 * a kind, typing, spinning and scrolling all end in levels_, the duties that Register hands to the
 * store. The printer's data changes only after a question is answered with yes, and the list is
 * then loaded again, so rows, media_ and selected_ stay in step.
 */
#include "ui/utility/user_media_dialog.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog_controller.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text.h"
#include "ui/core/administered_printer.h"
#include "ui/core/numeric_edit.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/dialog_layout.h"
#include "ui/utility/user_media.h"

namespace ktr {

namespace {

namespace id = media_dialog;
using namespace user_media;
using port::ControlKind;

constexpr std::uint32_t kTitle = 4813, kColumnTitle = 4815;
constexpr char16_t kHelpTopic[] = u"::/HUS_CPTD_INFO.html";
// Captions and group boxes that no handler refers to; only the layout and the help texts need
// these numbers.
constexpr port::ControlId kListCaption = 1701, kNameCaption = 1703, kGroup1 = 1707, kGroup2 = 1724;

// Two groups of four rows: caption, edit, up-down and scroll bar.
constexpr std::int32_t kGroupLeft = 248, kGroupWidth = 300, kRowHeight = 26;
// Each group box is 122 high, so the first ends at 234 and leaves a gap of 6 before the second.
constexpr std::int32_t kGroupTops[] = {112, 240};
// Indexed by the duty's place within its group, not by the row on screen.
constexpr const char16_t* kRowCaptions[] = {u"Black", u"Cyan", u"Magenta", u"Yellow"};
// The rows are shown cyan, magenta, yellow, black; the duties are black first.
constexpr std::size_t kShownOrder[] = {1, 2, 3, 0};

// The size is 12 single controls (8 before the rows, 4 buttons) plus 4 for each of the 8 duties.
// Raise it with each control added: since this runs at compile time, writing past the end stops
// the build, while too large a size leaves blank entries.
constexpr auto MakeControls() {
    std::array<port::ControlTemplate, 12 + 4 * user_media::kDuties> c{};
    std::size_t n = 0;
    c[n++] = {kListCaption, ControlKind::Text, 10, 10, 226, 16, u"Media types:"};
    c[n++] = {id::kList, ControlKind::ListView, 10, 28, 226, 338, u""};
    c[n++] = {kNameCaption, ControlKind::Text, kGroupLeft, 10, 300, 16, u"Name:"};
    c[n++] = {id::kName, ControlKind::Edit, kGroupLeft, 28, 300, 22, u""};
    c[n++] = {id::kKindCaption, ControlKind::Text, kGroupLeft, 58, 300, 16, u"Base media:"};
    c[n++] = {id::kKind, ControlKind::Combo, kGroupLeft, 76, 300, 24, u""};
    c[n++] = {kGroup1, ControlKind::Group, kGroupLeft, kGroupTops[0], kGroupWidth, 122, u"Ink duty 1 (%)"};
    c[n++] = {kGroup2, ControlKind::Group, kGroupLeft, kGroupTops[1], kGroupWidth, 122, u"Ink duty 2 (%)"};
    for (std::size_t g = 0; g < 2; ++g) {
        for (std::size_t shown = 0; shown < 4; ++shown) {
            // Turns a place on screen into a duty index: the first row of the second group is 4 +
            // 1 = 5, its cyan, at top 240 + 20 = 260. Black, duty 0, comes last in the first
            // group, at 112 + 20 + 78 = 210.
            const std::size_t duty = 4 * g + kShownOrder[shown];
            const auto& row = id::kLevels[duty];
            const std::int32_t top = kGroupTops[g] + 20 + kRowHeight * static_cast<std::int32_t>(shown);
            c[n++] = {
                row.caption, ControlKind::Text, kGroupLeft + 10, top + 3, 64, 16, kRowCaptions[kShownOrder[shown]]};
            c[n++] = {row.edit, ControlKind::Edit, kGroupLeft + 76, top, 40, 22, u""};
            c[n++] = {row.upDown, ControlKind::UpDown, kGroupLeft + 116, top, 16, 22, u""};
            c[n++] = {row.bar, ControlKind::ScrollBar, kGroupLeft + 140, top + 2, 150, 18, u""};
        }
    }
    c[n++] = {id::kRegister, ControlKind::Button, 202, 380, 80, 24, u"Register"};
    c[n++] = {id::kDelete, ControlKind::Button, 288, 380, 80, 24, u"Delete"};
    c[n++] = {id::kClose, ControlKind::Button, 374, 380, 80, 24, u"Close"};
    c[n++] = {id::kHelp, ControlKind::Button, 460, 380, 80, 24, u"Help"};
    return c;
}
constexpr auto kControls = MakeControls();
// The template points into kControls, which therefore has to be a lasting object and not a
// temporary. The size 558 by 414 is repeated in kLayout; change both together.
constexpr port::DialogTemplate kTemplate{id::kTemplate, 558, 414, kControls.data(), kControls.size()};
constexpr auto kPlacements = PlacementsOf(kControls);
constexpr DialogLayout kLayout{558, 414, kPlacements.data(), RowsInUse(kPlacements)};

// Holds 10 single entries plus 4 for each duty; a caption shares the text of the control it names,
// and all level controls share one. The group boxes have no entry.
constexpr auto MakeHelpTexts() {
    std::array<ControlText, 10 + 4 * user_media::kDuties> t{};
    std::size_t n = 0;
    t[n++] = {id::kList, 5493};
    t[n++] = {kListCaption, 5493};
    t[n++] = {id::kName, 5494};
    t[n++] = {kNameCaption, 5494};
    t[n++] = {id::kKind, 5495};
    t[n++] = {id::kKindCaption, 5495};
    for (const auto& row : id::kLevels) {
        for (port::ControlId control : {row.caption, row.edit, row.upDown, row.bar}) t[n++] = {control, 5496};
    }
    t[n++] = {id::kRegister, 5497};
    t[n++] = {id::kDelete, 5498};
    t[n++] = {id::kClose, 5480};
    t[n++] = {id::kHelp, 5475};
    return t;
}
constexpr auto kHelpTexts = MakeHelpTexts();

std::u16string Number(std::uint32_t n) { return FromUtf8(std::to_string(n)); }

// The combo is filled from kKindTexts, which runs parallel to kKinds, so a place in kKinds is also
// the combo's item: 258 gives 3. An unknown kind falls back to the first item.
std::int32_t KindIndex(std::uint32_t kind) {
    const auto* it = std::find(std::begin(kKinds), std::end(kKinds), kind);
    return it == std::end(kKinds) ? 0 : static_cast<std::int32_t>(it - std::begin(kKinds));
}

constexpr std::int32_t kLevelChars = 3; // a level's edit takes "100"

// A name as typed: blanks, ideographic spaces and tabs do not belong in it.
std::u16string CleanName(std::u16string text) {
    // Blanks inside the name go too: "My Film" becomes "MyFilm".
    std::erase_if(text, [](char16_t ch) { return ch == u' ' || ch == u'\u3000' || ch == u'\t'; });
    return text;
}

// Row i of the list shows media_[i], and selected_ indexes both, so the rows and media_ must be
// refilled together, as Reload does.
class UserMediaDialog : public port::DialogController {
public:
    explicit UserMediaDialog(PropertySheetContext& ctx)
        : ctx_(ctx),
          admin_(ctx.printerName),
          store_(admin_.settings(), ctx.printer),
          currentMedia_(ctx.working.mediaNumber),
          quality_(ctx.working.dmPrintQuality) {}

    // The column and the combo's items have to exist before Reload, which adds rows and selects a
    // kind.
    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), &dialog, &kLayout, &status);
        dialog.SetText(port::kWindow, LoadText(ctx_.model, kTitle));
        dialog.SetColumns(id::kList, {{LoadText(ctx_.model, kColumnTitle), dialog.ClientRect(id::kList).width()}});
        for (std::uint32_t text : kKindTexts) dialog.AddItem(id::kKind, LoadText(ctx_.model, text));
        dialog.SetTextLimit(id::kName, static_cast<std::int32_t>(kNameChars));
        for (const auto& row : id::kLevels) {
            dialog.SetEditFilter(row.edit, port::EditFilter::Digits);
            dialog.SetTextLimit(row.edit, kLevelChars);
            dialog.SetRange(row.upDown, 0, static_cast<std::int32_t>(kDutyMax));
            dialog.SetRange(row.bar, 0, static_cast<std::int32_t>(kDutyMax));
        }
        // When the list cannot be loaded the dialog still opens, with only Close and Help left to
        // use.
        if (!Reload()) Disable();
    }

    void ContextHelp(port::ControlId control) override {
        if (dialog_) ShowControlHelp(*dialog_, control, kHelpTexts);
    }
    void ContextMenu(port::ControlId control, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, control, at, kHelpTexts);
    }

    void Command(port::ControlId control, port::Notification what) override {
        if (control == id::kList && what == port::Notification::SelectionChanged) {
            Select(dialog_->SelectedItem(id::kList));
            return;
        }
        if (control == id::kKind && what == port::Notification::SelectionChanged) {
            // Choosing a kind replaces all eight levels with that kind's defaults, including
            // levels typed before.
            PutLevels(DefaultDuties(ChosenKind(), quality_));
            return;
        }
        if (control == id::kName && what == port::Notification::EditChanged) {
            const std::u16string typed = dialog_->Text(id::kName);
            // Cleaned first and cut afterwards, so that removed blanks do not use up the 31
            // characters.
            const std::u16string clean = CleanName(typed).substr(0, kNameChars);
            // Replaced only when something changed. Clean text cleans to itself, so another
            // EditChanged caused by the replacement would end here.
            if (clean != typed) ReplaceTyped(*dialog_, id::kName, clean);
            return;
        }
        if (const auto duty = LevelOf(control, &id::LevelRow::edit)) {
            if (what == port::Notification::EditChanged) TypedLevel(*duty);
            // The text is put in order only when the focus leaves, so an edit may be empty or have
            // leading zeros while the person is still typing.
            if (what == port::Notification::FocusLost) {
                dialog_->SetText(control, IntegerOnLeave(dialog_->Text(control)));
            }
            return;
        }
        // Notifications other than clicks must be handled above this line; the switch below sees
        // button clicks only.
        if (what != port::Notification::Clicked) return;
        switch (control) {
        case id::kRegister: Register(); break;
        case id::kDelete: Delete(); break;
        case id::kClose:
        case port::kCommandCancel:
            // The question comes only when something would be lost; any answer but yes keeps the
            // dialog open. Cancelling takes the same path as the Close button.
            if (!HasChanges() || ShowDriverMessage(dialog_, kMessageUnsaved) == port::kChoseYes) {
                port::EndModalDialog(*dialog_, port::kCommandCancel);
            }
            break;
        case id::kHelp: OpenHelpTopic(dialog_, kHelpTopic); break;
        default: break;
        }
    }

    void Spin(port::ControlId control, std::int32_t) override {
        // The step is ignored: the up-down already holds its new position, within the range set in
        // Initialise.
        if (const auto duty = LevelOf(control, &id::LevelRow::upDown)) PutLevel(*duty, dialog_->Position(control));
    }

    void Scroll(port::ControlId control, std::int32_t position) override {
        if (const auto duty = LevelOf(control, &id::LevelRow::bar)) PutLevel(*duty, position);
    }

private:
    // `member` picks which control of a row to compare, so one search serves edits, up-downs and
    // bars. The result is the duty index, black first, whatever the order on screen; no value
    // means the control is not of that sort.
    static std::optional<std::size_t> LevelOf(port::ControlId control, port::ControlId id::LevelRow::*member) {
        for (std::size_t i = 0; i < kDuties; ++i) {
            if (id::kLevels[i].*member == control) return i;
        }
        return std::nullopt;
    }

    std::uint32_t ChosenKind() const {
        const std::int32_t index = dialog_->SelectedItem(id::kKind);
        // The clamp keeps the array access valid: a negative index, as for no selection, gives the
        // first kind.
        return kKinds[std::clamp(index, 0, static_cast<std::int32_t>(std::size(kKinds)) - 1)];
    }

    // Loads the list and selects the device mode's media; false when the
    // list cannot be had.
    bool Reload() {
        auto media = store_.Load();
        if (!media) {
            ShowDriverMessage(dialog_, kMessageUnreadable);
            return false;
        }
        // Reached only after a successful load, so a failure leaves the earlier media_ and rows in
        // place.
        media_ = std::move(*media);
        dialog_->ClearRows(id::kList);
        std::int32_t selected = -1;
        for (std::size_t i = 0; i < media_.size(); ++i) {
            dialog_->AddRow(id::kList, {std::u16string(FieldText(media_[i].mediaName))});
            // The first record with the number wins; without one, selected stays -1 and Select
            // clears the fields.
            if (media_[i].mediaNumber == currentMedia_ && selected < 0) selected = static_cast<std::int32_t>(i);
        }
        dialog_->SelectItem(id::kList, selected);
        // This also runs after a registration or deletion, so the selection returns to the device
        // mode's media and entered values are replaced.
        Select(selected);
        return true;
    }

    void Disable() {
        // Goes through the template's own table, so a control added there is disabled as well
        // without a change here.
        for (const auto& c : kControls) {
            if (c.id != id::kClose && c.id != id::kHelp) dialog_->Enable(c.id, false);
        }
    }

    // The pointer leads into media_ and must not be used after Reload, which replaces that list.
    const MediaRecord* Selected() const {
        return selected_ >= 0 && static_cast<std::size_t>(selected_) < media_.size() ? &media_[selected_] : nullptr;
    }

    void Select(std::int32_t index) {
        selected_ = index;
        const MediaRecord* record = Selected();
        const bool user = record && IsUserMedia(record->mediaNumber);
        // A preset's name is not shown: the empty field invites a new name, and registering under
        // the preset's own name would be refused.
        dialog_->SetText(id::kName, user ? FieldText(record->mediaName) : std::u16string());
        dialog_->SelectItem(id::kKind, record ? KindIndex(record->mediaClass) : 0);
        // The kind can be changed only for a user record. With a preset selected it stays at the
        // preset's kind, which a medium registered from there takes over.
        dialog_->Enable(id::kKind, user);
        dialog_->Enable(id::kKindCaption, user);
        // Delete() does not test for presets itself; this disabled button is what keeps them out.
        dialog_->Enable(id::kDelete, user);
        // Must follow the selection of the kind above, because ChosenKind reads the combo.
        PutLevels(user ? ViewOf(*record).duties : DefaultDuties(ChosenKind(), quality_));
    }

    void PutLevels(const InkDuties& duties) {
        for (std::size_t i = 0; i < kDuties; ++i) PutLevel(i, static_cast<std::int32_t>(duties[i]));
    }

    // Brings edit, up-down and bar to one value. levels_ is set first, and if SetText raises
    // EditChanged, TypedLevel reads the same number back, so the value holds.
    void PutLevel(std::size_t duty, std::int32_t value) {
        value = std::clamp(value, 0, static_cast<std::int32_t>(kDutyMax));
        levels_[duty] = static_cast<std::uint32_t>(value);
        const auto& row = id::kLevels[duty];
        dialog_->SetText(row.edit, Number(levels_[duty]));
        dialog_->SetPosition(row.upDown, value);
        dialog_->SetPosition(row.bar, value);
    }

    // A typed level above 100 becomes 100; the bar follows.
    void TypedLevel(std::size_t duty) {
        const auto& row = id::kLevels[duty];
        const std::u16string text = dialog_->Text(row.edit);
        const std::uint32_t value = DutyFromText(text);
        levels_[duty] = value;
        // Only a text that was capped is rewritten: "250" becomes "100", while "07" counts as 7
        // and an empty edit as 0 with their texts left alone, so typing is not disturbed.
        if (value == kDutyMax && text != Number(kDutyMax)) ReplaceTyped(*dialog_, row.edit, Number(value));
        dialog_->SetPosition(row.upDown, static_cast<std::int32_t>(value));
        dialog_->SetPosition(row.bar, static_cast<std::int32_t>(value));
    }

    void Register() {
        const std::u16string name = dialog_->Text(id::kName);
        // This plan, made from the list on display, serves only to choose the question or the
        // refusal; the store plans again on the stored list before it writes.
        const RegisterPlan plan = PlanRegister(media_, name);
        if (plan.step == RegisterStep::Refused) {
            ShowDriverMessage(dialog_, plan.message, name);
            return;
        }
        if (ShowDriverMessage(dialog_, plan.message, name) != port::kChoseYes) return;
        // On failure the entries stay in the controls, so the person can try again.
        if (!store_.Register(name, ChosenKind(), levels_)) {
            ShowDriverMessage(dialog_, kMessageWriteFailed);
            return;
        }
        if (!Reload()) Disable();
    }

    void Delete() {
        const MediaRecord* record = Selected();
        if (!record) {
            ShowDriverMessage(dialog_, kMessageNoSelection);
            return;
        }
        // The sheet's working device mode still names this medium, so it must not vanish from the
        // table while in use.
        if (record->mediaNumber == currentMedia_) {
            ShowDriverMessage(dialog_, kMessageCurrentMedia);
            return;
        }
        const std::u16string name(FieldText(record->mediaName));
        // Favourites in use call for a different question, since deleting also changes them.
        // Favourites that cannot be read count as none.
        const bool used = store_.FavouritesUsing(record->mediaNumber) > 0;
        if (ShowDriverMessage(dialog_, used ? kMessageDeleteUsed : kMessageDelete, name) != port::kChoseYes) return;
        if (!store_.Remove(media_, static_cast<std::size_t>(selected_), ctx_.model)) {
            ShowDriverMessage(dialog_, kMessageDeleteFailed);
            return;
        }
        if (!Reload()) Disable();
    }

    bool DiffersFrom(const MediaRecord& record) const {
        return ChosenKind() != record.mediaClass || levels_ != ViewOf(record).duties;
    }

    // Whether closing would lose what the person entered.
    bool HasChanges() const {
        // A successful load never gives an empty list, so empty means that the first load failed
        // and nothing could have been registered.
        if (media_.empty()) return false;
        const std::u16string name = dialog_->Text(id::kName);
        const MediaRecord* record = Selected();
        if (!name.empty()) {
            // With a preset selected the field started out empty, so a name typed there normally
            // differs from the preset's and counts as a change.
            if (record) return name != FieldText(record->mediaName) || DiffersFrom(*record);
            // Without a selection, a typed name is compared with the user record it would
            // overwrite; a name that matches none is a new medium not yet registered.
            for (const auto& m : media_) {
                if (IsUserMedia(m.mediaNumber) && FieldText(m.mediaName) == name) return DiffersFrom(m);
            }
            return true;
        }
        // Select showed this record's name, so an empty field means the person cleared it.
        if (record && IsUserMedia(record->mediaNumber)) return true;
        // For a preset or no selection the levels began as the kind's defaults, so any difference
        // was entered by hand.
        return levels_ != DefaultDuties(ChosenKind(), quality_);
    }

    PropertySheetContext& ctx_;
    // Must stay declared before store_, which is built from its settings: members are initialised
    // in this order.
    AdministeredPrinter admin_;
    UserMediaStore store_;
    // Taken from the working device mode when the dialog opens, like quality_, and not changed
    // afterwards.
    std::uint32_t currentMedia_;
    std::int16_t quality_;
    port::Dialog* dialog_ = nullptr;
    std::vector<MediaRecord> media_;
    std::int32_t selected_ = -1;
    // In the order of the records, black first, not in that of the rows on screen.
    InkDuties levels_{};
};

} // namespace

std::int32_t RunUserMediaDialog(port::Dialog* owner, PropertySheetContext& ctx) {
    // The controller can live on the stack because the modal call returns only once the dialog has
    // ended.
    UserMediaDialog controller(ctx);
    return port::RunModalDialog(owner, kTemplate, controller);
}

} // namespace ktr
