/*
 * Builds the utility page from a single button table: the dialog template, the layout, the visible
 * set, the labels, the help texts and the pictures are all derived from it. One controller class
 * serves both the printer sheet and the document sheet, and a flag given at construction selects
 * the button mask, the help topic and whether the working device mode is refreshed. A click runs a
 * maintenance operation directly or opens a setting dialog, for some buttons after checks of
 * rights, printer state or current settings. Initialise must run first, since it stores the dialog
 * and the sheet context that the other handlers use.
 */
#include "ui/utility/utility_page.h"

#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "platform/modal_dialog.h"
#include "platform/resources.h"
#include "rd/resource_ids.h"
#include "ui/colour/receipt_registration.h"
#include "ui/core/page_services.h"
#include "ui/core/printer_settings.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/screen_dpi.h"
#include "ui/paper/dialog_layout.h"
#include "ui/paper/file_port.h"
#include "ui/utility/alignment_dialogs.h"
#include "ui/utility/head_alignment.h"
#include "ui/utility/information_dialog.h"
#include "ui/utility/maintenance.h"
#include "ui/utility/printer_wait.h"
#include "ui/utility/setting_dialogs.h"
#include "ui/utility/user_media_dialog.h"

namespace ktr {

using namespace utility;

namespace {

// Table order is grid order, the first eight rows filling the left column. The last value is the
// bit tested against the mask; E, I, O and Q share 0x2000, so they are shown or hidden together.
constexpr UtilityButton kButtons[] = {
    {1075, u'C', 6035, 4484, 5029, rd::kButtonCleaning.normal, rd::kButtonCleaning.pressed, 0x1},
    {1076, u'D', 6018, 4486, 5031, rd::kButtonDeepCleaning.normal, rd::kButtonDeepCleaning.pressed, 0x2},
    {1086, u'F', 6019, 4485, 5030, rd::kButtonFeed.normal, rd::kButtonFeed.pressed, 0x200},
    {6006, u'H', 6021, 4490, 5062, rd::kButtonAlignment.normal, rd::kButtonAlignment.pressed, 0x8},
    {1078, u'P', 6029, 4491, 5039, rd::kButtonInformation.normal, rd::kButtonInformation.pressed, 0x10},
    {1079, u'S', 6023, 4492, 5040, rd::kButtonStandby.normal, rd::kButtonStandby.pressed, 0x20},
    {1080, u'T', 6030, 4493, 5041, rd::kButtonSleepTimer.normal, rd::kButtonSleepTimer.pressed, 0x40},
    {1095, u'K', 6083, 4506, 5035, rd::kButtonInkReplacement.normal, rd::kButtonInkReplacement.pressed, 0x10000},
    {1081, u'M', 6032, 4495, 5046, rd::kButtonMonitor.normal, rd::kButtonMonitor.pressed, 0x1000},
    {1082, u'E', 6031, 4496, 5047, rd::kButtonSpecial.normal, rd::kButtonSpecial.pressed, 0x2000},
    {1084, u'U', 6036, 4494, 5044, rd::kButtonCutPosition.normal, rd::kButtonCutPosition.pressed, 0x100},
    {1094, u'R', 6082, 4505, 5034, rd::kButtonCutterCheck.normal, rd::kButtonCutterCheck.pressed, 0x8000},
    {1089, u'I', 6040, 4500, 5045, rd::kButtonReceiptColours.normal, rd::kButtonReceiptColours.pressed, 0x2000},
    {1091, u'O', 6042, 5247, 5207, rd::kButtonHeadRefresh.normal, rd::kButtonHeadRefresh.pressed, 0x2000},
    {1090, u'Q', 6041, 5246, 5206, rd::kButtonTransport.normal, rd::kButtonTransport.pressed, 0x2000},
    {1092, u'Z', 6024, 4504, 5231, rd::kButtonMedia.normal, rd::kButtonMedia.pressed, 0x400},
};
constexpr std::size_t kButtonCount = std::size(kButtons);

// Two columns of eight: a 40 × 40 picture button and its label.
constexpr std::int32_t kColumnLeft[] = {14, 250};
// A row pitch of 42 leaves 4 units between buttons 38 high. The eighth row starts at 12 + 7 * 42 =
// 306 and ends at 344, inside the page height of 357.
constexpr std::int32_t kTop = 12, kRowHeight = 42, kButtonSize = 38, kLabelGap = 8, kLabelWidth = 176;
constexpr std::int32_t kLabelHeight = 16;

// Writes each button at index 2i and its label at 2i + 1. For example, E has i = 9, which gives
// column 1 and row 1: the button lies at (250, 54), the label at (296, 65), centred on the
// button's height. A seventeenth button would read past kColumnLeft and so fail to compile. The
// texts stay empty here because Initialise sets the labels.
constexpr auto MakeControls() {
    std::array<port::ControlTemplate, 2 * kButtonCount> controls{};
    for (std::size_t i = 0; i < kButtonCount; ++i) {
        const std::int32_t left = kColumnLeft[i / 8];
        const std::int32_t top = kTop + kRowHeight * static_cast<std::int32_t>(i % 8);
        controls[2 * i] = {kButtons[i].button, port::ControlKind::Button, left, top, kButtonSize, kButtonSize, u""};
        controls[2 * i + 1] = {kButtons[i].label,
                               port::ControlKind::Text,
                               left + kButtonSize + kLabelGap,
                               top + (kButtonSize - kLabelHeight) / 2,
                               kLabelWidth,
                               kLabelHeight,
                               u""};
    }
    return controls;
}
constexpr auto kControls = MakeControls();
constexpr port::DialogTemplate kPage{kTemplate, 487, 357, kControls.data(), kControls.size()};
// Layout and template come from the same control array, so their positions cannot drift apart. The
// arrays have static storage, which the pointers in kPage and kLayout rely on.
constexpr auto kPlacements = PlacementsOf(kControls);
constexpr DialogLayout kLayout{487, 357, kPlacements.data(), kPlacements.size()};

struct Operation {
    port::ControlId button;
    Maintenance operation;
};
// Buttons that start an operation with no dialog or check on this page. A button missing both here
// and from the tests in Command would do nothing when clicked.
constexpr Operation kOperations[] = {
    {1075, Maintenance::Cleaning},  {1076, Maintenance::DeepCleaning},   {1086, Maintenance::Feed},
    {1079, Maintenance::Standby},   {1094, Maintenance::CutterCheck},    {1091, Maintenance::HeadRefresh},
    {1090, Maintenance::Transport}, {1095, Maintenance::InkReplacement}, {1081, Maintenance::StatusMonitor},
};

constexpr port::ControlId kInformationButton = 1078;
constexpr port::ControlId kSleepTimerButton = 1080;
constexpr port::ControlId kCutPositionButton = 1084;
constexpr port::ControlId kSpecialButton = 1082;
constexpr port::ControlId kMediaButton = 1092;
constexpr port::ControlId kAlignmentButton = 6006;
constexpr port::ControlId kReceiptButton = 1089;
constexpr std::uint32_t kMessagePaperTooSmallInches = 4104, kMessagePaperTooSmall = 4105;
constexpr std::uint32_t kMessageNoReceiptColours = 4111;
constexpr std::uint32_t kMessageSettingNotReady = 4038;

class UtilityPage : public port::DialogController {
public:
    explicit UtilityPage(bool documentSheet) : documentSheet_(documentSheet) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        // The context may be null; the page is then still laid out and labelled, but clicks and
        // drawing are ignored.
        ctx_ = CurrentSheet();
        std::int32_t status = 0;
        const ScreenDpi dpi = CurrentScreenDpi();
        ApplyPageLayout(dpi, &dialog, &kLayout, &status);
        if (port::Dialog* frame = dialog.Parent()) {
            FitSheetFrame(dpi, frame, &kUtilityPageFrame, &status);
            frame->Redraw(port::kWindow);
        }
        LoadLayoutIcons(dpi, ctx_ ? ctx_->resources : nullptr, &dialog, &kLayout, &status);
        // A hidden button is disabled as well, and its label follows it.
        const std::uint32_t mask = ButtonMask();
        std::vector<ControlText> labels;
        for (const auto& b : kButtons) {
            const bool shown = (mask & b.bit) != 0;
            for (port::ControlId id : {b.button, b.label}) {
                dialog.Show(id, shown);
                dialog.Enable(id, shown);
            }
            labels.push_back({b.label, b.labelText});
        }
        // This has to follow the loop, which would otherwise enable the monitor button again.
        if (ctx_ && PrinterSettings(ctx_->printer).Dword(pd::APUI_DWSTMONSTARTFLAG, 0) != 0) {
            dialog.Enable(kMonitorButton, false);
        }
        SetControlTexts(dialog, labels);
    }

