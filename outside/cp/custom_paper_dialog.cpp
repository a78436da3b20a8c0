/*
 * The dialog edits a working copy of one paper and hands it to the driver's callbacks to store or
 * delete; the paper array itself is only read here. Choosing a list entry loads the copy, the
 * fields show it in the current unit, and Register or OK reads the fields back and calls
 * checkAndStore. After a successful store or delete the list is rebuilt from the shared
 * DialogState. Records hold tenths of a millimetre, while typed values are hundredths of the unit
 * shown. Initialise must run before any command, since it sets the dialog pointer and the kind
 * list.
 */
#include "outside/cp/custom_paper_dialog.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/modal_dialog.h"
#include "platform/text.h"

namespace ktr::ccpd {

namespace {

constexpr std::int32_t kNewPaper = -1;
constexpr std::int32_t kMaxHundredths = 9999999;
// One inch is 25.4 mm, hence 254 tenths of a millimetre.
constexpr std::int64_t kTenthsPerInch = 254;

struct KindName {
    std::uint32_t kind;
    const char16_t* name;
};
constexpr KindName kKindNames[] = {
    {0, u"Die-cut labels (gap)"},
    {1, u"Continuous with black marks"},
    {2, u"Continuous"},
    {3, u"Die-cut labels with black marks"},
    {7, u"Continuous tags"},
    {8, u"Labels on liner"},
    {9, u"Tags with black marks"},
    {16, u"Clear die-cut labels"},
    {17, u"Clear continuous with black marks"},
    {18, u"Perforated"},
    {19, u"Clear labels with black marks"},
};

std::u16string KindText(std::uint32_t kind) {
    for (const auto& k : kKindNames) {
        if (k.kind == kind) return k.name;
    }
    // A kind missing from the table still gets an entry, such as "Kind 5".
    return u"Kind " + FromUtf8(std::to_string(kind));
}

// Converts tenths of a millimetre to hundredths of the shown unit. 1000 tenths (100 mm) give 10000
// in millimetres, and (100000 + 127) / 254 = 394 in inches, shown as 3.94. The cap keeps the
// result within kMaxHundredths.
std::int32_t HundredthsOf(std::uint32_t tenths, bool inch) {
    const std::int64_t v = std::min<std::uint32_t>(tenths, kMaxHundredths / 10);
    return static_cast<std::int32_t>(inch ? (v * 100 + kTenthsPerInch / 2) / kTenthsPerInch : v * 10);
}

// The way back, rounded to the nearest tenth, with negative input taken as 0. 394 hundredths of an
// inch give (100076 + 50) / 100 = 1001 tenths, so a trip through inches need not return the number
// it began with.
std::uint32_t TenthsOf(std::int32_t hundredths, bool inch) {
    const std::int64_t v = std::max(hundredths, 0);
    return static_cast<std::uint32_t>(inch ? (v * kTenthsPerInch + 50) / 100 : (v + 5) / 10);
}

// The order here must match the control ids from kWidth to kRightGap and the PaperRecord overload
// below, because one index addresses all three. `i` must be below kFieldCount.
std::int32_t* FieldOf(TypedPaperValues& typed, std::size_t i) {
    std::int32_t* fields[] = {&typed.width, &typed.length, &typed.top,     &typed.bottom,  &typed.left,
                              &typed.right, &typed.gap,    &typed.leftGap, &typed.rightGap};
    return fields[i];
}

std::uint32_t* FieldOf(PaperRecord& p, std::size_t i) {
    std::uint32_t* fields[] = {&p.paperWidth,  &p.paperLength, &p.topMargin, &p.bottomMargin, &p.leftMargin,
                               &p.rightMargin, &p.labelGap,    &p.leftLiner, &p.rightLiner};
    return fields[i];
}

port::ControlId FieldControl(std::size_t i) { return kFirstField + static_cast<port::ControlId>(i); }

class CustomPaperDialog : public port::DialogController {
public:
    CustomPaperDialog(Session& session, DialogState& state) : session_(session), state_(state) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        // While busy_ is set, Command ignores whatever notifications the dialog's own updates
        // raise, so filling the controls is not mistaken for input.
        busy_ = true;
        inch_ = state_.unitsInch != 0;
        for (std::uint32_t kind = 0; kind < 32; ++kind) {
            if ((session_.classes & (1u << kind)) == 0) continue;
            // kinds_ grows in step with the list items, so an item's position is its index in
            // kinds_.
            kinds_.push_back(kind);
            dialog_->AddItem(kKind, KindText(kind));
        }
        for (std::size_t i = 0; i < kFieldCount; ++i)
            dialog_->SetEditFilter(FieldControl(i), port::EditFilter::Decimal);
        dialog_->SetChecked(kMillimetres, !inch_);
        dialog_->SetChecked(kInches, inch_);
        FillList(FieldText(state_.current.paperName), state_.currentPaper);
        busy_ = false;
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (busy_) return;
        if (what == port::Notification::SelectionChanged) {
            if (id == kPaperList) LoadEntry(dialog_->SelectedItem(kPaperList));
            if (id == kKind) ShowFieldsOffered();
            return;
        }
        if (what == port::Notification::EditChanged) {
            if (id == kName) Limit(kName, kNameChars);
            if (id >= kFirstField && id < kFirstField + kFieldCount) Limit(id, kFieldChars);
            return;
        }
        if (what != port::Notification::Clicked) return;
        switch (id) {
        case kMillimetres:
        case kInches: UnitsClicked(); break;
        case kRegister: Store(false); break;
        case kDelete: Delete(); break;
        case port::kCommandOk: Confirm(); break;
        case port::kCommandCancel: port::EndModalDialog(*dialog_, 0); break;
        default: break;
        }
    }

private:
    PaperRecord* Papers() { return state_.papers; }
    std::uint32_t Count() const { return state_.papers ? state_.paperCount : 0; }
    // The custom size is the last of the presets and the person's papers follow it. With
    // presetCount 3 it is record 2, and their own papers start at record 3.
    bool HasCustomEntry() const { return state_.presetCount != 0 && state_.presetCount <= Count(); }
    // This is -1 when there are no presets, the same value as kNewPaper, so callers must rule that
    // case out.
    std::int32_t CustomEntry() const { return static_cast<std::int32_t>(state_.presetCount) - 1; }

