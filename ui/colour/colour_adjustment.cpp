/*
 * Edits the colour values of one device mode in a modal dialog and hands them back when the user
 * accepts. Six of the values are driven by the table kRows: typing, spinning and scrolling all end
 * in the same ColourBlock member of working_, and the row's other controls are moved to match.
 * Each edit also redraws the preview, which is painted from working_. Initialise has to run before
 * the other handlers, because it stores the dialog they act on and fills the lists that ShowAll
 * selects from.
 */
#include "ui/colour/colour_adjustment.h"

#include <algorithm>
#include <string>

#include "outside/di/zrt45di.h"
#include "platform/text.h"
#include "ui/colour/balance_ramp.h"
#include "ui/colour/colour_lists.h"
#include "ui/colour/colour_page.h"
#include "ui/colour/colour_preview.h"
#include "ui/core/numeric_edit.h"

namespace ktr {

using namespace adjustment;

namespace {

constexpr std::int32_t kEditChars = 3; // what a value's edit box takes: "-50"

std::u16string NumberText(std::int32_t value) { return FromUtf8(std::to_string(value)); }

// The number an edit box holds: from the first "-" on when one stands
// later in the text; anything that is not a number counts as 0.
std::int32_t ReadValue(std::u16string& text) {
    // A minus sign typed behind a digit starts the number afresh: "2-5" becomes "-5". The text is
    // changed in place so that EditChanged can see the difference and correct the box.
    const auto minus = text.find(u'-');
    if (minus != std::u16string::npos && minus != 0) text.erase(0, minus);
    std::int64_t value = 0;
    bool negative = false;
    std::size_t at = 0;
    if (at < text.size() && text[at] == u'-') {
        negative = true;
        ++at;
    }
    // Empty text and a lone "-" count as 0; an edit box passes through both while a number is
    // being typed.
    if (at == text.size()) return 0;
    for (; at < text.size(); ++at) {
        if (text[at] < u'0' || text[at] > u'9') return 0;
        // Capping at 1000 in every round keeps a long digit string from overflowing, and 1000 is
        // still far enough above kHigh for the caller's clamp to notice it.
        value = std::min<std::int64_t>(value * 10 + (text[at] - u'0'), 1000);
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

class ColourAdjustment : public port::DialogController {
public:
    ColourAdjustment(DevMode& dm, std::uint64_t model, port::LibraryHandle resources, port::LibraryHandle engine,
                     EndDialog end)
        : dm_(dm), model_(model), resources_(resources), engine_(engine), end_(std::move(end)), working_(dm) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        dialog.SetText(port::kWindow, LoadText(model_, kCaptionText));
        SetControlTexts(dialog, ColourAdjustmentCaptions());
        AddTooltips(dialog, ColourAdjustmentHelpTexts());
        for (const auto& name : ReadColourList(model_, DifmGetGammaInf)) dialog.AddItem(kGamma, name);
        for (std::int32_t i = 0; i < kSharpnessLevels; ++i) {
            dialog.AddItem(kSharpness, LoadText(model_, static_cast<std::uint32_t>(kFirstSharpnessText + i)));
        }
        for (const auto& row : kRows) {
            dialog.SetTextLimit(row.edit, kEditChars);
            dialog.SetRange(row.updown, kLow, kHigh);
            // Sliders run from 0 to 100, while the up-down controls take -50 to 50 directly.
            dialog.SetRange(row.slider, kLow + kBarOffset, kHigh + kBarOffset);
        }
        ShowAll();
    }

    void Command(port::ControlId id, port::Notification what) override {
        // While showing_ is set the dialog is writing to its own controls, and a notification that
        // arrives then must not be taken for an edit by the user.
        if (!dialog_ || showing_) return;
        for (const auto& row : kRows) {
            if (row.edit == id && what == port::Notification::EditChanged) return EditChanged(row);
        }
        ColourBlock& c = Colour();
        if (what == port::Notification::SelectionChanged) {
            // The device mode counts gammas from 1 and the list from 0, so the default gamma 2 is
            // list entry 1.
            if (id == kGamma) c.gammaSelect = dialog_->SelectedItem(kGamma) + 1;
            if (id == kSharpness) SharpnessPicked();
            dialog_->Redraw(kPreview);
            return;
        }
        if (what != port::Notification::Clicked) return;
        switch (id) {
        case kVivid:
            // The message only informs: vivid is stored afterwards in either case, and
            // substitutionOn is not changed here.
            if (dialog_->IsChecked(kVivid) && SubstitutionOn()) {
                ShowDriverMessage(dialog_, colour_page::kMessageReceiptColoursOff);
            }
            c.vivid = dialog_->IsChecked(kVivid) ? 1 : 0;
            break;
        case kDither: c.halftoneMethod = kDitherMethod; break;
        case kDiffusion: c.halftoneMethod = kDiffusionMethod; break;
        case kDefaults: Defaults(); break;
        case kOk: Ok(); return;
        case kCancel:
        case kCloseBox:
            // Nothing has to be undone, since the edits so far went to working_ and dm_ still
            // holds its old values.
            if (end_) end_(*dialog_, kDialogCancel);
            return;
        case kHelp: Help(); return;
        default: return;
        }
        dialog_->Redraw(kPreview);
    }

    void Spin(port::ControlId id, std::int32_t step) override {
        for (const auto& row : kRows) {
            // The step may lead past the end of the range; SetValue clamps it, so 50 with a step
            // of 1 stays 50.
            if (row.updown == id) SetValue(row, Colour().*row.field + step);
        }
    }

    void Scroll(port::ControlId id, std::int32_t position) override {
        for (const auto& row : kRows) {
            // Position 75 stands for the value 25.
            if (row.slider == id) SetValue(row, position - kBarOffset);
        }
    }

    void Draw(port::ControlId id, port::Canvas& canvas) override {
        if (id == kPreview) {
            DrawColourPreview(canvas, resources_, engine_, working_);
            return;
        }
        for (const auto& row : kRows) {
            // Only the balance rows have an ink to show; the trackbars of density and contrast get
            // no ramp.
            if (row.slider == id && row.kind == Slider::ScrollBar) PaintBalanceRamp(canvas, row.ink);
        }
    }

    void Help() override { OpenHelpTopic(dialog_, kHelpTopic); }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, ColourAdjustmentHelpTexts());
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, ColourAdjustmentHelpTexts());
    }

private:
    ColourBlock& Colour() { return working_.colourBlock; }
    bool SubstitutionOn() { return (Colour().substitutionOn & colour_page::kSubstitutionOn) != 0; }

