#include "ui/paper/form_page.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <vector>

#include "gd/stream/form_information.h"
#include "gd/stream/form_preview.h"
#include "gd/stream/form_walk.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/settings_name.h"
#include "ui/paper/stored_form_check.h"

namespace ktr {

using namespace form_page;

namespace {

using port::ControlKind;

// kPrintPath and kRegisterPath share one rectangle, so only one of them may be visible at a time;
// ShowFields sees to that. kPlacements is computed from this table, so template and layout agree.
constexpr port::ControlTemplate kControls[] = {
    {kSettingsNameLabel, ControlKind::Text, 12, 10, 90, 14, u"Settings name:", false},
    {kSettingsName, ControlKind::Text, 104, 10, 300, 14, u"", false},
    {kFunction, ControlKind::CheckBox, 12, 32, 300, 16, u"Use stored forms", false},
    {kGroup, ControlKind::Group, 10, 54, 570, 298, u"Stored Form", false},
    {kPrintMode, ControlKind::Radio, 24, 74, 260, 16, u"Print", true},
    {kRegisterMode, ControlKind::Radio, 24, 94, 260, 16, u"Register", false},
    {kPathLabel, ControlKind::Text, 24, 120, 200, 14, u"Form file:", false},
    {kPrintPath, ControlKind::Edit, 24, 136, 440, 20, u"", false},
    {kRegisterPath, ControlKind::Edit, 24, 136, 440, 20, u"", false},
    {kBrowse, ControlKind::Button, 470, 134, 96, 24, u"Browse", false},
    {kNameLabel, ControlKind::Text, 24, 168, 100, 14, u"Form name:", false},
    {kName, ControlKind::Edit, 126, 164, 240, 20, u"", false},
    {kInfoLabel, ControlKind::Text, 24, 194, 200, 14, u"Form information:", false},
    {kInfo, ControlKind::Edit, 24, 210, 300, 110, u"", false},
    {kPreviewOn, ControlKind::CheckBox, 340, 194, 226, 16, u"Preview", false},
    {kPreview, ControlKind::Picture, 340, 210, 226, 110, u"", false},
    {kOverlay, ControlKind::CheckBox, 24, 328, 300, 16, u"Overlay", false},
    {kDefaults, ControlKind::Button, 476, 324, 90, 24, u"Defaults", false},
};
constexpr auto kPlacements = PlacementsOf(kControls);

constexpr port::DialogTemplate kFormTemplate{form_page::kTemplate, kPageDesignWidth, kPageDesignHeight, kControls,
                                             std::size(kControls)};
constexpr DialogLayout kLayout{kPageDesignWidth, kPageDesignHeight, kPlacements.data(), kPlacements.size()};

// The preview's ground around a page of another shape than the control.
constexpr port::Colour kPreviewBackground{255, 255, 255};

constexpr ControlText kCaptions[] = {
    {kFunction, 4468},          {kDefaults, 4483},  {kGroup, 4467},     {kPrintMode, 4470}, {kRegisterMode, 4471},
    {kPathLabel, 4472},         {kBrowse, 4473},    {kInfoLabel, 4474}, {kNameLabel, 4475}, {kOverlay, 4478},
    {kSettingsNameLabel, 4349}, {kPreviewOn, 4482},
};
constexpr ControlText kHelpTexts[] = {
    {kPrintMode, 5086}, {kRegisterMode, 5087}, {kPathLabel, 5088}, {kRegisterPath, 5088},
    {kPrintPath, 5088}, {kBrowse, 5088},       {kInfoLabel, 5095}, {kInfo, 5095},
    {kNameLabel, 5089}, {kName, 5089},         {kOverlay, 5094},   {kSettingsNameLabel, 4834},
    {kFunction, 5078},  {kDefaults, 5085},     {kPreviewOn, 5090}, {kPreview, 5092},
};

// The form fields the page compares with its snapshot.
struct FormFields {
    std::uint32_t mode, option, preview;
    std::u16string path, name;
    friend bool operator==(const FormFields&, const FormFields&) = default;
};
// The strings are copies, so a snapshot keeps its values while the working settings are edited in
// place.
FormFields FieldsOf(const DevMode& dm) {
    return {dm.formMode, dm.formOption, dm.formPreview, std::u16string(FieldText(dm.formPath)),
            std::u16string(FieldText(dm.formName))};
}

bool RegisterMode(const DevMode& dm) { return (dm.formMode & kFormKindMask) == kFormRegister; }

class FormPage : public port::DialogController {
public:
    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        ctx_ = CurrentSheet();
        std::int32_t status = 0;
        const ScreenDpi dpi = CurrentScreenDpi();
        ApplyPageLayout(dpi, dialog_, &kLayout, &status);
        LoadLayoutIcons(dpi, ctx_ ? ctx_->resources : nullptr, dialog_, &kLayout, &status);
        SetControlTexts(dialog, kCaptions);
        AddTooltips(dialog, kHelpTexts);
        for (port::ControlId path : {kPrintPath, kRegisterPath}) {
            dialog.SetTextLimit(path, static_cast<std::int32_t>(kPathChars));
        }
        dialog.SetTextLimit(kName, static_cast<std::int32_t>(kNameChars));
        if (!ctx_) return;
        snapshot_ = FieldsOf(Working());
        ShowFields();
    }