    // The list: a new paper, the custom size, then the person's papers.
    // Selects the entry named `name`, else the one numbered `number`, else
    // the custom size.
    void FillList(std::u16string_view name, std::uint32_t number) {
        busy_ = true;
        entries_.clear();
        dialog_->ClearItems(kPaperList);
        // entries_ runs parallel to the list items and maps each to its record index, or to
        // kNewPaper.
        entries_.push_back(kNewPaper);
        dialog_->AddItem(kPaperList, u"(New paper)");
        if (HasCustomEntry()) {
            entries_.push_back(CustomEntry());
            for (std::uint32_t i = state_.presetCount; i < Count(); ++i)
                entries_.push_back(static_cast<std::int32_t>(i));
        }
        std::int32_t chosen = -1, byNumber = -1;
        // Item 0 is the new paper and has no record, so matching starts at 1. Among equal names or
        // numbers the first one wins.
        for (std::size_t e = 1; e < entries_.size(); ++e) {
            const PaperRecord& p = Papers()[entries_[e]];
            dialog_->AddItem(kPaperList, FieldText(p.paperName));
            if (chosen < 0 && !name.empty() && FieldText(p.paperName) == name) chosen = static_cast<std::int32_t>(e);
            if (byNumber < 0 && p.paperNumber == number) byNumber = static_cast<std::int32_t>(e);
        }
        if (chosen < 0) chosen = byNumber;
        if (chosen < 0) chosen = entries_.size() > 1 ? 1 : 0;
        dialog_->SelectItem(kPaperList, chosen);
        busy_ = false;
        // The selection was made while busy_ was set, so the entry is loaded by a direct call.
        LoadEntry(chosen);
    }

    void LoadEntry(std::int32_t item) {
        if (item < 0 || static_cast<std::size_t>(item) >= entries_.size()) return;
        const std::int32_t entry = entries_[static_cast<std::size_t>(item)];
        busy_ = true;
        if (entry == kNewPaper) {
            // A new paper starts from the custom size's values, or from the paper given to
            // OpenCCPD when there is none. Its number and name are cleared.
            record_ = HasCustomEntry() ? Papers()[CustomEntry()] : session_.opened;
            record_.paperNumber = 0;
            record_.paperName[0] = 0;
        } else {
            record_ = Papers()[entry];
        }
        // The custom size can be changed but neither renamed nor deleted.
        const bool custom = entry != kNewPaper && entry == CustomEntry();
        dialog_->SetText(kName, FieldText(record_.paperName));
        dialog_->Enable(kName, !custom);
        dialog_->Enable(kDelete, entry != kNewPaper && !custom);
        const auto kind = std::find(kinds_.begin(), kinds_.end(), record_.paperKind);
        // A kind the session does not offer falls back to the first item.
        dialog_->SelectItem(kKind, kind == kinds_.end() ? 0 : static_cast<std::int32_t>(kind - kinds_.begin()));
        ShowRecord();
        busy_ = false;
        // This comes after the kind is selected, because it reads the kind back from the control.
        ShowFieldsOffered();
        // A newly loaded entry has not been stored in this form, so OK has to go through the
        // driver again.
        stored_.reset();
    }