    void Destroy() override {
        std::int32_t status = 0;
        // Counterpart of LoadLayoutIcons in Initialise, called with the same layout; skipped if
        // the page was never initialised.
        if (dialog_) ReleaseLayoutIcons(dialog_, &kLayout, &status);
    }

    // Commands go out with the printer's current defaults.
    void Activate() override {
        // The document sheet keeps its own working mode, which this copy would overwrite.
        if (!ctx_ || documentSheet_) return;
        port::PrinterInfo2 info;
        // The size check keeps the copy from reading past a device mode shorter than DevMode. If
        // it fails, or the query does, the working mode stays as it was.
        if (port::GetPrinterInfo(ctx_->printer, info) && info.devMode.size() >= sizeof(DevMode)) {
            std::memcpy(&ctx_->working, info.devMode.data(), sizeof(DevMode));
        }
    }

    // Looks in the table of direct operations first, then tests the remaining buttons one by one.
    // The id is compared before each check, so the rights test and the printer wait run only for
    // the button that was clicked. Ids are unique, so at most one branch acts.
    void Command(port::ControlId id, port::Notification what) override {
        if (!ctx_ || what != port::Notification::Clicked) return;
        for (const auto& op : kOperations) {
            if (op.button == id) {
                RunMaintenance(op.operation, dialog_, *ctx_);
                return;
            }
        }
        // The information is printed only once dialog 393 chose printing.
        if (id == kInformationButton && RunInformationDialog(dialog_, *ctx_) == port::kCommandOk) {
            RunMaintenance(Maintenance::PrintInformation, dialog_, *ctx_);
        }
        if (id == kSleepTimerButton && ReadyForSetting(PrinterWait::IdleSetting)) RunSleepTimerDialog(dialog_, *ctx_);
        if (id == kCutPositionButton && ReadyForSetting(PrinterWait::Idle)) RunCutPositionDialog(dialog_, *ctx_);
        if (id == kSpecialButton && ReadyForSetting(PrinterWait::IdleSetting)) RunSpecialSettingsDialog(dialog_, *ctx_);
        if (id == kMediaButton && CanAdministerPrinter(dialog_, ctx_->printerName, true)) {
            RunUserMediaDialog(dialog_, *ctx_);
        }
        if (id == kAlignmentButton && CanAdministerPrinter(dialog_, ctx_->printerName, true)) {
            // The paper is that of the working mode, which Activate refreshes in the printer
            // sheet. Only the message depends on the units: 4104 for inches, 4105 otherwise.
            if (TooSmallForAlignment(ctx_->working.currentPaper)) {
                ShowDriverMessage(dialog_,
                                  ctx_->working.inchUnits ? kMessagePaperTooSmallInches : kMessagePaperTooSmall);
            } else {
                RunHeadAlignmentDialog(dialog_, *ctx_);
            }
        }
        if (id == kReceiptButton && CanAdministerPrinter(dialog_, ctx_->printerName, true)) {
            if (ReceiptRegistrationAllowed(ctx_->working.colourBlock)) {
                RunReceiptRegistration(dialog_, *ctx_);
            } else {
                ShowDriverMessage(dialog_, kMessageNoReceiptColours);
            }
        }
    }

