/*
 * Shows a device mode's settings in a modal dialog and offers them to the clipboard as text.
 * RunSettingsListDialog runs a controller on the stack until OK or Cancel ends the dialog.
 * Initialise lays out the window and fills the list once; Command answers the buttons. Model,
 * printer and media come from the current sheet, the settings from the controller's own copy.
 */
#include "ui/paper/settings_list_dialog.h"

#include <iterator>

#include "platform/clipboard.h"
#include "platform/modal_dialog.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/dialog_layout.h"
#include "ui/paper/settings_list.h"

namespace ktr {

namespace {

using namespace settings_list;
using port::ControlKind;

constexpr port::ControlTemplate kControls[] = {
    {kList, ControlKind::ListView, 10, 10, 325, 215, u""},
    {kCopy, ControlKind::Button, 10, 237, 100, 24, u"Copy to Clipboard"},
    {kOk, ControlKind::Button, 155, 237, 85, 24, u"OK"},
    {kCancel, ControlKind::Button, 250, 237, 85, 24, u"Cancel"},
};
constexpr auto kPlacements = PlacementsOf(kControls);
constexpr port::DialogTemplate kTemplateOf{kTemplate, kDesignWidth, kDesignHeight, kControls, std::size(kControls)};
constexpr DialogLayout kLayout{kDesignWidth, kDesignHeight, kPlacements.data(), kPlacements.size()};

class SettingsListDialog : public port::DialogController {
public:
    explicit SettingsListDialog(const DevMode& dm) : dm_(dm) {}

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), dialog_, &kLayout, &status);
        dialog.SetText(port::kWindow, LoadUiText(kTitleText));
        const PropertySheetContext* ctx = CurrentSheet();
        // Without a current sheet the dialog still opens, with its layout and title but an empty
        // list.
        if (!ctx) return;
        const bool scaling = PrinterSettings(ctx->printer).Dword(pd::APUI_BSCALING, 0) != 0;
        FillSettingsList(dialog, kList, ctx->model, ctx->resources, dm_, ctx->media, scaling, true);
        dialog.SelectItem(kList, 0);
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (what != port::Notification::Clicked || !dialog_) return;
        if (id == kCopy) {
            // The text is made when a program pastes it (or when this
            // dialog closes), from the settings shown here.
            if (const PropertySheetContext* ctx = CurrentSheet()) {
                // The callback keeps this controller and the sheet context by pointer, so it must
                // not run after either is gone.
                port::OfferClipboardText(
                    *dialog_, [this, ctx] { return BuildSettingsText(ctx->model, ctx->printer, dm_, ctx->media); });
            }
        } else if (id == kOk || id == kCancel) {
            port::EndModalDialog(*dialog_, static_cast<std::int32_t>(id));
        }
    }

private:
    port::Dialog* dialog_ = nullptr;
    // A copy, so a text made later still uses the settings the dialog opened with, even if the
    // caller's device mode changes.
    DevMode dm_;
};

} // namespace

const port::DialogTemplate& SettingsListTemplate() { return kTemplateOf; }

void RunSettingsListDialog(port::Dialog* owner, const DevMode& dm) {
    SettingsListDialog dialog(dm);
    port::RunModalDialog(owner, kTemplateOf, dialog);
}

} // namespace ktr