    std::uint32_t ChosenKind() const {
        const std::int32_t k = dialog_->SelectedItem(kKind);
        return k < 0 || static_cast<std::size_t>(k) >= kinds_.size() ? record_.paperKind
                                                                     : kinds_[static_cast<std::size_t>(k)];
    }

    // Only the gap fields depend on the kind. Disabled fields keep their text, and ReadPaper still
    // reads them.
    void ShowFieldsOffered() {
        const std::uint32_t mask = FieldMaskOfKind(session_, ChosenKind());
        dialog_->Enable(kGap, (mask & kMaskGap) != 0);
        dialog_->Enable(kLeftGap, (mask & kMaskLeftGap) != 0);
        dialog_->Enable(kRightGap, (mask & kMaskRightGap) != 0);
    }

    void ShowRecord() {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            dialog_->SetText(FieldControl(i), LengthText(HundredthsOf(*FieldOf(record_, i), inch_)));
        }
    }

    void ShowTyped(const TypedPaperValues& typed) {
        busy_ = true;
        TypedPaperValues t = typed;
        for (std::size_t i = 0; i < kFieldCount; ++i) dialog_->SetText(FieldControl(i), LengthText(*FieldOf(t, i)));
        busy_ = false;
    }

    // The paper as the fields show it, and the values as typed.
    PaperRecord ReadPaper(TypedPaperValues& typed) {
        // Starting from the working copy carries along the members that have no field, such as the
        // paper number.
        PaperRecord p = record_;
        SetFieldText(p.paperName, dialog_->Text(kName).substr(0, kNameChars));
        p.paperKind = ChosenKind();
        p.fieldMask = FieldMaskOfKind(session_, p.paperKind);
        p.unitsInch = inch_ ? 1 : 0;
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            *FieldOf(typed, i) = ReadLength(dialog_->Text(FieldControl(i)));
            *FieldOf(p, i) = TenthsOf(*FieldOf(typed, i), inch_);
        }
        return p;
    }

    void Limit(port::ControlId id, std::size_t chars) {
        std::u16string text = dialog_->Text(id);
        // Text within the limit is left untouched; longer text loses its end.
        if (text.size() <= chars) return;
        text.resize(chars);
        busy_ = true;
        dialog_->SetText(id, text);
        busy_ = false;
    }

    void UnitsClicked() {
        const bool inch = dialog_->IsChecked(kInches);
        // A click on the unit already in use changes nothing and so spares the values a rounding.
        if (inch == inch_) return;
        TypedPaperValues typed{};
        // The fields are read before inch_ changes, since their text is still in the old unit.
        // "25.4" in millimetres becomes 254 tenths and is then shown as "1" in inches.
        record_ = ReadPaper(typed);
        inch_ = inch;
        state_.unitsInch = inch ? 1 : 0;
        busy_ = true;
        ShowRecord();
        busy_ = false;
    }

    // Check and store through the driver; true when the paper was stored.
    bool Store(bool skipConfirmation) {
        if (!session_.callbacks.checkAndStore) return false;
        TypedPaperValues typed{};
        PaperRecord paper = ReadPaper(typed);
        state_.unitsInch = inch_ ? 1 : 0;
        const std::uint32_t result =
            session_.callbacks.checkAndStore(&paper, &typed, &state_, skipConfirmation ? 1 : 0, dialog_, kName);
        // Both 0 and kChanged mean that the paper was stored.
        if (result != 0 && result != kChanged) {
            // Refused: the driver corrected the field it named, in the
            // values typed in inches or in the record in millimetres.
            record_ = paper;
            if (inch_) {
                ShowTyped(typed);
            } else {
                busy_ = true;
                ShowRecord();
                busy_ = false;
            }
            return false;
        }
        const std::u16string name(FieldText(paper.paperName));
        // The driver may have altered the paper or the array, so the list is rebuilt and the paper
        // selected by name, or else by number.
        FillList(name, paper.paperNumber);
        // Set after FillList, because LoadEntry clears stored_ on the way.
        stored_ = paper;
        return true;
    }

    void Delete() {
        const std::int32_t item = dialog_->SelectedItem(kPaperList);
        if (!session_.callbacks.deletePaper || item < 0 || static_cast<std::size_t>(item) >= entries_.size()) return;
        const std::int32_t entry = entries_[static_cast<std::size_t>(item)];
        if (entry == kNewPaper || entry == CustomEntry()) return;
        // The callback gets a copy, so its paper does not depend on the array that state_ also
        // lets it change.
        const PaperRecord paper = Papers()[entry];
        // A result of 0 means deleted. The empty name matches nothing, so the choice falls to a
        // paper numbered 0, or else to the custom size.
        if (session_.callbacks.deletePaper(dialog_, &paper, &state_) == 0) FillList({}, 0);
    }

    // OK: the paper shown becomes the settings' paper once the driver has
    // stored it (a paper stored just now with these values is not asked
    // about again).
    void Confirm() {
        TypedPaperValues typed{};
        const PaperRecord shown = ReadPaper(typed);
        // Name, kind and all nine lengths must equal the last stored paper for the driver call to
        // be skipped. Otherwise Store has to succeed, which sets stored_ before it is read below.
        const bool unchanged = stored_ && FieldText(stored_->paperName) == FieldText(shown.paperName) &&
                               stored_->paperKind == shown.paperKind && SameLengths(*stored_, shown);
        if (!unchanged && !Store(false)) return;
        state_.current = *stored_;
        state_.currentPaper = stored_->paperNumber;
        state_.unitsInch = inch_ ? 1 : 0;
        port::EndModalDialog(*dialog_, 1);
    }

    // Taken by value because FieldOf needs records it may modify.
    static bool SameLengths(PaperRecord a, PaperRecord b) {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            if (*FieldOf(a, i) != *FieldOf(b, i)) return false;
        }
        return true;
    }

    Session& session_;
    DialogState& state_;
    port::Dialog* dialog_ = nullptr;
    std::vector<std::uint32_t> kinds_;
    std::vector<std::int32_t> entries_;
    // The working copy of the entry on show; its lengths may lag behind the fields until ReadPaper
    // runs.
    PaperRecord record_{};
    // The paper as last stored, empty once another entry is loaded.
    std::optional<PaperRecord> stored_;
    bool inch_ = false;
    bool busy_ = false;
};

} // namespace

