/*
 * Runs the cut page as one controller that edits the cut fields of the sheet's working device mode
 * in place. Initialise lays the page out, and Activate takes a snapshot of the four cut fields and
 * shows them. Clicks and typed counts come in through Command and arrow steps through Spin; both
 * store into the working fields and then call ChangeCheck, which renames the settings and marks
 * the page changed when they differ from the snapshot. The picture is drawn from the controls, not
 * from the device mode. While showing_ is set, Command ignores notices, so the page's own updates
 * are not taken for input.
 */
#include "ui/paper/cut_page.h"

#include <algorithm>
#include <string>

#include "platform/edit_filter.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "rd/resource_ids.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/numeric_edit.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/cut_page_tables.h"
#include "ui/paper/cut_picture.h"
#include "ui/paper/settings_name.h"
#include "ui/paper/stored_form_check.h"

namespace ktr {

using namespace cut;

// The gap counts for kind 0 alone: a length of 300 with a gap of 30 gives 330 there and 300 for
// another kind.
std::uint32_t CutPitch(const PaperRecord& paper) {
    return paper.paperLength + (paper.paperKind == 0 ? paper.labelGap : 0);
}

std::int32_t MinimumCutCount(const PaperRecord& paper) {
    const std::uint32_t pitch = CutPitch(paper);
    // A pitch of 0 must leave here because the next line divides by it; from 381 up, one label is
    // already long enough.
    if (pitch == 0 || pitch >= kMinimumCutLength) return kMinCount;
    // Rounds up so that count times pitch reaches the minimum: a pitch of 100 gives (381 + 99) /
    // 100 = 4, and a pitch of 127 gives exactly 3. The largest result, 381 for a pitch of 1, stays
    // below kMaxCount.
    return static_cast<std::int32_t>((kMinimumCutLength + pitch - 1) / pitch);
}

namespace {

// The fields this page edits, compared as one value by ChangeCheck. FieldsOf fills them by
// position, so the order in both places must agree.
struct CutFields {
    std::uint32_t control, flags, value, interval;
    friend bool operator==(const CutFields&, const CutFields&) = default;
};

CutFields FieldsOf(const DevMode& dm) { return {dm.cutControl, dm.cutFlags, dm.cutValue, dm.cutInterval}; }

// Takes 64 bits so that the unsigned device mode fields and the signed counts both pass unchanged.
std::u16string CountText(std::int64_t value) { return FromUtf8(std::to_string(value)); }

class CutPage : public port::DialogController {
public:
    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        // Without a sheet the page still opens, but its handlers return early on the null context
        // and nothing is stored.
        ctx_ = CurrentSheet();
        std::int32_t status = 0;
        const ScreenDpi dpi = CurrentScreenDpi();
        ApplyPageLayout(dpi, dialog_, &CutPageLayout(), &status);
        LoadLayoutIcons(dpi, ctx_ ? ctx_->resources : nullptr, dialog_, &CutPageLayout(), &status);
        SetControlTexts(dialog, CutPageCaptions());
        AddTooltips(dialog, CutPageHelpTexts());
        dialog.SetEditFilter(kCount, port::EditFilter::Integer);
        // The arrows only deliver steps; the number itself lives in the edit. The range reaches
        // equally far both ways, and Spin returns the position to 0 so that there is room to step
        // in either direction.
        dialog.SetRange(kSpin, -kMaxCount, kMaxCount);
        dialog.SetPosition(kSpin, 0);
        ShowFields();
    }

    void Activate() override {
        if (!ctx_) return;
        snapshot_ = FieldsOf(ctx_->working);
        ShowFields();
    }

    void Destroy() override {
        std::int32_t status = 0;
        if (dialog_) ReleaseLayoutIcons(dialog_, &CutPageLayout(), &status);
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (!ctx_ || !dialog_ || showing_) return;
        if (id == kCount) {
            if (what == port::Notification::EditChanged) CountTyped();
            // Runs with showing_ clear, so a change notice raised by the tidied text is stored
            // through CountTyped.
            if (what == port::Notification::FocusLost) dialog_->SetText(kCount, IntegerOnLeave(dialog_->Text(kCount)));
            return;
        }
        if (what != port::Notification::Clicked) return;
        switch (id) {
        // The cutter and the defaults return at once because they refresh the controls and run
        // ChangeCheck themselves.
        case kCutter: CutterClicked(); return;
        case kDefaults: Defaults(); return;
        // Each mode has its own count, so the edit is refilled when the mode changes. The flags
        // are not rebuilt yet at this point, which is why ShowCountOfMode reads the radio and not
        // cutFlags.
        case kLabelMode:
        case kPageMode: ShowCountOfMode(); break;
        default: break;
        }
        EnableControls();
        RebuildFlags();
        dialog_->Redraw(kPicture);
        ChangeCheck();
    }

