/*
 * Lets the user pick paper, media, copies, scaling, orientation and stored favourites, and writes
 * each choice at once into the sheet's working device mode. Most handlers end in Compare, which
 * sets the settings against a snapshot and, where they differ, names them as current settings and
 * marks the sheet changed. Applying a favourite instead makes the result the new snapshot. The
 * small-margin setting has to be read before the paper list and favourites are filled, because it
 * decides which papers can be chosen. Custom sizes are kept per process in application mode and
 * merged into the printer's paper list. While the page writes to its own controls, showing_ makes
 * Command ignore their notifications.
 */
#include "ui/paper/paper_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "outside/di/zrt45di.h"
#include "platform/edit_filter.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "rd/resource_ids.h"
#include "ui/colour/paper_summary.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/numeric_edit.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/about_box.h"
#include "ui/paper/custom_paper_dialog.h"
#include "ui/paper/custom_size_record.h"
#include "ui/paper/cut_page.h"
#include "ui/paper/favourites.h"
#include "ui/paper/favourites_manager.h"
#include "ui/paper/paper_choice.h"
#include "ui/paper/paper_list.h"
#include "ui/paper/paper_page_tables.h"
#include "ui/paper/paper_preview.h"
#include "ui/paper/settings_list_dialog.h"
#include "ui/paper/settings_name.h"
#include "ui/paper/stored_form_check.h"

namespace ktr {

using namespace paper;

PaperPageSettings PaperPageSettingsOf(const DevMode& dm) {
    // The values go by position and must match the members' order. The orientation flags are
    // masked to the two lock bits, so a change in the other bits does not count as a change on
    // this page.
    return {dm.dmPaperSize, static_cast<std::int32_t>(dm.mediaNumber),
            dm.scalingOn,   dm.dmScale,
            dm.dmCopies,    dm.dmOrientation,
            dm.rotate180,   dm.orientationFlags & (kOrientationPortrait | kOrientationLandscape),
            dm.cutControl,  dm.cutValue,
            dm.cutInterval, dm.cutFlags};
}

// Raises the cut counts for labels too short to be cut singly. Counts are not lowered: with a
// minimum of 3, a value of 1 and an interval of 5 become 3 and 5. True means that the cutter is on
// and the pitch short, even if both counts were high enough before.
bool RaiseCutCounts(DevMode& dm) {
    if (dm.cutControl == 0 || CutPitch(dm.currentPaper) >= cut::kMinimumCutLength) return false;
    const auto minimum = static_cast<std::uint32_t>(MinimumCutCount(dm.currentPaper));
    dm.cutValue = std::max(dm.cutValue, minimum);
    dm.cutInterval = std::max(dm.cutInterval, minimum);
    return true;
}

namespace {

std::u16string NumberText(std::int64_t value) { return FromUtf8(std::to_string(value)); }

// Keeps at most `digits` characters of what was typed.
bool CutToLength(port::Dialog& dialog, port::ControlId id, std::size_t digits) {
    std::u16string text = dialog.Text(id);
    // Text that fits is not written back. Should SetText bring on another change notification, the
    // shortened text passes this test and the chain ends there.
    if (text.size() <= digits) return false;
    text.resize(digits);
    dialog.SetText(id, text);
    return true;
}

class PaperPage : public port::DialogController {
public:
    // Fills the page in a fixed order: printer facts and rights first, then the paper list, the
    // favourites and the media, and last the settings, which are selected in those lists.
    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        ctx_ = CurrentSheet();
        std::int32_t status = 0;
        const ScreenDpi dpi = CurrentScreenDpi();
        ApplyPageLayout(dpi, dialog_, &PaperPageLayout(), &status);
        if (port::Dialog* frame = dialog_->Parent()) {
            FitSheetFrame(dpi, frame, &kPaperPageFrame, &status);
            frame->Redraw(port::kWindow);
        }
        LoadLayoutIcons(dpi, ctx_ ? ctx_->resources : nullptr, dialog_, &PaperPageLayout(), &status);
        if (!ctx_) return;
        LoadFavouriteIcons(dpi);
        // Stays set until the end of the method, so that filling the lists does not run the
        // handlers for a user's choice.
        showing_ = true;
        const PrinterSettings settings(ctx_->printer);
        scalingAvailable_ = settings.Dword(pd::APUI_BSCALING, 0) != 0;
        // Held at the minimum or above, because the clamp in Spin needs an upper bound that is not
        // below the lower one.
        maxCopies_ = std::max<std::int32_t>(kMinCopies, DifmGetCopiesInf(ctx_->model));
        // Taken before FillPapers, which may put another paper into the device mode. The next
        // Compare then sees that replacement as a change.
        snapshot_ = PaperPageSettingsOf(Working());
        // Has to come before FillPapers and FillFavourites, which both judge papers by it.
        smallMargin_ = SpecialSettingsAllowed(settings);
        fullAccess_ = CanAdministerPrinter(dialog_, ctx_->printerName, false);