    void ShowAll() {
        showing_ = true;
        const ColourBlock& c = Colour();
        for (const auto& row : kRows) ShowValue(row, c.*row.field);
        dialog_->SelectItem(kGamma, c.gammaSelect - 1);
        dialog_->SelectItem(kSharpness, c.sharpness);
        dialog_->SetChecked(kVivid, c.vivid == 1);
        dialog_->SetChecked(kDither, c.halftoneMethod == kDitherMethod);
        dialog_->SetChecked(kDiffusion, c.halftoneMethod == kDiffusionMethod);
        showing_ = false;
        dialog_->Redraw(kPreview);
    }

    void ShowValue(const ValueRow& row, std::int32_t value) {
        // The old state is put back instead of false because ShowAll calls this with showing_
        // already set and still has controls to fill afterwards.
        const bool was = showing_;
        showing_ = true;
        dialog_->SetText(row.edit, NumberText(value));
        dialog_->SetPosition(row.slider, value + kBarOffset);
        dialog_->SetPosition(row.updown, value);
        showing_ = was;
    }

    void SetValue(const ValueRow& row, std::int32_t value) {
        value = std::clamp(value, kLow, kHigh);
        Colour().*row.field = value;
        ShowValue(row, value);
        dialog_->Redraw(kPreview);
    }

    // Typing does not go through SetValue, which would rewrite the box at each key: a "-" just
    // typed reads as 0 and would turn into "0" before a digit could follow.
    void EditChanged(const ValueRow& row) {
        std::u16string text = dialog_->Text(row.edit);
        const std::u16string typed = text;
        const std::int32_t read = ReadValue(text);
        const std::int32_t value = std::clamp(read, kLow, kHigh);
        showing_ = true;
        // The box is rewritten only when its text cannot stand: "99" is replaced by "50", and
        // "2-5" by "-5". Otherwise what the user typed is left alone.
        if (value != read) {
            ReplaceTyped(*dialog_, row.edit, NumberText(value));
        } else if (text != typed) {
            ReplaceTyped(*dialog_, row.edit, text);
        }
        dialog_->SetPosition(row.slider, value + kBarOffset);
        dialog_->SetPosition(row.updown, value);
        // Plain false is right here, since Command does not call this method while showing_ is
        // set.
        showing_ = false;
        Colour().*row.field = value;
        dialog_->Redraw(kPreview);
    }

    void SharpnessPicked() {
        const std::int32_t picked = dialog_->SelectedItem(kSharpness);
        // Picking the level already stored, or level 0, brings no message.
        if (picked != 0 && picked != Colour().sharpness && SubstitutionOn()) {
            ShowDriverMessage(dialog_, colour_page::kMessageReceiptColoursOff);
        }
        // A negative index means that no entry is selected and is stored as level 0.
        Colour().sharpness = std::max(picked, 0);
    }

    // Resets working_ alone, so Cancel still brings back the values from before the dialog. Of
    // substitutionOn only the option bits are cleared; the other bits stay as they are.
    void Defaults() {
        ColourBlock& c = Colour();
        c.halftoneMethod = kDiffusionMethod;
        c.gammaSelect = kDefaultGamma;
        for (const auto& row : kRows) c.*row.field = 0;
        c.sharpness = 0;
        c.vivid = 0;
        c.substitutionOn &= ~kOptionBits;
        ShowAll();
        dialog_->SetFocus(kDefaults);
    }

    void Ok() {
        // Only the fields edited here are copied, not the whole of working_, so the rest of the
        // device mode is left untouched. The copy comes before end_, so the values are in place
        // when the dialog is told to end.
        ColourBlock& out = dm_.colourBlock;
        const ColourBlock& c = Colour();
        for (const auto& row : kRows) out.*row.field = c.*row.field;
        out.halftoneMethod = c.halftoneMethod;
        out.gammaSelect = c.gammaSelect;
        out.sharpness = c.sharpness;
        out.vivid = c.vivid;
        // Takes the two option bits from the copy and the remaining bits from the device mode: 0x7
        // there and 0x1 in the copy give 0x1.
        out.substitutionOn = (out.substitutionOn & ~kOptionBits) | (c.substitutionOn & kOptionBits);
        if (end_) end_(*dialog_, kDialogOk);
    }

    // Held by reference and written in Ok, so the device mode must outlive this controller.
    DevMode& dm_;
    std::uint64_t model_;
    port::LibraryHandle resources_, engine_;
    EndDialog end_;
    DevMode working_; // the device mode with the values being edited, for the preview
    port::Dialog* dialog_ = nullptr;
    bool showing_ = false;
};

} // namespace

std::unique_ptr<port::DialogController> MakeColourAdjustment(DevMode& dm, std::uint64_t model,
                                                             port::LibraryHandle resources, port::LibraryHandle engine,
                                                             EndDialog end) {
    return std::make_unique<ColourAdjustment>(dm, model, resources, engine, std::move(end));
}

} // namespace ktr