    void Spin(port::ControlId id, std::int32_t step) override {
        if (id != kSpin || !ctx_ || !dialog_) return;
        // Summed in 64 bits so that a large number in the edit plus the step cannot overflow
        // before the clamp.
        std::int64_t count = static_cast<std::int64_t>(ReadInteger(dialog_->Text(kCount))) + step;
        count = std::clamp<std::int64_t>(count, kMinCount, kMaxCount);
        // With the cutter on, the floor rises from 1 to the paper's minimum: at a pitch of 100, a
        // step down from 4 stays at 4.
        if (ctx_->working.cutControl != 0) count = std::max<std::int64_t>(count, MinimumCutCount(Paper()));
        SetCount(static_cast<std::int32_t>(count), true);
        dialog_->SetPosition(kSpin, 0);
        ChangeCheck();
        dialog_->Redraw(kPicture);
    }

    void Draw(port::ControlId id, port::Canvas& canvas) override {
        if (id != kPicture || !dialog_) return;
        const bool pageMode = dialog_->IsChecked(kPageMode);
        auto picture = port::LoadBitmapResource(ctx_ ? ctx_->resources : nullptr,
                                                pageMode ? rd::kBitmapCutPageMode : rd::kBitmapCutLabelMode);
        if (!picture) return;
        // Lines are drawn into a 24-bit copy of the picture, then the whole
        // is stretched over the control.
        port::Dib drawn = port::MakeDib(picture->width, picture->height);
        for (std::int32_t y = 0; y < picture->height; ++y) {
            for (std::int32_t x = 0; x < picture->width; ++x) drawn.SetPixel(x, y, picture->Pixel(x, y));
        }
        CutPictureState state;
        state.beforeFirst = dialog_->IsChecked(kBeforeFirst);
        state.afterLast = dialog_->IsChecked(kAfterLast);
        state.during = dialog_->IsChecked(kDuring);
        state.pageMode = pageMode;
        state.withinPage = dialog_->IsChecked(kWithinPage);
        state.count = ReadInteger(dialog_->Text(kCount));
        // Must come before the stretch, since the cut offsets are fixed in bitmap pixels and know
        // nothing of the control's size.
        DrawCutLines(drawn, state);
        const port::Size extent = canvas.Extent();
        canvas.StretchBitmap(drawn, {0, 0, extent.width, extent.height});
    }

    std::int32_t Apply() override {
        if (!ctx_ || !dialog_) return port::kApplyOk;
        // Checked first, so that a refused page is not reported as applied and keeps its changed
        // mark.
        if (StoredFormRefused(CheckStoredForm(ctx_->working))) return port::kApplyRefused;
        ReportPageApplied(kTemplate);
        dialog_->MarkChanged(false);
        return port::kApplyOk;
    }

    void Help() override { OpenHelpTopic(dialog_, kHelpTopic); }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, CutPageHelpTexts());
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, CutPageHelpTexts());
    }