        FillPapers();
        // The first byte holds the flag, so a missing or empty value leaves the box as it is.
        if (const auto special = settings.Bytes(pd::APUI_SPECIALSET); special && !special->empty()) {
            dialog_->SetChecked(kSpecialSetting, ((*special)[0] & kSpecialSettingShown) != 0);
        }
        // The box shows the printer's setting and cannot be changed on this page.
        dialog_->Enable(kSpecialSetting, false);
        UpdateCustomPaperButton();

        // Comes after the paper list, because selecting the favourite checks the paper that
        // FillPapers left in the device mode.
        FillFavourites();
        FillMedia();

        dialog_->SetEditFilter(kCopies, port::EditFilter::Integer);
        dialog_->SetEditFilter(kScale, port::EditFilter::Decimal);
        dialog_->SetTextLimit(kCopies, static_cast<std::int32_t>(kCopiesDigits));
        dialog_->SetTextLimit(kScale, static_cast<std::int32_t>(kScaleDigits));
        dialog_->SetRange(kCopiesSpin, kMinCopies, maxCopies_);
        // Needs papers_ and media_ filled, since it looks up the list positions in them.
        ShowSettings();
        if (!scalingAvailable_) {
            for (auto id : {kScaleGroup, kScaling, kScale, kScaleUnit, kScaleLabel}) {
                dialog_->Show(id, false);
                dialog_->Enable(id, false);
            }
        }
        SetControlTexts(dialog, PaperPageCaptions());
        AddTooltips(dialog, PaperPageHelpTexts());
        UpdateTooltips();
        showing_ = false;
    }

    void Activate() override {
        if (!ctx_ || !dialog_) return;
        showing_ = true;
        // Changes made before this point, here or on another page, become part of the baseline.
        snapshot_ = PaperPageSettingsOf(Working());
        dialog_->SetText(kCopies, NumberText(Working().dmCopies));
        const bool smallMargin = SpecialSettingsAllowed(PrinterSettings(ctx_->printer));
        // The small-margin setting belongs to the printer and can change while another page is in
        // front. The list is rebuilt only when it did.
        if (smallMargin != smallMargin_) {
            // The list marks its papers anew, and a marked paper in the
            // device mode is replaced by the first one: whether the paper
            // held became unavailable is read from its new list entry.
            const std::uint32_t held = Working().currentPaper.paperNumber;
            smallMargin_ = smallMargin;
            FillPapers();
            const auto entry = std::find_if(papers_.begin(), papers_.end(),
                                            [held](const PaperRecord& p) { return p.paperNumber == held; });
            if (entry != papers_.end() && !PaperSelectable(*entry, smallMargin_)) {
                showing_ = false;
                Defaults();
                // Defaults leaves showing_ off, so it is set again to cover the selection made by
                // SelectFavourite.
                showing_ = true;
            }
        }
        SelectFavourite();
        showing_ = false;
    }

