/*
 * Runs the property sheet page on which colour mode, target, resolution, monochrome and tone are
 * chosen, writing directly into the sheet's working device mode. Initialise fetches the sheet and
 * the list names, and Activate takes a snapshot, reference_, against which later changes are
 * judged. Command passes each event to a handler that updates the device mode, and then
 * AfterChange adjusts the enabled controls, the note, the settings name and the preview. Two
 * colour-mode tables share one list control, so shownEmulation_ records which of them the list
 * holds. The modal dialogs opened from here work on the same device mode.
 */
#include "ui/colour/colour_page.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cc/mcc4.h"
#include "outside/di/zrt45di.h"
#include "platform/modal_dialog.h"
#include "platform/text.h"
#include "ui/colour/colour_adjustment.h"
#include "ui/colour/colour_items.h"
#include "ui/colour/colour_lists.h"
#include "ui/colour/colour_preview.h"
#include "ui/colour/emulation_target.h"
#include "ui/colour/paper_summary.h"
#include "ui/colour/receipt_selection.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/paper_preview.h"
#include "ui/paper/stored_form_check.h"

namespace ktr {

using namespace colour_page;
using colour::ColourModeItem;

namespace {

// The fields whose change renames the settings "Current Settings".
struct WatchedFields {
    std::int32_t matchingMode, matchingTable, monochrome, toneSelect, targetFlags, processFlags;
    std::int16_t printQuality, yResolution;
    friend bool operator==(const WatchedFields&, const WatchedFields&) = default;
};

WatchedFields FieldsOf(const DevMode& dm) {
    const ColourBlock& c = dm.colourBlock;
    return {c.matchingMode, c.matchingTable, c.monochrome,      c.toneSelect,
            c.targetFlags,  c.processFlags,  dm.dmPrintQuality, dm.dmYResolution};
}

// The fields the colour adjustment dialog edits, with the option bits.
struct AdjustedFields {
    std::int32_t cyan, magenta, yellow, black, density, contrast, gamma, halftone, sharpness, vivid, options;
    friend bool operator==(const AdjustedFields&, const AdjustedFields&) = default;
};

// Only the option bits of substitutionOn are compared, so a change to its other bits does not
// count as an adjustment.
AdjustedFields AdjustedOf(const ColourBlock& c) {
    return {c.cyanBalance,
            c.magentaBalance,
            c.yellowBalance,
            c.blackBalance,
            c.density,
            c.contrast,
            c.gammaSelect,
            c.halftoneMethod,
            c.sharpness,
            c.vivid,
            c.substitutionOn & adjustment::kOptionBits};
}

// Gives the dialogs their way to close. The function captures nothing, so it does not depend on
// the page that handed it over.
EndDialog EndModal() {
    return [](port::Dialog& dialog, std::int32_t code) { port::EndModalDialog(dialog, code); };
}

// The colour-mode index last picked in each table, kept while the library
// stays loaded and restored when the page switches tables.
std::size_t lastStandardMode = 0;
// Both indexes are shared by every instance of the page in the process, which is why SwitchTables
// checks them against the table size before use.
std::size_t lastEmulationMode = 0;

class ColourPage : public port::DialogController {
public:
    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        ctx_ = CurrentSheet();
        SetControlTexts(dialog, ColourPageCaptions());
        AddTooltips(dialog, ColourPageHelpTexts());
        dialog.Show(kHidden, false);
        // Without the colour library or its preview function the lists stay unread: the mode,
        // target and resolution controls are then empty and the colour preview is not drawn, while
        // the rest of the page works on.
        if (ctx_ && ctx_->colour && port::FindEntryPoint(ctx_->colour, kMcc4PreviewName)) LoadLists();
        Refresh();
    }

    void Activate() override {
        if (!ctx_) return;
        // Taken anew at each activation, so that changes made to the device mode before the page
        // came up do not count as changes made on it.
        reference_ = ctx_->working;
        Refresh();
    }