    // Owner-drawn buttons: the normal or, held down, the pressed picture
    // stretched over the button, and a dotted focus rectangle inside it
    // while it has the focus.
    void DrawItem(port::ControlId id, port::Canvas& canvas, const DrawState& state) override {
        for (const auto& b : kButtons) {
            if (b.button != id || !ctx_) continue;
            const port::Size size = canvas.Extent();
            // If the picture cannot be loaded, the focus rectangle is still drawn.
            if (auto picture =
                    port::LoadBitmapResource(ctx_->resources, state.pressed ? b.bitmapPressed : b.bitmapNormal)) {
                canvas.StretchBitmap(*picture, {0, 0, size.width, size.height});
            }
            if (state.focused) {
                constexpr std::int32_t inset = 3;
                const port::Pen dotted{{0, 0, 0}, 1, true};
                // The far edges are the last pixel less the inset: an extent of 38 gives lines
                // from 3 to 34.
                const std::int32_t l = inset, t = inset, r = size.width - 1 - inset, bottom = size.height - 1 - inset;
                canvas.Line({l, t}, {r, t}, dotted);
                canvas.Line({l, bottom}, {r, bottom}, dotted);
                canvas.Line({l, t}, {l, bottom}, dotted);
                canvas.Line({r, t}, {r, bottom}, dotted);
            }
        }
    }