    // Other pages edit the same working settings. The snapshot is renewed here, so their edits
    // don't count as changes made on this page.
    void Activate() override {
        if (!ctx_ || !dialog_) return;
        snapshot_ = FieldsOf(Working());
        ShowFields();
    }

    void Destroy() override {
        std::int32_t status = 0;
        if (dialog_) ReleaseLayoutIcons(dialog_, &kLayout, &status);
    }

    void Command(port::ControlId id, port::Notification what) override {
        if (!ctx_ || !dialog_ || showing_) return;
        DevMode& dm = Working();
        if (what == port::Notification::EditChanged) {
            if (id == kPrintPath || id == kRegisterPath) PathTyped(id);
            if (id == kName) NameTyped();
            return;
        }
        if (what != port::Notification::Clicked) return;
        switch (id) {
        case kFunction:
            if (dialog_->IsChecked(kFunction)) {
                dm.formMode |= kFormOn;
            } else {
                dm.formMode &= ~kModeFlagsMask;
            }
            ShowFields();
            break;
        case kRegisterMode:
            // A new registration starts without the name the edit showed.
            dm.formMode = kFormOn | kFormRegister;
            SetFieldText(dm.formName, u"");
            ShowFields();
            break;
        case kPrintMode:
            dm.formMode = kFormOn | kFormPrint;
            ShowFields();
            if (Info() == kFormInfoInvalid) ShowDriverMessage(dialog_, kMessageNotFormFile);
            break;
        case kOverlay:
            if (dialog_->IsChecked(kOverlay)) {
                // The message tells what the overlay does; either answer
                // keeps the box checked.
                ShowDriverMessage(dialog_, kMessageOverlay);
                dm.formOption = kFormOptionOverlay;
            } else {
                dm.formOption = kFormOptionKnockOut;
            }
            break;
        case kPreviewOn:
            dm.formPreview = dialog_->IsChecked(kPreviewOn) ? 1 : 0;
            dialog_->Redraw(kPreview);
            break;
        case kBrowse: Browse(); break;
        case kDefaults: Defaults(); break;
        default: break;
        }
        ChangeCheck();
    }

    void Draw(port::ControlId id, port::Canvas& canvas) override {
        if (id != kPreview || !ctx_) return;
        const DevMode& dm = Working();
        const std::u16string path(FieldText(dm.formPath));
        if ((dm.formMode & kFormOn) == 0 || dm.formPreview == 0 || RegisterMode(dm) || path.empty()) return;
        if (!preview_ || previewPath_ != path) {
            previewPath_ = path;
            preview_.reset();
            const stream::FormPreview rendered = stream::RenderFormPreview(std::filesystem::path(path));
            if (rendered.rendered) preview_ = ToDib(rendered.image);
        }
        if (!preview_) return;
        // The first page as large as the control allows, its shape kept.
        const port::Size extent = canvas.Extent();
        canvas.FillRect({0, 0, extent.width, extent.height}, kPreviewBackground);
        canvas.HalftoneBitmap(*preview_, port::FitCentred({preview_->width, preview_->height}, extent));
    }

    // A refusal returns before the page is reported as applied, and the changed mark stays, so the
    // user can correct the form and apply again.
    std::int32_t Apply() override {
        if (!ctx_ || !dialog_) return port::kApplyOk;
        if (StoredFormRefused(CheckStoredForm(Working()))) {
            ShowDriverMessage(dialog_, kMessageNotApplied);
            return port::kApplyRefused;
        }
        ReportPageApplied(form_page::kTemplate);
        dialog_->MarkChanged(false);
        return port::kApplyOk;
    }