    void Command(port::ControlId id, port::Notification what) override {
        // Refresh and SwitchTables fill controls with showing_ set; a notification arriving
        // meanwhile would otherwise write half-filled controls back into the device mode.
        if (!ctx_ || !dialog_ || showing_) return;
        if (what == port::Notification::SelectionChanged) {
            if (id == kMode) ModePicked();
            if (id == kTarget) TargetPicked();
            if (id == kResolution) ResolutionPicked();
            AfterChange();
            return;
        }
        if (what != port::Notification::Clicked) return;
        switch (id) {
        case kEmulation: EmulationClicked(); break;
        case kMonochrome: MonochromeClicked(); break;
        // Returns without AfterChange because Defaults refreshes the controls and marks the change
        // itself, whether or not a watched field differs.
        case kDefaults: Defaults(); return;
        case kAdjustButton: Adjust(); break;
        case kTargetButton: Target(); break;
        case kReceiptButton: Receipts(); break;
        default:
            for (const auto& radio : kToneRadios) {
                if (radio.id == id) ToneClicked(radio.tone);
            }
            break;
        }
        AfterChange();
    }

    void Draw(port::ControlId id, port::Canvas& canvas) override {
        if (!ctx_) return;
        if (id == kPaperPicture) DrawPaperPreview(ctx_->resources, canvas, ctx_->working, kPaperView);
        // The colour preview depends on lists_, which is set only after the library's preview
        // function was found; the paper picture needs no such check.
        if (id == kPreview && lists_) DrawColourPreview(canvas, ctx_->resources, ctx_->colour, ctx_->working);
    }

    std::int32_t Apply() override {
        if (!ctx_ || !dialog_) return port::kApplyOk;
        // The check comes first, so that a refusal leaves both reference_ and the page's changed
        // mark as they were.
        if (StoredFormRefused(CheckStoredForm(ctx_->working))) return port::kApplyRefused;
        // What has been applied becomes the new state to compare with; AfterChange then reports
        // only later differences.
        reference_ = ctx_->working;
        ReportPageApplied(kTemplate);
        dialog_->MarkChanged(false);
        return port::kApplyOk;
    }

    void Help() override { OpenHelpTopic(dialog_, kHelpTopic); }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, ColourPageHelpTexts());
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, ColourPageHelpTexts());
    }