    void Destroy() override {
        std::int32_t status = 0;
        if (dialog_) ReleaseLayoutIcons(dialog_, &PaperPageLayout(), &status);
        // The entries refer to the icons destroyed below, so the list is emptied first.
        if (dialog_) dialog_->ClearItems(kFavourites);
        for (port::IconHandle& icon : favouriteIcons_) {
            if (icon) port::DestroyIcon(icon);
            // A cleared handle keeps a second call from destroying the same icon twice.
            icon = nullptr;
        }
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (!ctx_ || !dialog_ || showing_) return;
        // Lists and edits come first, since they report selections and typing; the second switch
        // handles clicks alone.
        switch (id) {
        case kCopies:
            // Copies take effect with each keystroke. The scale below is just cut to length while
            // typing and goes into the device mode when the edit loses the focus.
            if (what == port::Notification::EditChanged || what == port::Notification::FocusLost) CopiesTyped();
            return;
        case kScale:
            if (what == port::Notification::EditChanged) CutToLength(*dialog_, kScale, kScaleDigits);
            if (what == port::Notification::FocusLost) ScaleLeft();
            return;
        case kPaper:
            if (what == port::Notification::SelectionChanged) PaperChosen();
            return;
        case kMedia:
            if (what == port::Notification::SelectionChanged) MediaChosen();
            return;
        case kFavourites:
            if (what == port::Notification::SelectionChanged) FavouriteChosen();
            return;
        default: break;
        }
        if (what != port::Notification::Clicked) return;
        switch (id) {
        case kScaling: ScalingClicked(); break;
        case kPortrait:
        case kLandscape:
        case kOrientationLock: OrientationClicked(); break;
        case kRotate:
            Working().rotate180 = dialog_->IsChecked(kRotate) ? 1 : 0;
            Compare();
            RedrawPreviews();
            break;
        case kDefaults: Defaults(); break;
        case kManageFavourites: ManageFavourites(); break;
        case kSettingsList: RunSettingsListDialog(dialog_, Working()); break;
        case kAbout: RunAboutBox(dialog_); break;
        case kCustomPaper: CustomPaper(); break;
        default: break;
        }
    }

    void Spin(port::ControlId id, std::int32_t step) override {
        if (id != kCopiesSpin || !ctx_ || !dialog_) return;
        // Starts from the text in the edit and adds in 64 bits, so the sum cannot overflow before
        // it is clamped. A step beyond either end stays at that end.
        const std::int64_t copies = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(ReadInteger(dialog_->Text(kCopies))) + step, kMinCopies, maxCopies_);
        dialog_->SetText(kCopies, NumberText(copies));
        // Setting the text does not store the number by itself; this call puts it into the device
        // mode and marks the sheet.
        CopiesTyped();
    }

    void Draw(port::ControlId id, port::Canvas& canvas) override {
        if (!ctx_) return;
        if (id == kSizePreview) DrawPaperPreview(ctx_->resources, canvas, Working(), kPreviewView);
        if (id == kPicturePreview) DrawPaperPicture(ctx_->resources, canvas, Working(), kPreviewView);
    }

    std::int32_t Apply() override {
        if (!ctx_ || !dialog_) return port::kApplyOk;
        // When the form is refused, the page is not reported and the sheet keeps its changed mark.
        if (StoredFormRefused(CheckStoredForm(Working()))) return port::kApplyRefused;
        ReportPageApplied(kTemplate);
        dialog_->MarkChanged(false);
        return port::kApplyOk;
    }

    void Help() override { OpenHelpTopic(dialog_, kHelpTopic); }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, PaperPageHelpTexts());
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, PaperPageHelpTexts());
    }