private:
    DevMode& Working() { return ctx_->working; }
    const PaperRecord& Paper() { return ctx_->working.currentPaper; }

    // Shows the device mode's cut fields in the controls.
    void ShowFields() {
        if (!ctx_ || !dialog_) return;
        showing_ = true;
        const DevMode& dm = Working();
        const bool pageMode = (dm.cutFlags & kFlagPageMode) != 0;
        dialog_->SetChecked(kCutter, dm.cutControl != 0);
        dialog_->SetChecked(kBeforeFirst, (dm.cutFlags & kFlagBeforeFirst) != 0);
        dialog_->SetChecked(kAfterLast, (dm.cutFlags & kFlagAfterLast) != 0);
        dialog_->SetChecked(kDuring, (dm.cutFlags & kFlagDuring) != 0);
        dialog_->SetChecked(kPageMode, pageMode);
        dialog_->SetChecked(kLabelMode, !pageMode);
        dialog_->SetChecked(kWithinPage, (dm.cutFlags & kFlagWithinPage) != 0);
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
        showing_ = false;
        // Needs the radios already set, since they choose the count to show. It sets and clears
        // showing_ itself, so calling it inside the guarded part above would lift the guard early.
        ShowCountOfMode();
        EnableControls();
        dialog_->Redraw(kPicture);
    }

    // The count, unit and icon of the mode the radios show.
    void ShowCountOfMode() {
        showing_ = true;
        const bool pageMode = dialog_->IsChecked(kPageMode);
        const DevMode& dm = Working();
        dialog_->SetText(kCount, CountText(pageMode ? dm.cutValue : dm.cutInterval));
        dialog_->SetText(kUnit, LoadUiText(pageMode ? kTextPageModeUnit : kTextLabelModeUnit));
        dialog_->Show(kPageModeIcon, pageMode);
        dialog_->Show(kLabelModeIcon, !pageMode);
        showing_ = false;
    }

    void EnableControls() {
        const bool on = dialog_->IsChecked(kCutter);
        const bool during = on && dialog_->IsChecked(kDuring);
        const bool pageMode = dialog_->IsChecked(kPageMode);
        // Page mode uses the count only together with the within-page box. With the cutter, during
        // and page mode on but that box off, the radios and the box are enabled and the count is
        // not.
        const bool count = during && (!pageMode || dialog_->IsChecked(kWithinPage));
        for (auto id : {kBeforeFirst, kAfterLast, kDuring}) dialog_->Enable(id, on);
        for (auto id : {kLabelMode, kPageMode}) dialog_->Enable(id, during);
        dialog_->Enable(kWithinPage, during && pageMode);
        for (auto id : {kCountLabel, kCount, kSpin, kUnit}) dialog_->Enable(id, count);
    }

    void RebuildFlags() {
        // Built from zero out of the five controls, whether they are enabled or not, so a choice
        // survives while the cutter is off. During, page mode and within page together give
        // 0x1110.
        std::uint32_t flags = 0;
        if (dialog_->IsChecked(kBeforeFirst)) flags |= kFlagBeforeFirst;
        if (dialog_->IsChecked(kAfterLast)) flags |= kFlagAfterLast;
        if (dialog_->IsChecked(kDuring)) flags |= kFlagDuring;
        if (dialog_->IsChecked(kPageMode)) flags |= kFlagPageMode;
        if (dialog_->IsChecked(kWithinPage)) flags |= kFlagWithinPage;
        Working().cutFlags = flags;
    }

    // Stores a count in the field of the mode shown; writes it back into
    // the edit when `show` is set.
    void SetCount(std::int32_t value, bool show) {
        if (show) {
            showing_ = true;
            dialog_->SetText(kCount, CountText(value));
            showing_ = false;
        }
        const auto stored = static_cast<std::uint32_t>(value);
        // Uses the same mapping as ShowCountOfMode: page mode owns cutValue and label mode
        // cutInterval. The other mode's count is left alone.
        if (dialog_->IsChecked(kPageMode)) {
            Working().cutValue = stored;
        } else {
            Working().cutInterval = stored;
        }
    }

    void CountTyped() {
        const std::int32_t typed = ReadInteger(dialog_->Text(kCount));
        std::int32_t value = typed;
        // At a pitch of 100 a typed 2 becomes 4 while the cutter is on; with it off, 2 is kept. In
        // both cases 12000 ends as 9999.
        if (Working().cutControl != 0) value = std::max(value, MinimumCutCount(Paper()));
        // A count is never negative, even with the cutter off.
        value = std::clamp(value, 0, kMaxCount);
        // The edit is rewritten only when the number was corrected, so that accepted typing is not
        // disturbed.
        SetCount(value, value != typed);
        ChangeCheck();
        dialog_->Redraw(kPicture);
    }

    void CutterClicked() {
        DevMode& dm = Working();
        if (dialog_->IsChecked(kCutter)) {
            if (CutPitch(Paper()) < kMinimumCutLength) {
                ShowDriverMessage(dialog_, kMessageShortLabel);
                const auto minimum = static_cast<std::uint32_t>(MinimumCutCount(Paper()));
                // Both counts are raised, because either mode may be chosen later, and neither is
                // ever lowered: with a minimum of 4, a 2 becomes 4 and a 7 stays.
                dm.cutValue = std::max(dm.cutValue, minimum);
                dm.cutInterval = std::max(dm.cutInterval, minimum);
            }
            dm.cutControl = 1;
        } else {
            dm.cutControl = 0;
        }
        // Sets the controls from the device mode, so cutControl and the raised counts must be
        // stored before this.
        ShowFields();
        ChangeCheck();
    }

    void Defaults() {
        DevMode defaults{};
        // The defaults are built in a separate record so that only the four cut fields are taken
        // over. If they cannot be built, the working settings stay as they are.
        if (!BuildDefaultDevMode(ctx_->model, ctx_->printer, defaults)) return;
        DevMode& dm = Working();
        dm.cutControl = defaults.cutControl;
        dm.cutFlags = defaults.cutFlags;
        dm.cutValue = defaults.cutValue;
        dm.cutInterval = defaults.cutInterval;
        ShowFields();
        ChangeCheck();
        // ChangeCheck names the settings only when they differ from the snapshot; this call also
        // covers defaults that equal it.
        NameCurrentSettings();
    }

    void NameCurrentSettings() {
        DevMode& dm = Working();
        // The qualifier is needed: inside the class the plain name finds this method, which takes
        // no arguments.
        ktr::NameCurrentSettings(ctx_->model, dm);
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
    }

    void ChangeCheck() {
        if (FieldsOf(Working()) == snapshot_) return;
        NameCurrentSettings();
        dialog_->MarkChanged(true);
    }

    port::Dialog* dialog_ = nullptr;
    PropertySheetContext* ctx_ = nullptr;
    CutFields snapshot_{};
    bool showing_ = false; // the page itself is changing the controls
};

} // namespace

std::unique_ptr<port::DialogController> MakeCutPage() { return std::make_unique<CutPage>(); }

} // namespace ktr