private:
    DevMode& Working() { return ctx_->working; }
    ColourBlock& Colour() { return ctx_->working.colourBlock; }
    bool SubstitutionOn() { return (Colour().substitutionOn & kSubstitutionOn) != 0; }

    void LoadLists() {
        standardNames_ = ReadColourList(ctx_->model, DifmGetColorMophingInf);
        emulationNames_ = ReadColourList(ctx_->model, DifmGetColorMophingMcc3Inf);
        resolutionNames_ = ReadColourList(ctx_->model, DifmGetResolutionInf);
        targetNames_ = ReadColourList(ctx_->model, DifmGetTargetTypeInf);
        const auto target =
            std::find(targetNames_.begin(), targetNames_.end(), std::u16string_view(colour::kEmulationTargetName));
        // The position of the emulation target is looked up by name because the order of the list
        // comes from the library. With -1, when the name is not listed, EmulationTable is never
        // true and the standard table stays in use.
        emulationTarget_ = target == targetNames_.end() ? -1 : static_cast<std::int32_t>(target - targetNames_.begin());
        lists_ = true;
    }

    // The target type index targetFlags stands for.
    std::int32_t TargetIndex() {
        // The whole value has to match: 5 gives index 1 and 9 gives index 2. Any other value falls
        // back to index 0, as does 4, which is what remains of 5 once emulation is switched off.
        const std::int32_t flags = Colour().targetFlags;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(colour::kTargetFlagsByType)); ++i) {
            if (colour::kTargetFlagsByType[i] == flags) return i;
        }
        return 0;
    }

    // The emulation table is in use while emulation is on and the target
    // of that table is chosen.
    bool EmulationTable() {
        // Reads the controls, not the device mode, so the check box and the target list must be up
        // to date before this is called.
        return dialog_->IsChecked(kEmulation) && emulationTarget_ >= 0 &&
               dialog_->SelectedItem(kTarget) == emulationTarget_;
    }

    void FillModes() {
        dialog_->ClearItems(kMode);
        if (!lists_) return;
        const bool emulation = EmulationTable();
        const auto& names = emulation ? emulationNames_ : standardNames_;
        const auto items = colour::ColourModes(emulation);
        // The number of entries follows the item table, not the names read. A missing name gives
        // an empty entry, so that a list index is also an index into the table.
        for (std::size_t i = 0; i < items.size(); ++i) dialog_->AddItem(kMode, i < names.size() ? names[i] : u"");
        const auto found = colour::FindColourMode(items, Working());
        // When the device mode matches no item, nothing is selected rather than a wrong mode
        // shown.
        dialog_->SelectItem(kMode, found ? static_cast<std::int32_t>(*found) : -1);
        shownEmulation_ = emulation;
    }

    // Shows the device mode in every control.
    void Refresh() {
        if (!ctx_ || !dialog_) return;
        showing_ = true;
        const ColourBlock& c = Colour();
        // The flags of all three targets, 3, 5 and 9, have bit 0 set, so this one bit tells
        // whether emulation is on.
        dialog_->SetChecked(kEmulation, (c.targetFlags & colour::kTargetFlagEmulation) != 0);
        dialog_->ClearItems(kTarget);
        dialog_->ClearItems(kResolution);
        if (lists_) {
            for (const auto& name : targetNames_) dialog_->AddItem(kTarget, name);
            dialog_->SelectItem(kTarget, targetNames_.empty() ? -1 : TargetIndex());
            for (const auto& name : resolutionNames_) dialog_->AddItem(kResolution, name);
            const auto resolution = colour::FindResolution(Working());
            dialog_->SelectItem(kResolution, resolution ? static_cast<std::int32_t>(*resolution) : -1);
        }
        // Has to follow the filling of the check box and the target list, from which
        // EmulationTable decides which table to show.
        FillModes();
        dialog_->SetChecked(kMonochrome, c.monochrome == 1);
        for (const auto& radio : kToneRadios) dialog_->SetChecked(radio.id, radio.tone == c.toneSelect);
        dialog_->SetText(kSettingsName, FieldText(Working().entrySetName));
        dialog_->AddTooltip(kPaperPicture, PaperSummaryText(Working().currentPaper, Working().inchUnits != 0).text);
        dialog_->Redraw(kPaperPicture);
        showing_ = false;
        // Works from the check boxes set above, so it cannot run earlier.
        EnableControls();
        RefreshNote();
        dialog_->Redraw(kPreview);
    }

    void EnableControls() {
        const ColourBlock& c = Colour();
        const bool mono = dialog_->IsChecked(kMonochrome);
        const bool emulation = dialog_->IsChecked(kEmulation);
        // Monochrome and emulation shut each other out: while one is ticked, the other's check box
        // is disabled. The tone buttons are available in monochrome only, and the first of them
        // also makes the choice of a colour mode unavailable.
        if (mono) {
            for (auto id : {kEmulation, kTarget, kTargetButton}) dialog_->Enable(id, false);
            for (const auto& radio : kToneRadios) dialog_->Enable(radio.id, true);
            const bool blackOnly = dialog_->IsChecked(kToneRadios[0].id);
            dialog_->Enable(kModeLabel, !blackOnly);
            dialog_->Enable(kMode, !blackOnly);
            dialog_->Enable(kMonochrome, true);
        } else {
            dialog_->Enable(kModeLabel, true);
            dialog_->Enable(kMode, true);
            for (const auto& radio : kToneRadios) dialog_->Enable(radio.id, false);
            dialog_->Enable(kEmulation, true);
            dialog_->Enable(kTarget, emulation);
            dialog_->Enable(kTargetButton, emulation);
            dialog_->Enable(kMonochrome, !emulation);
        }
        // Receipt colours can be chosen only while none of these settings is in force. They are
        // the same settings that bring up kMessageReceiptColoursOff when they are picked while
        // substitution is on.
        dialog_->Enable(kReceiptButton,
                        !emulation && c.vivid != 1 && c.sharpness == 0 && c.monochrome != 1 && c.matchingOff != 1);
    }

    void ModePicked() {
        const std::int32_t index = dialog_->SelectedItem(kMode);
        // The index belongs to the table the list was last filled from, so that record is used
        // instead of asking the controls again.
        const bool emulation = shownEmulation_;
        const auto items = colour::ColourModes(emulation);
        if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
        const ColourModeItem& item = items[static_cast<std::size_t>(index)];
        // The message appears only on the step to an item with matchingOff 1, the second standard
        // mode, and not when that mode is picked again.
        if (SubstitutionOn() && item.matchingOff == 1 && Colour().matchingOff != 1) {
            ShowDriverMessage(dialog_, kMessageReceiptColoursOff);
        }
        colour::ApplyColourMode(item, emulation, Working());
        if (emulation) {
            Colour().targetFlags = colour::kTargetFlagsByType[TargetIndex()];
            lastEmulationMode = static_cast<std::size_t>(index);
        } else {
            lastStandardMode = static_cast<std::size_t>(index);
        }
    }

    // Shows the other table when emulation or the target changed which one
    // applies, with the mode last picked in it.
    void SwitchTables() {
        const bool emulation = EmulationTable();
        // With the same table still in use, the mode already chosen is kept.
        if (emulation == shownEmulation_) return;
        const auto items = colour::ColourModes(emulation);
        std::size_t last = emulation ? lastEmulationMode : lastStandardMode;
        // The tables differ in length, three standard and five emulation modes, so an index that
        // does not fit falls back to the first mode.
        if (last >= items.size()) last = 0;
        // An emulation item resets targetFlags to 3 when it is applied. The callers have just set
        // the flags for the target or for switching emulation off, so the value is saved and put
        // back; otherwise the 5 of target 1 would be lost.
        const std::int32_t flags = Colour().targetFlags;
        colour::ApplyColourMode(items[last], emulation, Working());
        Colour().targetFlags = flags;
        showing_ = true;
        // Comes after the mode was applied, because FillModes selects the entry that matches the
        // device mode.
        FillModes();
        showing_ = false;
    }

    void TargetPicked() {
        const std::int32_t index = dialog_->SelectedItem(kTarget);
        if (dialog_->IsChecked(kEmulation) && index >= 0 &&
            index < static_cast<std::int32_t>(std::size(colour::kTargetFlagsByType))) {
            Colour().targetFlags = colour::kTargetFlagsByType[index];
        }
        // The target alone can decide which table applies, so the list of modes may have to change
        // even though emulation stayed on.
        SwitchTables();
    }

    void ResolutionPicked() {
        const std::int32_t index = dialog_->SelectedItem(kResolution);
        // The names come from the library and the values from kResolutions, which has two entries;
        // a name beyond them changes nothing.
        if (index < 0 || static_cast<std::size_t>(index) >= std::size(colour::kResolutions)) return;
        colour::ApplyResolution(colour::kResolutions[index], Working());
    }

    void EmulationClicked() {
        if (dialog_->IsChecked(kEmulation)) {
            if (SubstitutionOn()) ShowDriverMessage(dialog_, kMessageReceiptColoursOff);
            std::int32_t index = dialog_->SelectedItem(kTarget);
            // With no target selected, or one beyond the three known flag values, emulation starts
            // with the first target.
            if (index < 0 || index >= static_cast<std::int32_t>(std::size(colour::kTargetFlagsByType))) index = 0;
            Colour().targetFlags = colour::kTargetFlagsByType[index];
        } else {
            // Clears bit 0 and keeps the rest, so 9 becomes 8.
            Colour().targetFlags &= ~colour::kTargetFlagEmulation;
        }
        SwitchTables();
    }

    void MonochromeClicked() {
        if (dialog_->IsChecked(kMonochrome)) {
            if (SubstitutionOn()) ShowDriverMessage(dialog_, kMessageReceiptColoursOff);
            Colour().monochrome = 1;
            if (dialog_->IsChecked(kEmulation)) Colour().planeCount = kFourPlanes;
        } else {
            Colour().monochrome = 0;
            // A tone picked in monochrome may have left a single plane, so leaving monochrome sets
            // four again.
            Colour().planeCount = kFourPlanes;
        }
    }

    void ToneClicked(std::int32_t tone) {
        Colour().toneSelect = tone;
        // The plane count follows the tone only in monochrome; the black-only tone needs one
        // plane, any other tone four.
        if (dialog_->IsChecked(kMonochrome)) Colour().planeCount = tone == kToneBlackOnly ? kOnePlane : kFourPlanes;
    }

    void Defaults() {
        DevMode defaults{};
        // If no defaults can be built, the page and the device mode stay as they are.
        if (!BuildDefaultDevMode(ctx_->model, ctx_->printer, defaults)) return;
        DevMode& dm = Working();
        // The copy below overwrites a whole range of the block, so the old values are saved first.
        // Those of the adjustment dialog are then put back, as that dialog has a Defaults button
        // of its own; mediaCode is kept as well.
        ColourBlock kept = dm.colourBlock;
        std::memcpy(reinterpret_cast<std::uint8_t*>(&dm.colourBlock) + kMcc4PreviewSettingsOffset,
                    reinterpret_cast<const std::uint8_t*>(&defaults.colourBlock) + kMcc4PreviewSettingsOffset,
                    kMcc4PreviewSettingsSize);
        ColourBlock& c = dm.colourBlock;
        c.cyanBalance = kept.cyanBalance;
        c.magentaBalance = kept.magentaBalance;
        c.yellowBalance = kept.yellowBalance;
        c.blackBalance = kept.blackBalance;
        c.density = kept.density;
        c.contrast = kept.contrast;
        c.gammaSelect = kept.gammaSelect;
        c.halftoneMethod = kept.halftoneMethod;
        c.mediaCode = kept.mediaCode;
        c.vivid = kept.vivid;
        c.sharpness = kept.sharpness;
        c.planeCount = defaults.colourBlock.planeCount;
        c.substitutionOn &= ~kSubstitutionOn;
        dm.dmICMMethod = defaults.dmICMMethod;
        dm.dmPrintQuality = defaults.dmPrintQuality;
        dm.dmYResolution = defaults.dmYResolution;
        // Must come before the tone buttons are cleared, because it ticks the one that belongs to
        // toneSelect. The cleared buttons concern the display alone: toneSelect keeps its value.
        Refresh();
        for (const auto& radio : kToneRadios) dialog_->SetChecked(radio.id, false);
        NameCurrentSettings();
        dialog_->MarkChanged(true);
        dialog_->SetFocus(kDefaults);
    }

    void Adjust() {
        // The adjusted values are not among the watched fields, so AfterChange would miss them.
        // Comparing before and after also means that Cancel, or OK with the same values, does not
        // mark the page as changed.
        const AdjustedFields before = AdjustedOf(Colour());
        auto controller = MakeColourAdjustment(Working(), ctx_->model, ctx_->resources, ctx_->colour, EndModal());
        port::RunModalDialog(dialog_, ColourAdjustmentTemplate(), *controller);
        if (AdjustedOf(Colour()) != before) Changed();
    }

    void Target() {
        auto controller = MakeEmulationTarget(Working(), ctx_->model, EndModal());
        port::RunModalDialog(dialog_, EmulationTargetTemplate(), *controller);
        RefreshNote();
    }

    void Receipts() {
        const std::int32_t tone = Colour().toneSelect;
        auto controller = MakeReceiptSelection(Working(), ctx_->model, ctx_->printerName, EndModal());
        port::RunModalDialog(dialog_, ReceiptSelectionTemplate(), *controller);
        // Compares with the tone from before the dialog, not with reference_, so going back to the
        // reference's tone counts as a change too.
        if (Colour().toneSelect != tone) Changed();
    }

    // The note says when the emulation parameters no longer match the
    // emulation colour mode chosen.
    void RefreshNote() {
        std::u16string note;
        const std::int32_t mode = dialog_->SelectedItem(kMode);
        const std::int32_t target = dialog_->SelectedItem(kTarget);
        // Only an emulation mode has parameters to compare. The index checks also cover an empty
        // selection and a target without a name.
        if (shownEmulation_ && mode >= 0 && static_cast<std::size_t>(mode) < std::size(colour::kEmulationModes) &&
            target >= 0 && static_cast<std::size_t>(target) < targetNames_.size()) {
            const auto& params = colour::kEmulationModes[static_cast<std::size_t>(mode)].params;
            // Compares the three bytes of the mode with the start of matchingParams: for the first
            // mode, {2, 3, 2}, stored bytes of {2, 3, 1} bring up the note.
            if (!std::equal(params.begin(), params.end(), Colour().matchingParams)) {
                note = LoadUiText(kTextEmulationMismatch);
                for (const auto& insert : {targetNames_[static_cast<std::size_t>(target)],
                                           emulationNames_.size() > static_cast<std::size_t>(mode)
                                               ? emulationNames_[static_cast<std::size_t>(mode)]
                                               : std::u16string()}) {
                    // Each search starts at the front, so the target name replaces the first "%s"
                    // and the mode name the next. A text with fewer placeholders simply leaves a
                    // name out.
                    const auto at = note.find(u"%s");
                    if (at != std::u16string::npos) note.replace(at, 2, insert);
                }
            }
        }
        // Also runs with an empty note, which removes one shown earlier.
        dialog_->SetText(kNote, note);
    }

    void Changed() {
        NameCurrentSettings();
        dialog_->MarkChanged(true);
    }

    void NameCurrentSettings() {
        DevMode& dm = Working();
        SetFieldText(dm.entrySetName, LoadUiText(kTextCurrentSettings));
        dm.entrySetNumber = 0;
        // Shows the name as read back from the device mode, so that the control agrees with what
        // is stored there.
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
    }

    void AfterChange() {
        EnableControls();
        RefreshNote();
        // There is no way back: returning every field to its reference value neither restores the
        // old settings name nor takes back the changed mark.
        if (FieldsOf(Working()) != FieldsOf(reference_)) {
            NameCurrentSettings();
            dialog_->MarkChanged(true);
        }
        dialog_->Redraw(kPreview);
    }

    static constexpr std::int32_t kOnePlane = 1;
    static constexpr std::int32_t kFourPlanes = 4;

    port::Dialog* dialog_ = nullptr;
    PropertySheetContext* ctx_ = nullptr;
    DevMode reference_{};
    bool lists_ = false;
    bool showing_ = false;
    // Tells which table the mode list holds; it lags behind EmulationTable from a click until
    // SwitchTables has run, and that difference is what triggers the refill.
    bool shownEmulation_ = false;
    std::vector<std::u16string> standardNames_, emulationNames_, resolutionNames_, targetNames_;
    std::int32_t emulationTarget_ = -1;
};

} // namespace

// Needs no arguments, since the page takes its sheet from CurrentSheet when it is initialised.
std::unique_ptr<port::DialogController> MakeColourPage() { return std::make_unique<ColourPage>(); }

} // namespace ktr
