/*
 * Lets the user set the page order and print speed and draws a picture of the resulting sheet. The
 * click and scroll handlers write straight into the sheet's working device mode, which other pages
 * share, and ChangeCheck then compares it with a snapshot to decide whether the settings get a new
 * name and the sheet its changed mark. The snapshot is taken in Initialise and again in Activate,
 * so it stands for the settings as the page was last entered. Apply writes no settings, since the
 * device mode already holds them; it checks the stored form and reports the page. While the page
 * fills its own controls, showing_ keeps their notifications from being taken for user input.
 */
#include "ui/paper/layout_page.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/resources.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "rd/resource_ids.h"
#include "ui/colour/paper_summary.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/paper_page.h"
#include "ui/paper/paper_preview.h"
#include "ui/paper/print_speed.h"
#include "ui/paper/settings_name.h"
#include "ui/paper/stored_form_check.h"

namespace ktr {

using namespace layout_page;

namespace {

using port::ControlKind;

// The slow and fast icons lie at the same places as their automatic twins, so ShowSpeed has to
// show one pair and hide the other.
constexpr port::ControlTemplate kControls[] = {
    {kSettingsNameLabel, ControlKind::Text, 12, 10, 90, 14, u"Settings name:", false},
    {kSettingsName, ControlKind::Text, 104, 10, 300, 14, u"", false},
    {kSizePreview, ControlKind::Picture, 10, 32, 236, 150, u"", false},
    {kPicture, ControlKind::Picture, 10, 190, 236, 160, u"", false},
    {kPagesLabel, ControlKind::Text, 262, 32, 150, 14, u"Pages per sheet:", false},
    {kPages, ControlKind::Combo, 262, 48, 200, 200, u"", false},
    {kPagesIcon, ControlKind::Icon, 470, 44, 0, 0, u"", false},
    {kBorder, ControlKind::CheckBox, 262, 76, 200, 16, u"Borders", false},
    {kBorderIcon, ControlKind::Icon, 470, 72, 0, 0, u"", false},
    {kOrderGroup, ControlKind::Group, 262, 100, 318, 76, u"Page Order", false},
    {kNormalOrder, ControlKind::Radio, 274, 122, 200, 16, u"Normal", true},
    {kReverseOrder, ControlKind::Radio, 274, 146, 200, 16, u"Reverse", false},
    {kNormalIcon, ControlKind::Icon, 500, 118, 0, 0, u"", false},
    {kReverseIcon, ControlKind::Icon, 500, 142, 0, 0, u"", false},
    {kSpeedGroup, ControlKind::Group, 262, 184, 318, 128, u"Print Speed", false},
    {kAutomatic, ControlKind::CheckBox, 274, 204, 200, 16, u"Automatic", false},
    {kSpeed, ControlKind::TrackBar, 300, 232, 240, 28, u"", false},
    {kSpeedText, ControlKind::Text, 300, 266, 240, 14, u"", false},
    {kSlowIcon, ControlKind::Icon, 274, 236, 0, 0, u"", false},
    {kFastIcon, ControlKind::Icon, 546, 236, 0, 0, u"", false},
    {kAutoSlowIcon, ControlKind::Icon, 274, 236, 0, 0, u"", false},
    {kAutoFastIcon, ControlKind::Icon, 546, 236, 0, 0, u"", false},
    {kDefaults, ControlKind::Button, 482, 322, 98, 24, u"Defaults", false},
};
// The template's placements with the icons of the icon controls.
constexpr auto MakePlacements() {
    auto rows = PlacementsOf(kControls);
    const struct {
        port::ControlId control;
        std::uint32_t icon;
    } icons[] = {{kPagesIcon, rd::kIconLayoutPages},      {kBorderIcon, rd::kIconLayoutBorder},
                 {kNormalIcon, rd::kIconOrderNormal},     {kReverseIcon, rd::kIconOrderReverse},
                 {kSlowIcon, rd::kIconSpeedSlow},         {kFastIcon, rd::kIconSpeedFast},
                 {kAutoSlowIcon, rd::kIconSpeedAutoSlow}, {kAutoFastIcon, rd::kIconSpeedAutoFast}};
    for (auto& row : rows) {
        // Controls without an entry in the icon table keep the icon value that PlacementsOf gave
        // them.
        for (const auto& i : icons) {
            if (row.control == i.control) row.icon = i.icon;
        }
    }
    return rows;
}
// Kept as a named constant because kLayout below stores a pointer to its data, which must outlive
// the page.
constexpr auto kPlacements = MakePlacements();

constexpr port::DialogTemplate kLayoutTemplate{layout_page::kTemplate, kPageDesignWidth, kPageDesignHeight, kControls,
                                               std::size(kControls)};
constexpr DialogLayout kLayout{kPageDesignWidth, kPageDesignHeight, kPlacements.data(), kPlacements.size()};

constexpr ControlText kCaptions[] = {
    {kPagesLabel, 4447}, {kBorder, 4454},    {kOrderGroup, 4455}, {kNormalOrder, 4456},       {kReverseOrder, 4457},
    {kSpeedGroup, 4458}, {kAutomatic, 4460}, {kDefaults, 4463},   {kSettingsNameLabel, 4464},
};
// Icons and labels carry the text of the control they belong to. The same table feeds the tooltips
// and the context help, so both give the same answer.
constexpr ControlText kHelpTexts[] = {
    {kPicture, 5080},     {kBorder, 5073},       {kBorderIcon, 5073},        {kPagesLabel, 5072},
    {kPagesIcon, 5072},   {kPages, 5072},        {kNormalIcon, 5074},        {kNormalOrder, 5074},
    {kReverseIcon, 5075}, {kReverseOrder, 5075}, {kAutomatic, 5076},         {kSpeed, 5077},
    {kSlowIcon, 5077},    {kFastIcon, 5077},     {kAutoSlowIcon, 5077},      {kAutoFastIcon, 5077},
    {kDefaults, 5085},    {kSettingsName, 4834}, {kSettingsNameLabel, 4834}, {kSizePreview, 4995},
};

// The fields the page compares with its snapshot.
struct LayoutFields {
    // The defaulted comparison covers each member, so a field added here takes part in the change
    // check once FieldsOf fills it.
    std::uint32_t pagesPerSide, pageBorder, pageOrder;
    std::int32_t halftone, planes;
    std::uint32_t speed, formMode;
    std::u16string formPath;
    friend bool operator==(const LayoutFields&, const LayoutFields&) = default;
};
// The initialisers go by position and must keep the order of the members. The path is copied into
// a string of its own, so the snapshot does not follow later changes of the device mode.
LayoutFields FieldsOf(const DevMode& dm) {
    return {dm.pagesPerSide,           dm.pageBorder,   dm.pageOrder, dm.colourBlock.halftoneMethod,
            dm.colourBlock.planeCount, dm.paperOptionA, dm.formMode,  std::u16string(FieldText(dm.formPath))};
}

// Pages per sheet and the layout pictures of the resource library.
struct PagesPicture {
    std::uint32_t pages;
    std::uint32_t portrait, landscape;
    // The product of the two is the number of pages, such as 3 x 2 for six.
    std::int32_t columns, rows; // of the border grid, the rectangle wider than tall
};
// Two and six pages: the first picture for squat paper, the second for long.
constexpr PagesPicture kPictures[] = {
    {1, rd::kBitmapLayoutOnePortrait, rd::kBitmapLayoutOneLandscape, 1, 1},
    {2, rd::kBitmapLayoutTwoSquat, rd::kBitmapLayoutTwoLong, 2, 1},
    {4, rd::kBitmapLayoutFourPortrait, rd::kBitmapLayoutFourLandscape, 2, 2},
    {6, rd::kBitmapLayoutSixSquat, rd::kBitmapLayoutSixLong, 3, 2},
    {9, rd::kBitmapLayoutNinePortrait, rd::kBitmapLayoutNineLandscape, 3, 3},
    {16, rd::kBitmapLayoutSixteenPortrait, rd::kBitmapLayoutSixteenLandscape, 4, 4},
};
constexpr double kLongSideShare = 1 / 1.2;
constexpr double kShortSideShare = 0.8;
constexpr double kGridShare = 0.9;
constexpr std::int32_t kShadowOffset = 3;

class LayoutPage : public port::DialogController {
public:
    // Placement, icons, captions and tooltips need no sheet. What follows reads the sheet's
    // settings, so without one the page stays unfilled, and the handlers that touch settings test
    // ctx_ again.
    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        ctx_ = CurrentSheet();
        std::int32_t status = 0;
        const ScreenDpi dpi = CurrentScreenDpi();
        ApplyPageLayout(dpi, dialog_, &kLayout, &status);
        LoadLayoutIcons(dpi, ctx_ ? ctx_->resources : nullptr, dialog_, &kLayout, &status);
        SetControlTexts(dialog, kCaptions);
        AddTooltips(dialog, kHelpTexts);
        if (!ctx_) return;
        port::PrinterInfo2 info;
        // A failed printer query counts as not raw-only, which leaves the page order controls
        // usable.
        rawOnly_ = port::GetPrinterInfo(ctx_->printer, info) && (info.attributes & kRawOnly) != 0;
        snapshot_ = FieldsOf(Working());
        // With these controls hidden, the page count and border come from the device mode, and on
        // this page nothing but Defaults changes them.
        for (auto id : {kPagesLabel, kPages, kPagesIcon, kBorder, kBorderIcon}) {
            dialog_->Show(id, false);
            dialog_->Enable(id, false);
        }
        // The pages-per-sheet list is filled though hidden: its value still
        // decides the layout picture.
        dialog_->ClearItems(kPages);
        // The index serves as list position and as text offset: 9 pages stands at index 4 and
        // takes text 4933. A page count outside the table selects nothing.
        for (std::size_t i = 0; i < std::size(kPagesPerSheet); ++i) {
            dialog_->AddItem(kPages, LoadUiText(kFirstPagesText + static_cast<std::uint32_t>(i)));
            if (kPagesPerSheet[i] == Working().pagesPerSide) dialog_->SelectItem(kPages, static_cast<std::int32_t>(i));
        }
        ShowFields();
    }