    // Cancelling returns to the settings the sheet was opened with (the
    // defaults when it had none); they must pass the same check.
    bool QueryCancel() override {
        if (!ctx_ || !dialog_) return true;
        // The check runs on a local copy, so the working settings aren't touched. If the defaults
        // can't be built there is nothing to check and the cancel goes through.
        DevMode opened = ctx_->callerCopy;
        if (!ctx_->fromCaller && !BuildDefaultDevMode(ctx_->model, ctx_->printer, opened)) return true;
        if (!StoredFormRefused(CheckStoredForm(opened))) return true;
        ShowDriverMessage(dialog_, kMessageNotApplied);
        return false;
    }

    void Help() override { OpenHelpTopic(dialog_, kHelpTopic); }

    void ContextHelp(port::ControlId id) override {
        if (dialog_) ShowControlHelp(*dialog_, id, kHelpTexts);
    }

private:
    DevMode& Working() { return ctx_->working; }

    // Expects rows packed without padding and at least three channels per pixel; a fourth is
    // skipped. With 100 pixels of 3 channels, row 2 starts at byte 600 and its pixel 5 at byte
    // 615. Rows and pixels count from 0.
    static port::Dib ToDib(const port::Image& image) {
        port::Dib dib = port::MakeDib(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
        for (std::uint32_t y = 0; y < image.height; ++y) {
            const std::uint8_t* row = image.pixels.data() + std::size_t{y} * image.width * image.channels;
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const std::uint8_t* p = row + std::size_t{x} * image.channels;
                dib.SetPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), {p[0], p[1], p[2]});
            }
        }
        return dib;
    }

    std::int32_t Info() {
        const DevMode& dm = Working();
        showing_ = true;
        const std::int32_t found = ReadFormInfo(*dialog_, kInfo, std::u16string(FieldText(dm.formPath)),
                                                RegisterMode(dm), dm.inchUnits != 0, ctx_->model);
        showing_ = false;
        return found;
    }

    void ShowFields() {
        showing_ = true;
        const DevMode& dm = Working();
        const bool on = (dm.formMode & kFormOn) != 0;
        const bool registering = RegisterMode(dm);
        dialog_->SetChecked(kFunction, on);
        dialog_->SetChecked(kRegisterMode, registering);
        dialog_->SetChecked(kPrintMode, !registering);
        dialog_->SetChecked(kOverlay, dm.formOption == kFormOptionOverlay);
        dialog_->SetChecked(kPreviewOn, dm.formPreview != 0);
        dialog_->Show(kPrintPath, !registering);
        dialog_->Show(kRegisterPath, registering);
        const std::u16string path(FieldText(dm.formPath));
        dialog_->SetText(registering ? kRegisterPath : kPrintPath, path);
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
        for (auto id : {kPrintMode, kRegisterMode, kPathLabel, kPrintPath, kRegisterPath, kBrowse, kInfoLabel, kInfo,
                        kNameLabel, kName, kOverlay, kPreviewOn, kPreview, kDefaults}) {
            dialog_->Enable(id, on);
        }
        dialog_->Enable(kName, on && registering);
        dialog_->Enable(kNameLabel, on && registering);
        for (auto id : {kOverlay, kInfo, kPreviewOn, kPreview}) dialog_->Enable(id, on && !registering);
        // Print mode: the name edit shows the stored form's own name, which
        // the information read puts there.
        if (!registering) dialog_->SetText(kName, u"");
        showing_ = false;
        Info();
        showing_ = true;
        if (registering) dialog_->SetText(kName, FieldText(dm.formName));
        showing_ = false;
        dialog_->Redraw(kPreview);
    }

    // Cuts the text to kPathChars: 300 pasted characters leave 259 in both the edit and the
    // settings. The flag keeps the corrected text from coming back as another edit.
    void PathTyped(port::ControlId id) {
        std::u16string path = dialog_->Text(id);
        if (path.size() > kPathChars) {
            path.resize(kPathChars);
            showing_ = true;
            dialog_->SetText(id, path);
            showing_ = false;
        }
        SetFieldText(Working().formPath, path);
        // Only a path to print from is read back. A half-typed path that leads to no file brings
        // no message, so typing goes on undisturbed until a file is found that is no form.
        if (id == kPrintPath) {
            if (Info() == kFormInfoInvalid) ShowDriverMessage(dialog_, kMessageNotFormFile);
            dialog_->Redraw(kPreview);
        }
        ChangeCheck();
    }

    void NameTyped() {
        std::u16string name = dialog_->Text(kName);
        if (name.size() > kNameChars) {
            name.resize(kNameChars);
            showing_ = true;
            dialog_->SetText(kName, name);
            showing_ = false;
        }
        SetFieldText(Working().formName, name);
        ChangeCheck();
    }

    void Browse() {
        DevMode& dm = Working();
        const bool registering = RegisterMode(dm);
        const port::ControlId edit = registering ? kRegisterPath : kPrintPath;
        port::FileRequest request;
        request.filterName = kFilterName;
        request.filterPattern = kFilterPattern;
        request.defaultExtension = kExtension;
        request.initialPath = dialog_->Text(edit);
        const auto chosen = registering ? port::AskSaveFile(dialog_, request) : port::AskOpenFile(dialog_, request);
        if (!chosen || *chosen == FieldText(dm.formPath)) return;
        // Info reads the path from the settings, not from the edit, so the store has to come
        // first.
        SetFieldText(dm.formPath, chosen->substr(0, kPathChars));
        showing_ = true;
        dialog_->SetText(edit, FieldText(dm.formPath));
        showing_ = false;
        if (Info() == kFormInfoInvalid && !registering) ShowDriverMessage(dialog_, kMessageNotFormFile);
        dialog_->Redraw(kPreview);
    }

    // Copies only the stored-form fields, and changes nothing when the defaults can't be built.
    // Both edits are emptied because ShowFields fills just the one for the default mode, and the
    // other would keep its old path.
    void Defaults() {
        DevMode defaults{};
        if (!BuildDefaultDevMode(ctx_->model, ctx_->printer, defaults)) return;
        DevMode& dm = Working();
        dm.formMode = defaults.formMode;
        dm.formOption = defaults.formOption;
        std::copy(std::begin(defaults.formPath), std::end(defaults.formPath), std::begin(dm.formPath));
        std::copy(std::begin(defaults.formName), std::end(defaults.formName), std::begin(dm.formName));
        dm.formPreview = defaults.formPreview;
        showing_ = true;
        dialog_->SetText(kPrintPath, u"");
        dialog_->SetText(kRegisterPath, u"");
        showing_ = false;
        ShowFields();
        NameCurrentSettings(ctx_->model, dm);
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
    }

    // A click that alters no form field ends at the comparison and doesn't mark the page.
    // Otherwise the settings are named first, since the control then shows entrySetName.
    void ChangeCheck() {
        DevMode& dm = Working();
        if (FieldsOf(dm) == snapshot_) return;
        NameCurrentSettings(ctx_->model, dm);
        dialog_->SetText(kSettingsName, FieldText(dm.entrySetName));
        dialog_->MarkChanged(true);
    }

    port::Dialog* dialog_ = nullptr;
    PropertySheetContext* ctx_ = nullptr;
    FormFields snapshot_{};
    std::optional<port::Dib> preview_;
    std::u16string previewPath_;
    bool showing_ = false;
};

} // namespace