private:
    DevMode& Working() { return ctx_->working; }
    // In this mode the process's custom size stands in the paper list. Managing favourites is
    // reserved for the other mode.
    bool ApplicationMode() const { return !ctx_->readOnly; }

    // Reads the paper list again (in application mode with the custom size
    // of the process), fills the drop-down and takes the selected paper.
    void FillPapers() {
        // Without a paper table the list is empty, and the device mode then keeps its paper.
        papers_ = PrinterSettings(ctx_->printer).PaperTable().value_or(std::vector<PaperRecord>{});
        DevMode& dm = Working();
        if (ApplicationMode()) {
            PaperRecord& custom = ProcessCustomSize();
            // Both the embedded record and the public paper number must name the user-defined
            // paper before the record counts as a custom size.
            if (dm.currentPaper.paperNumber == kUserDefinedPaper && dm.dmPaperSize == kUserDefinedPaper) {
                for (auto& p : papers_) {
                    if (p.paperNumber == kUserDefinedPaper) p = dm.currentPaper;
                }
                // The device mode's size is taken over when the process holds none yet. A size
                // already held stays and, in the step below, replaces the one just put into the
                // list.
                if (!HoldsCustomSize(custom)) custom = dm.currentPaper;
            }
            if (HoldsCustomSize(custom)) {
                for (auto& p : papers_) {
                    if (p.paperNumber == kUserDefinedPaper) p = custom;
                }
            }
        }
        const std::int32_t chosen =
            FillPaperList(*dialog_, kPaper, papers_, smallMargin_, static_cast<std::uint16_t>(dm.dmPaperSize));
        if (papers_.empty()) return;
        dialog_->SelectItem(kPaper, chosen);
        const bool unitsInch = dm.inchUnits != 0;
        // When the wanted paper is marked or missing, the position is 0, and the device mode moves
        // to the first paper along with the list.
        TakePaper(dm, papers_[static_cast<std::size_t>(chosen)]);
        // The unit held before is written back, so refilling the list does not change how sizes
        // are shown.
        dm.inchUnits = unitsInch ? 1 : 0;
    }

    // Does more than switch the button. In application mode it may also give the process a first
    // custom size and put that size into the device mode, so callers run it before ShowSettings.
    void UpdateCustomPaperButton() {
        bool enabled = fullAccess_;
        const DevMode& dm = Working();
        if (enabled && !ApplicationMode()) {
            enabled = dm.currentPaper.fieldMask != 0;
        } else if (enabled) {
            PaperRecord& custom = ProcessCustomSize();
            const PrinterSettings settings(ctx_->printer);
            const std::uint32_t presets = settings.Dword(pd::APUI_PAPERSUPCOUNT, 0);
            // The count is one more than the index of the last preset: 5 takes papers_[4]. Zero or
            // a count beyond the list is passed over, as it would read outside the vector.
            if (!HoldsCustomSize(custom) && presets != 0 && presets <= papers_.size()) custom = papers_[presets - 1];
            enabled = static_cast<std::uint16_t>(dm.dmPaperSize) == kUserDefinedPaper;
            // Tested again, because the preset copied in above need not be a custom size.
            if (enabled && HoldsCustomSize(custom)) TakePaperKeepingUnits(custom);
        }
        dialog_->Enable(kCustomPaper, enabled);
    }

    void TakePaperKeepingUnits(const PaperRecord& record) {
        DevMode& dm = Working();
        const std::uint32_t units = dm.inchUnits;
        TakePaper(dm, record);
        dm.inchUnits = units;
    }

    void FillFavourites() {
        std::string error;
        favourites_ = ReadFavourites(PrinterSettings(ctx_->printer), error);
        // Managing needs readable favourites, full access to the printer and a sheet that is not
        // in application mode.
        dialog_->Enable(kManageFavourites, favourites_ && !ApplicationMode() && fullAccess_);
        dialog_->ClearItems(kFavourites);
        if (!favourites_) {
            // Unreadable favourites leave the list empty; the rest of the
            // page works as usual.
            dialog_->Enable(kFavourites, false);
            ShowDriverMessage(dialog_, favourites::kMessageUnreadable);
            return;
        }
        dialog_->Enable(kFavourites, true);
        const auto entry = [this](const std::u16string& name, FavouriteIcon icon) {
            // A negative index means the entry was not added, so there is nothing to give an icon
            // to.
            const std::int32_t index = dialog_->AddItem(kFavourites, name);
            if (index >= 0) dialog_->SetItemIcon(kFavourites, index, favouriteIcons_[icon]);
        };
        // The two fixed entries go in before the stored ones. A list position at or past
        // kFixedEntries thus maps to a slot by subtraction, as SelectFavourite does.
        entry(LoadUiText(kTextCurrentSettings), kIconCurrent);
        entry(LoadUiText(kTextDefaultSettings), kIconDefaults);
        for (std::size_t i = 0; i < favourites_->count; ++i) {
            const bool available = FavouritePaperAvailable(favourites_->block.slots[i].settings, smallMargin_);
            // A favourite whose paper cannot be used stays in the list with another icon, so the
            // positions behind it still match their slots.
            entry(favourites_->Name(i), available ? kIconStored : kIconUnavailable);
        }
        SelectFavourite();
    }

    // The drop-down's pictures, 16 x 16 design pixels on this screen.
    enum FavouriteIcon { kIconCurrent, kIconDefaults, kIconStored, kIconUnavailable, kIconCount };
    void LoadFavouriteIcons(ScreenDpi dpi) {
        // Indexed by FavouriteIcon, so the order must follow the enumeration.
        static constexpr std::uint32_t kIds[kIconCount] = {rd::kIconFavouriteCurrent, rd::kIconFavouriteDefaults,
                                                           rd::kIconFavourite, rd::kIconFavouriteUnavailable};
        const port::Size size{ScaleToScreen(dpi.x, kFavouriteIconSize), ScaleToScreen(dpi.y, kFavouriteIconSize)};
        for (std::size_t i = 0; i < kIconCount; ++i) {
            if (favouriteIcons_[i]) port::DestroyIcon(favouriteIcons_[i]);
            favouriteIcons_[i] = port::LoadIconResource(ctx_->resources, kIds[i], size);
        }
    }

    void SelectFavourite() {
        if (!favourites_) return;
        DevMode& dm = Working();
        const std::uint32_t position = dm.entrySetNumber;
        // The first test keeps the unsigned subtraction from wrapping for the fixed entries. A
        // slot past the count or no longer in use turns the settings into unnamed current ones.
        if (position >= favourites::kFixedEntries &&
            (position - favourites::kFixedEntries >= favourites_->count ||
             favourites_->block.slots[position - favourites::kFixedEntries].inUse != favourites::kInUse)) {
            NameCurrentSettings(ctx_->model, dm);
        } else if (!PaperSelectable(dm.currentPaper, smallMargin_)) {
            NameCurrentSettings(ctx_->model, dm);
            ShowUiTextMessage(kTextFavouritePaperUnavailable);
        }
        // Reads the number from the device mode again instead of using the position above, since
        // NameCurrentSettings may have changed it.
        dialog_->SelectItem(kFavourites, static_cast<std::int32_t>(dm.entrySetNumber));
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
    }

    void FillMedia() {
        media_ = ctx_->media;
        dialog_->ClearItems(kMedia);
        // A media number that is not in the list shows the first entry, while the device mode
        // keeps its own number.
        std::int32_t chosen = 0;
        for (std::size_t i = 0; i < media_.size(); ++i) {
            dialog_->AddItem(kMedia, FieldText(media_[i].mediaName));
            if (media_[i].mediaNumber == Working().mediaNumber) chosen = static_cast<std::int32_t>(i);
        }
        if (!media_.empty()) dialog_->SelectItem(kMedia, chosen);
    }

    // The device mode's settings in the controls.
    void ShowSettings() {
        // The earlier state is put back at the end, so a caller that has set showing_ itself, such
        // as Initialise, stays covered.
        const bool was = showing_;
        showing_ = true;
        const DevMode& dm = Working();
        dialog_->SelectItem(
            kPaper, static_cast<std::int32_t>(PaperPosition(papers_, static_cast<std::uint16_t>(dm.dmPaperSize))));
        for (std::size_t i = 0; i < media_.size(); ++i) {
            if (media_[i].mediaNumber == dm.mediaNumber) dialog_->SelectItem(kMedia, static_cast<std::int32_t>(i));
        }
        dialog_->SetText(kCopies, NumberText(dm.dmCopies));
        dialog_->SetChecked(kScaling, dm.scalingOn != 0);
        dialog_->SetText(kScale, NumberText(dm.dmScale));
        // The scale can be typed when the printer offers scaling and the settings have it on.
        dialog_->Enable(kScale, scalingAvailable_ && dm.scalingOn != 0);
        dialog_->Enable(kScaleLabel, scalingAvailable_ && dm.scalingOn != 0);
        dialog_->SetChecked(kPortrait, dm.dmOrientation != kLandscapeValue);
        dialog_->SetChecked(kLandscape, dm.dmOrientation == kLandscapeValue);
        dialog_->SetChecked(kRotate, dm.rotate180 != 0);
        // A paper of this kind fixes the rotation, so the box shows the state but cannot be
        // clicked.
        const bool forced = dm.currentPaper.paperKind == paper_list::kKindForcedRotation;
        dialog_->Enable(kRotate, !forced);
        dialog_->SetChecked(kOrientationLock,
                            (dm.orientationFlags & (kOrientationPortrait | kOrientationLandscape)) != 0);
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
        showing_ = was;
        RedrawPreviews();
    }

    void RedrawPreviews() {
        dialog_->Redraw(kSizePreview);
        dialog_->Redraw(kPicturePreview);
        UpdateTooltips();
    }

    // The settings summary over the size preview; the whole name of the
    // chosen favourite over the favourites drop-down.
    void UpdateTooltips() {
        const DevMode& dm = Working();
        dialog_->AddTooltip(kSizePreview, PaperSummaryText(dm.currentPaper, dm.inchUnits != 0).text);
        dialog_->AddTooltip(kFavourites, FieldText(dm.entrySetName));
    }

    void ShowUiTextMessage(std::uint32_t text) {
        port::ShowMessageBox(dialog_, LoadUiText(text), LoadUiText(kCaptionPaperUnavailable),
                             port::kStyleOk | port::kStyleWarning);
    }

    // The change check: the settings against the snapshot.
    void Compare(bool copiesChanged = false) {
        DevMode& dm = Working();
        if (PaperPageSettingsOf(dm) == snapshot_) {
            dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
            // Typing a copy count marks the sheet even when the number equals the snapshot's;
            // CopiesTyped asks for this.
            if (copiesChanged) dialog_->MarkChanged(true);
            return;
        }
        // Naming comes first, because the text and the selected position are then read from the
        // device mode.
        NameCurrentSettings(ctx_->model, dm);
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
        showing_ = true;
        dialog_->SelectItem(kFavourites, static_cast<std::int32_t>(dm.entrySetNumber));
        showing_ = false;
        UpdateTooltips();
        dialog_->MarkChanged(true);
    }

    void CutPitchCheck() {
        if (RaiseCutCounts(Working())) ShowDriverMessage(dialog_, kMessageShortLabel);
    }

    void PaperChosen() {
        std::int32_t index = dialog_->SelectedItem(kPaper);
        // Also makes sure that the list has a first paper for the fallback below.
        if (index < 0 || static_cast<std::size_t>(index) >= papers_.size()) return;
        PaperChoiceResult result = ChoosePaper(Working(), papers_[static_cast<std::size_t>(index)], smallMargin_);
        if (!result.taken) {
            ShowUiTextMessage(kTextPaperUnavailable);
            showing_ = true;
            dialog_->SelectItem(kPaper, 0);
            showing_ = false;
            // Passing true for the small-margin setting makes the first paper selectable whatever
            // its mark, so the fallback is not refused in turn.
            result = ChoosePaper(Working(), papers_[0], true);
        }
        if (result.cutCountsRaised) ShowDriverMessage(dialog_, kMessageShortLabel);
        // May replace the paper in the device mode by the process's custom size, so it runs before
        // the settings are shown and compared.
        UpdateCustomPaperButton();
        ShowSettings();
        Compare();
    }

    void MediaChosen() {
        const std::int32_t index = dialog_->SelectedItem(kMedia);
        if (index < 0 || static_cast<std::size_t>(index) >= media_.size()) return;
        // The media is already in the device mode when the message appears; an answer of 0 means
        // there is nothing to say.
        if (const std::uint32_t message = ChooseMedia(Working(), media_[static_cast<std::size_t>(index)])) {
            ShowDriverMessage(dialog_, message);
        }
        Compare();
    }

    void CopiesTyped() {
        CutToLength(*dialog_, kCopies, kCopiesDigits);
        std::int32_t copies = ReadInteger(dialog_->Text(kCopies));
        // A number outside the printer's range is replaced at once by the minimum, in the edit as
        // well as in the device mode. A count above the maximum does not become the maximum.
        if (copies < kMinCopies || copies > maxCopies_) {
            copies = kMinCopies;
            showing_ = true;
            dialog_->SetText(kCopies, NumberText(copies));
            showing_ = false;
        }
        Working().dmCopies = static_cast<std::int16_t>(copies);
        Compare(true);
    }

    void ScaleLeft() {
        // Clamped to 0 to 999 before the cast, so the number fits the 16-bit field: 1200 would be
        // stored as 999.
        Working().dmScale = static_cast<std::int16_t>(std::clamp(ReadInteger(dialog_->Text(kScale)), 0, 999));
        Compare();
    }

    void ScalingClicked() {
        DevMode& dm = Working();
        const bool on = dialog_->IsChecked(kScaling);
        dm.scalingOn = on ? 1 : 0;
        // Switching off stores full scale but leaves the typed number in the edit. Ticking the box
        // again takes that number back, unless ShowSettings has rewritten the edit meanwhile.
        dm.dmScale =
            on ? static_cast<std::int16_t>(std::clamp(ReadInteger(dialog_->Text(kScale)), 0, 999)) : kFullScale;
        dialog_->Enable(kScale, on);
        dialog_->Enable(kScaleLabel, on);
        Compare();
    }

    void OrientationClicked() {
        DevMode& dm = Working();
        const bool portrait = dialog_->IsChecked(kPortrait);
        dm.dmOrientation = portrait ? kPortraitValue : kLandscapeValue;
        // Both lock bits are cleared first, so at most one is set and it agrees with the
        // orientation: with the lock ticked, a change from portrait to landscape moves the lock
        // too.
        dm.orientationFlags &= ~(kOrientationPortrait | kOrientationLandscape);
        if (dialog_->IsChecked(kOrientationLock)) {
            dm.orientationFlags |= portrait ? kOrientationPortrait : kOrientationLandscape;
        }
        Compare();
        // Compare does not redraw the previews, so the new orientation would not show without
        // this.
        RedrawPreviews();
    }

    void Defaults() {
        DevMode& dm = Working();
        // Asked before the media is overwritten below, as afterwards the old media type is gone.
        if (static_cast<std::uint32_t>(dm.colourBlock.mediaCode) == kSlowMediaClass) {
            ShowDriverMessage(dialog_, kMessageSlowMediaLeft);
        }
        DevMode defaults{};
        if (!BuildDefaultDevMode(ctx_->model, ctx_->printer, defaults)) return;
        dm.dmCopies = defaults.dmCopies;
        dm.dmOrientation = defaults.dmOrientation;
        dm.rotate180 = defaults.rotate180;
        // Takes the two lock bits from the defaults and keeps the other bits of the word as they
        // are.
        dm.orientationFlags = (dm.orientationFlags & ~(kOrientationPortrait | kOrientationLandscape)) |
                              (defaults.orientationFlags & (kOrientationPortrait | kOrientationLandscape));
        dm.dmDefaultSource = defaults.dmDefaultSource;
        TakePaperKeepingUnits(defaults.currentPaper);
        // TakePaper derives width and length from the record; the default device mode's own values
        // then replace them.
        dm.dmPaperWidth = defaults.dmPaperWidth;
        dm.dmPaperLength = defaults.dmPaperLength;
        dm.colourBlock.mediaCode = defaults.colourBlock.mediaCode;
        dm.mediaNumber = defaults.mediaNumber;
        dm.scalingOn = defaults.scalingOn;
        dm.dmScale = defaults.dmScale;
        NameCurrentSettings(ctx_->model, dm);
        UpdateCustomPaperButton();
        ShowSettings();
        dialog_->SetChecked(kScaling, false);
        dialog_->Enable(kScale, false);
        showing_ = true;
        dialog_->SelectItem(kFavourites, static_cast<std::int32_t>(kCurrentSettingsPosition));
        showing_ = false;
        // Marked without a comparison, and the snapshot is not renewed: later edits are still
        // measured against the settings from before the reset.
        dialog_->MarkChanged(true);
    }

    void FavouriteChosen() {
        std::string error;
        // Read anew, so that the position is applied to the favourites as they are stored now. If
        // they cannot be read, nothing is applied.
        favourites_ = ReadFavourites(PrinterSettings(ctx_->printer), error);
        const std::int32_t index = dialog_->SelectedItem(kFavourites);
        if (!favourites_ || index < 0) return;
        ApplyPosition(static_cast<std::uint32_t>(index));
    }

    // Puts the favourite at a list position into the device mode and shows it. The caller must
    // have checked that favourites_ holds a value, as it is dereferenced here.
    void ApplyPosition(std::uint32_t position) {
        DevMode& dm = Working();
        const ApplyResult result =
            ApplyFavourite(dm, position, *favourites_, papers_, smallMargin_, ctx_->model, ctx_->printer);
        if (result == ApplyResult::Unavailable) {
            ShowUiTextMessage(kTextFavouriteUnavailable);
            showing_ = true;
            // The refused favourite is still selected in the list, so the selection goes back to
            // the current settings.
            dialog_->SelectItem(kFavourites, static_cast<std::int32_t>(kCurrentSettingsPosition));
            showing_ = false;
            dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
            return;
        }
        if (result == ApplyResult::Empty) return;
        CutPitchCheck();
        UpdateCustomPaperButton();
        // Taken after the cut check and the button update, which can both alter the device mode.
        // The favourite as finally applied is the new baseline, so it keeps its name until the
        // user changes something.
        snapshot_ = PaperPageSettingsOf(dm);
        ShowSettings();
        showing_ = true;
        dialog_->SelectItem(kFavourites, static_cast<std::int32_t>(dm.entrySetNumber));
        showing_ = false;
        UpdateTooltips();
        dialog_->MarkChanged(true);
    }

    void CustomPaper() {
        DevMode& dm = Working();
        // Saved before the dialog runs, to be put back if the user does not confirm.
        const std::uint32_t units = dm.inchUnits;
        const CustomPaperOutcome outcome = RunCustomPaperDialog(dialog_, *ctx_, ApplicationMode());
        if (!outcome.ran) return;
        const PaperRecord& paper = outcome.paper;
        // Compares the new paper with the one still in the device mode, so it must come before the
        // record is replaced below. Leaving a forced-rotation paper clears the rotation; between
        // two ordinary papers it stays as set.
        if (paper.paperKind == paper_list::kKindForcedRotation) {
            dm.rotate180 = 1;
        } else if (dm.currentPaper.paperKind == paper_list::kKindForcedRotation) {
            dm.rotate180 = 0;
        }
        // A record of another number is no custom size: the process's one
        // stays as it was.
        if (ApplicationMode() && HoldsCustomSize(paper)) ProcessCustomSize() = paper;
        // A confirmed paper goes into the public fields as well and brings the dialog's unit.
        // Otherwise only the embedded record is replaced and the earlier unit returns.
        if (outcome.confirmed) {
            TakePaper(dm, paper);
            dm.inchUnits = outcome.unitsInch;
        } else {
            dm.currentPaper = paper;
            dm.inchUnits = units;
        }
        CutPitchCheck();
        smallMargin_ = SpecialSettingsAllowed(PrinterSettings(ctx_->printer));
        showing_ = true;
        // Runs after the process's custom size and the small-margin setting are up to date, as the
        // new list is built from both.
        FillPapers();
        showing_ = false;
        UpdateCustomPaperButton();
        ShowSettings();
        Compare();
    }

    void ManageFavourites() {
        std::uint32_t position = 0;
        if (!RunFavouritesManager(dialog_, Working(), position)) return;
        // Set before the refill, because FillFavourites selects the entry by this number.
        Working().entrySetNumber = position;
        showing_ = true;
        FillFavourites();
        showing_ = false;
        // The refill reads the favourites again and can fail, and ApplyPosition needs them.
        if (favourites_) ApplyPosition(position);
    }

    port::Dialog* dialog_ = nullptr;
    PropertySheetContext* ctx_ = nullptr;
    PaperPageSettings snapshot_{};
    // Kept in the order of the drop-down, so a selected position is used directly as an index;
    // media_ works the same way.
    std::vector<PaperRecord> papers_;
    std::vector<MediaRecord> media_;
    // Empty when the favourites could not be read, which is not the same as a readable set without
    // entries.
    std::optional<Favourites> favourites_;
    // Owned by the page: LoadFavouriteIcons replaces them and Destroy frees them.
    port::IconHandle favouriteIcons_[kIconCount] = {};
    bool scalingAvailable_ = false;
    bool smallMargin_ = false;
    bool fullAccess_ = false;
    std::int32_t maxCopies_ = 1;
    bool showing_ = false; // the page itself is changing the controls
};

} // namespace

std::unique_ptr<port::DialogController> MakePaperPage() { return std::make_unique<PaperPage>(); }

} // namespace ktr