std::uint32_t FieldMaskOfKind(const Session& session, std::uint32_t kind) {
    std::uint32_t mask = kMaskWidth | kMaskLength;
    // Kinds are bits of a 32-bit set, and a shift by 32 or more would be undefined.
    if (kind >= 32) return mask;
    for (std::size_t b = 0; b < kPaperTypeBlocks; ++b) {
        const std::int32_t* block = &session.limits[b * kPaperTypeBlockValues];
        // The first block whose kind bits include this kind decides; later ones are not looked at.
        if ((static_cast<std::uint32_t>(block[0]) & (1u << kind)) == 0) continue;
        // Limits follow the kind bits in a block, hence the 1 added to each index. A minimum other
        // than 0 means the field is offered, and the left gap's minimum decides for both sides.
        if (block[1 + kGapMinAt] != 0) mask |= kMaskGap;
        if (block[1 + kLeftGapMinAt] != 0) mask |= kMaskLeftGap | kMaskRightGap;
        break;
    }
    return mask;
}

// Trailing zeros are dropped: 2390 gives "23.9", 2305 gives "23.05" and 2300 gives "23". Negative
// values show as "0".
std::u16string LengthText(std::int32_t hundredths) {
    const std::int32_t v = std::max(hundredths, 0);
    std::string text = std::to_string(v / 100);
    const std::int32_t fraction = v % 100;
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return FromUtf8(text);
}

// Reading stops at the first character that is neither a digit nor the first point, and empty text
// gives 0. "12.345" gives 1234, as further decimals are dropped, not rounded.
std::int32_t ReadLength(std::u16string_view text) {
    std::int64_t whole = 0, fraction = 0;
    int decimals = -1;
    for (char16_t c : text) {
        if (c == u'.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < u'0' || c > u'9') break;
        if (decimals < 0) {
            // Capping at each digit keeps long input from overflowing and the result at or below
            // kMaxHundredths.
            whole = std::min<std::int64_t>(whole * 10 + (c - u'0'), kMaxHundredths / 100);
        } else if (decimals < 2) {
            fraction = fraction * 10 + (c - u'0');
            ++decimals;
        }
    }
    // A single decimal stands for tenths: "5.5" has fraction 5, which becomes 50, giving 550.
    if (decimals == 1) fraction *= 10;
    return static_cast<std::int32_t>(whole * 100 + fraction);
}

// The controller keeps references to both arguments, so they must outlive it.
std::unique_ptr<port::DialogController> MakeCustomPaperDialog(Session& session, DialogState& state) {
    return std::make_unique<CustomPaperDialog>(session, state);
}

} // namespace ktr::ccpd