// The information edit is cleared before any return, so no text of an earlier file remains. A
// missing file has its own result because the page stays silent about it, while an unreadable one
// counts as invalid.
std::int32_t ReadFormInfo(port::Dialog& page, port::ControlId info, const std::u16string& path, bool registerMode,
                          bool inches, std::uint64_t model) {
    page.SetText(info, u"");
    if (registerMode) return kFormInfoValid;
    std::vector<std::uint8_t> bytes;
    std::string error;
    switch (stream::ReadFormFile(std::filesystem::path(path), bytes, error)) {
    case stream::FormFileRead::Missing: return kFormInfoMissing;
    case stream::FormFileRead::Unreadable: return kFormInfoInvalid;
    case stream::FormFileRead::Ok: break;
    }
    const stream::FormWalk walk = stream::WalkFormFile(bytes);
    // Writes the form page's name edit whichever `info` is passed, and even when the walk finds
    // the file invalid. Without a first page set-up the information edit stays empty.
    page.SetText(form_page::kName, walk.name);
    if (walk.firstPage) {
        page.SetText(info, stream::FormInformationText(*walk.firstPage, inches,
                                                       [model](std::uint32_t id) { return LoadText(model, id); }));
    }
    return walk.valid ? kFormInfoValid : kFormInfoInvalid;
}

const port::DialogTemplate& FormPageTemplate() { return kFormTemplate; }
const DialogLayout& FormPageLayout() { return kLayout; }
std::unique_ptr<port::DialogController> MakeFormPage() { return std::make_unique<FormPage>(); }

} // namespace ktr