    void Help() override { OpenHelpTopic(dialog_, documentSheet_ ? kHelpTopicDocument : kHelpTopicPrinter); }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, HelpTexts());
    }
    void ContextMenu(port::ControlId id, port::Point at) override {
        if (dialog_) ShowControlMenu(*dialog_, id, at, HelpTexts());
    }

private:
    // A button and its label share the button's help text.
    static std::vector<ControlText> HelpTexts() {
        // Built anew for each request, with two entries per button so that help works on the label
        // too.
        std::vector<ControlText> table;
        for (const auto& b : kButtons) {
            table.push_back({b.button, b.helpText});
            table.push_back({b.label, b.helpText});
        }
        return table;
    }

    // The setting dialogs need the right to change the printer and an idle
    // printer (not asked of a file port).
    bool ReadyForSetting(PrinterWait wait) {
        // Rights are tested first, so a user without them does not wait for the printer. Any wait
        // result other than kWaitDone shows message 4038 and keeps the dialog closed.
        if (!CanAdministerPrinter(dialog_, ctx_->printerName, true)) return false;
        if (!IsFilePort() && RunPrinterWait(wait, dialog_, *ctx_) != kWaitDone) {
            ShowDriverMessage(dialog_, kMessageSettingNotReady);
            return false;
        }
        return true;
    }

    std::uint32_t ButtonMask() const {
        if (documentSheet_) return kDocumentSheetMask;
        return ctx_ ? PrinterSettings(ctx_->printer).Dword(pd::APUI_DWBUTTONFLG, 0) : 0;
    }

    // Fixed at construction, one value for each of the two factory functions.
    bool documentSheet_;
    port::Dialog* dialog_ = nullptr;
    PropertySheetContext* ctx_ = nullptr;
};

} // namespace

// The three switches refuse only on the value 1, whereas any nonzero sharpness refuses. Of
// targetFlags only bit 0 counts: 2 passes, 3 does not.
bool ReceiptRegistrationAllowed(const ColourBlock& colour) {
    return colour.matchingOff != 1 && colour.monochrome != 1 && colour.vivid != 1 && colour.sharpness == 0 &&
           (colour.targetFlags & 1) == 0;
}

// The span views the static table, so it stays valid for as long as the library is loaded.
std::span<const UtilityButton> UtilityButtons() { return kButtons; }
const port::DialogTemplate& UtilityPageTemplate() { return kPage; }
std::unique_ptr<port::DialogController> MakePrinterUtilityPage() { return std::make_unique<UtilityPage>(false); }
std::unique_ptr<port::DialogController> MakeDocumentUtilityPage() { return std::make_unique<UtilityPage>(true); }

} // namespace ktr