    void Activate() override {
        if (!ctx_ || !dialog_) return;
        // Another page may have changed the shared settings meanwhile. Taking them as the new
        // baseline keeps those changes from being counted as made here.
        snapshot_ = FieldsOf(Working());
        ShowFields();
    }

    void Destroy() override {
        std::int32_t status = 0;
        // Must be given the same layout table that LoadLayoutIcons used.
        if (dialog_) ReleaseLayoutIcons(dialog_, &kLayout, &status);
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (!ctx_ || !dialog_ || showing_ || what != port::Notification::Clicked) return;
        DevMode& dm = Working();
        switch (id) {
        case kNormalOrder: dm.pageOrder = 0; break;
        case kReverseOrder: dm.pageOrder = 1; break;
        case kAutomatic: SpeedChanged(); break;
        // Returns instead of going on to ChangeCheck, because Defaults names the settings and
        // marks the sheet changed itself, even when the values equal the snapshot.
        case kDefaults: Defaults(); return;
        default: return;
        }
        ChangeCheck();
    }

    // The position passed in is ignored; SpeedChanged reads the track bar itself, so a scroll and
    // a click on the automatic box take the same path.
    void Scroll(port::ControlId id, std::int32_t) override {
        if (id != kSpeed || !ctx_ || showing_) return;
        SpeedChanged();
        ChangeCheck();
    }

