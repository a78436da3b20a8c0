/*
 * Shows a modal box with the driver's text and, on request, asks the printer for its version. One
 * control table feeds both the dialog template and the layout that is scaled to the screen's DPI.
 * Initialise must run first, because it keeps the dialog pointer that the button commands use.
 */
#include "ui/paper/about_box.h"

#include <iterator>

#include "platform/modal_dialog.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/dialog_layout.h"
#include "ui/paper/settings_list.h"
#include "ui/utility/printer_query.h"
#include "ui/utility/printer_version.h"

namespace ktr {

namespace {

using namespace about;
using port::ControlKind;

// Positions are in design units. The right edges meet at 368 (12 + 356 and 283 + 85) and the
// buttons end at 218, which leaves a margin of 12 inside 380 by 230.
constexpr port::ControlTemplate kControls[] = {
    {kDriverText, ControlKind::Text, 12, 12, 356, 90, u""},
    {kPrinterVersion, ControlKind::Text, 12, 110, 356, 16, u""},
    {kPrinterDetail, ControlKind::Text, 12, 130, 356, 48, u""},
    {kAskPrinter, ControlKind::Button, 12, 194, 150, 24, u"Printer Version"},
    {kOk, ControlKind::Button, 188, 194, 85, 24, u"OK"},
    {kCancel, ControlKind::Button, 283, 194, 85, 24, u"Cancel"},
};
// Derived from the control table, so a control added or moved there changes the template and the
// layout together.
constexpr auto kPlacements = PlacementsOf(kControls);
constexpr port::DialogTemplate kTemplateOf{kTemplate, kDesignWidth, kDesignHeight, kControls, std::size(kControls)};
constexpr DialogLayout kLayout{kDesignWidth, kDesignHeight, kPlacements.data(), kPlacements.size()};

class AboutBox : public port::DialogController {
public:
    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), dialog_, &kLayout, &status);
        dialog.SetText(port::kWindow, LoadUiText(kTitleText));
        const PropertySheetContext* ctx = CurrentSheet();
        // With no current sheet the text is asked for with model 0.
        dialog.SetText(kDriverText, AboutText(ctx ? ctx->model : 0));
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (what != port::Notification::Clicked || !dialog_) return;
        if (id == kOk || id == kCancel) {
            // The button's id becomes the dialog result. RunAboutBox drops it, so OK and Cancel
            // have the same effect.
            port::EndModalDialog(*dialog_, static_cast<std::int32_t>(id));
        } else if (id == kAskPrinter) {
            AskPrinter();
        }
    }

private:
    // The printer's identity and version go to 1208 and 1209; a failure is
    // told. The button stays disabled while the printer is asked.
    void AskPrinter() {
        dialog_->Enable(kAskPrinter, false);
        const std::int32_t result = QueryPrinterVersion(*dialog_);
        ShowQueryResult(dialog_, result);
        dialog_->Enable(kAskPrinter, true);
    }

    port::Dialog* dialog_ = nullptr;
};

} // namespace

const port::DialogTemplate& AboutBoxTemplate() { return kTemplateOf; }

void RunAboutBox(port::Dialog* owner) {
    // The controller can live on the stack because the modal call returns only after the dialog
    // has ended.
    AboutBox box;
    port::RunModalDialog(owner, kTemplateOf, box);
}

} // namespace ktr