    void Draw(port::ControlId id, port::Canvas& canvas) override {
        if (!ctx_) return;
        if (id == kSizePreview) DrawPaperPreview(ctx_->resources, canvas, Working(), kPreviewView);
        if (id == kPicture) DrawLayoutPicture(canvas);
    }

    std::int32_t Apply() override {
        if (!ctx_ || !dialog_) return port::kApplyOk;
        // A refusal leaves before the page is reported, so the changed mark stays on.
        if (StoredFormRefused(CheckStoredForm(Working()))) return port::kApplyRefused;
        ReportPageApplied(layout_page::kTemplate);
        dialog_->MarkChanged(false);
        return port::kApplyOk;
    }

    void Help() override { OpenHelpTopic(dialog_, kHelpTopic); }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, kHelpTexts);
    }

private:
    static constexpr std::uint32_t kRawOnly = 0x1000; // PRINTER_ATTRIBUTE_RAW_ONLY
    // The list's entries, texts 4929 to 4934.
    static constexpr std::uint32_t kPagesPerSheet[] = {1, 2, 4, 6, 9, 16};
    static constexpr std::uint32_t kFirstPagesText = 4929;

    // Needs a sheet: callers test ctx_ first.
    DevMode& Working() { return ctx_->working; }
    // Decides the range of the speed slider, whether the automatic choice is offered and which
    // speed Defaults sets.
    bool SlowMedia() { return static_cast<std::uint32_t>(Working().colourBlock.mediaCode) == paper::kSlowMediaClass; }

    void ShowFields() {
        showing_ = true;
        DevMode& dm = Working();
        const bool slow = SlowMedia();
        // The range is set before ShowSpeed places the slider, because the last valid position
        // depends on the media.
        dialog_->SetRange(kSpeed, 0, slow ? kLastSlowMediaPosition : kLastPosition);
        // Slow media: the automatic choice is cleared and disabled on the
        // page only; the device mode keeps what it holds.
        dialog_->Enable(kAutomatic, !slow);
        // Page order can be chosen with one page per side and on a printer that is not raw-only.
        // Otherwise the buttons are disabled but still show the stored order.
        const bool single = dm.pagesPerSide == 1;
        dialog_->Enable(kOrderGroup, single && !rawOnly_);
        dialog_->Enable(kNormalOrder, single && !rawOnly_);
        dialog_->Enable(kReverseOrder, single && !rawOnly_);
        // A stored order other than 1 counts as normal, so exactly one of the two buttons is
        // checked.
        dialog_->SetChecked(kNormalOrder, dm.pageOrder != 1);
        dialog_->SetChecked(kReverseOrder, dm.pageOrder == 1);
        dialog_->SetChecked(kBorder, dm.pageBorder != 0);
        ShowSpeed();
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
        showing_ = false;
        dialog_->Redraw(kPicture);
        dialog_->Redraw(kSizePreview);
        // The settings summary of the paper chosen on the paper page.
        dialog_->AddTooltip(kSizePreview, PaperSummaryText(dm.currentPaper, dm.inchUnits != 0).text);
    }

    // Splits the option word into its speed value and its automatic flag and sets the controls
    // from them. It leaves showing_ alone, so both callers set it around the call.
    void ShowSpeed() {
        const std::uint32_t option = Working().paperOptionA;
        const std::uint32_t value = option & kSpeedValueMask;
        const bool automatic = (option & kSpeedAutomatic) != 0 && !SlowMedia();
        std::int32_t position = PositionOfSpeed(value);
        // A stored speed above the limit for slow media is shown at the last position of the
        // shorter slider; the device mode is not changed here.
        if (SlowMedia() && value > paper::kSlowMediaMaxOption) position = kLastSlowMediaPosition;
        dialog_->SetPosition(kSpeed, position);
        dialog_->SetChecked(kAutomatic, automatic);
        dialog_->Enable(kSpeed, !automatic);
        dialog_->Enable(kSpeedText, !automatic);
        dialog_->Show(kSlowIcon, !automatic);
        dialog_->Show(kFastIcon, !automatic);
        dialog_->Show(kAutoSlowIcon, automatic);
        dialog_->Show(kAutoFastIcon, automatic);
        const auto text = SpeedText(value);
        // A value without a speed text clears the line, so the unit does not stand alone.
        dialog_->SetText(kSpeedText, text ? LoadUiText(*text) + LoadUiText(kTextSpeedUnit) : std::u16string());
    }

    void SpeedChanged() {
        DevMode& dm = Working();
        if (dialog_->IsChecked(kAutomatic)) {
            // Adding the flag keeps the speed value in the word. The slider therefore stays where
            // it was, and unticking the box later takes that position up again.
            dm.paperOptionA |= kSpeedAutomatic;
        } else {
            // Replaces the whole option word, not just the value bits. On slow media the box is
            // shown unticked, so moving the slider comes here and overwrites an automatic flag the
            // device mode still held.
            dm.paperOptionA = SpeedOfPosition(dialog_->Position(kSpeed));
        }
        showing_ = true;
        ShowSpeed();
        showing_ = false;
    }

    void Defaults() {
        DevMode defaults{};
        // Built apart from the working settings, so a failure leaves those untouched.
        if (!BuildDefaultDevMode(ctx_->model, ctx_->printer, defaults)) return;
        DevMode& dm = Working();
        dm.pagesPerSide = defaults.pagesPerSide;
        dm.pageBorder = defaults.pageBorder;
        dm.pageOrder = defaults.pageOrder;
        dm.colourBlock.halftoneMethod = defaults.colourBlock.halftoneMethod;
        // The media type is not reset on this page, so the default speed has to suit the media now
        // set.
        dm.paperOptionA = SlowMedia() ? paper::kSlowMediaMaxOption : defaults.paperOptionA;
        ShowFields();
        NameCurrentSettings(ctx_->model, dm);
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
        dialog_->MarkChanged(true);
    }

    void ChangeCheck() {
        DevMode& dm = Working();
        // Going back to the snapshot's values renames nothing, but it does not take back a name or
        // changed mark given earlier either.
        if (FieldsOf(dm) == snapshot_) return;
        NameCurrentSettings(ctx_->model, dm);
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
        dialog_->MarkChanged(true);
        dialog_->Redraw(kPicture);
    }

    void DrawLayoutPicture(port::Canvas& canvas) {
        const DevMode& dm = Working();
        const port::Size extent = canvas.Extent();
        // A page count missing from the table is drawn as one page per sheet.
        const PagesPicture* chosen = &kPictures[0];
        for (const auto& p : kPictures) {
            if (p.pages == dm.pagesPerSide) chosen = &p;
        }
        const bool portrait = dm.dmOrientation != paper::kLandscapeValue;
        const PaperRecord& paper = dm.currentPaper;
        const double wide = std::max(paper.printableWidth, paper.printableLength);
        // At least 1, so that an empty paper record still gives a usable comparison below.
        const double narrow = std::max(1u, std::min(paper.printableWidth, paper.printableLength));
        // Two and six pages choose their picture by the paper's shape, and
        // it lies turned on the page in one orientation.
        std::uint32_t picture = portrait ? chosen->portrait : chosen->landscape;
        bool turned = false;
        if (chosen->pages == 2 || chosen->pages == 6) {
            const double ratio = chosen->pages == 2 ? 2.0 : 1.5;
            // For printable sides of 180 and 100, two pages compare 180 with 200 and the paper is
            // squat; six pages compare 180 with 150 and it is long.
            const bool squat = wide < ratio * narrow;
            picture = squat ? chosen->portrait : chosen->landscape;
            // Squat paper in portrait and long paper in landscape lie turned. The swap of w and h
            // below then lays the page on its other side.
            turned = squat == portrait;
        }
        if (auto background = port::LoadBitmapResource(ctx_->resources, rd::kBitmapPreviewBackground)) {
            canvas.StretchBitmap(*background, {0, 0, extent.width, extent.height});
        }
        // Both sides follow from the canvas height alone: 160 gives a long side of 133 and a short
        // side of 106, fractions dropped.
        const auto longSide = static_cast<std::int32_t>(extent.height * kLongSideShare);
        const auto shortSide = static_cast<std::int32_t>(longSide * kShortSideShare);
        std::int32_t w = portrait ? shortSide : longSide, h = portrait ? longSide : shortSide;
        if (turned) std::swap(w, h);
        const port::Rect page{(extent.width - w) / 2, (extent.height - h) / 2, (extent.width + w) / 2,
                              (extent.height + h) / 2};
        const std::int32_t shadow = ScaleToScreen(CurrentScreenDpi().x, kShadowOffset);
        // Drawn before the page, which then covers it except for a strip at the right and bottom.
        canvas.FillRect({page.left + shadow, page.top + shadow, page.right + shadow, page.bottom + shadow}, kShadow);
        if (auto bitmap = port::LoadBitmapResource(ctx_->resources, picture)) {
            canvas.StretchBitmap(*bitmap, page);
        } else {
            // Without the picture a plain page is filled in, so the border grid below still has
            // something to lie on.
            canvas.FillRect(page, kPage);
        }
        if (dm.pageBorder == 0 || chosen->pages == 1) return;
        // The grid inside 90 % of the page, rows and columns swapped when
        // the page stands taller than wide.
        const std::int32_t columns = w >= h ? chosen->columns : chosen->rows;
        const std::int32_t rows = w >= h ? chosen->rows : chosen->columns;
        // A width of 106 gives a grid of 95, and the 11 left over put it 5 from the page's left
        // edge.
        const auto gw = static_cast<std::int32_t>(w * kGridShare), gh = static_cast<std::int32_t>(h * kGridShare);
        const port::Rect grid{page.left + (w - gw) / 2, page.top + (h - gh) / 2, page.left + (w - gw) / 2 + gw,
                              page.top + (h - gh) / 2 + gh};
        canvas.FrameRect(grid, kGrid);
        const port::Pen pen{kGrid, 1};
        // Starts at 1 and stops before the last column, since the frame already draws the outer
        // lines.
        for (std::int32_t c = 1; c < columns; ++c) {
            // Multiplying before dividing keeps rounding from adding up: a width of 119 in 3
            // columns puts the lines at 39 and 79.
            const std::int32_t x = grid.left + gw * c / columns;
            canvas.Line({x, grid.top}, {x, grid.bottom}, pen);
        }
        for (std::int32_t r = 1; r < rows; ++r) {
            const std::int32_t y = grid.top + gh * r / rows;
            canvas.Line({grid.left, y}, {grid.right, y}, pen);
        }
    }

    port::Dialog* dialog_ = nullptr;
    // Borrowed from CurrentSheet and not freed here; null when no sheet is open.
    PropertySheetContext* ctx_ = nullptr;
    LayoutFields snapshot_{};
    bool rawOnly_ = false;
    // Set while the page changes its own controls; Command and Scroll ignore what arrives
    // meanwhile.
    bool showing_ = false;
};

} // namespace

// The tables are compile-time constants of this unit, so the references stay valid for the whole
// run.
const port::DialogTemplate& LayoutPageTemplate() { return kLayoutTemplate; }
const DialogLayout& LayoutPageLayout() { return kLayout; }
std::unique_ptr<port::DialogController> MakeLayoutPage() { return std::make_unique<LayoutPage>(); }

} // namespace ktr
