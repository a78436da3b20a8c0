/*
 * Runs a modal dialog that either approves an information print on the current paper or writes the
 * printer report to a file. The print choice only checks the paper and ends the dialog with OK;
 * the printing is left to the caller. The save choice starts a worker thread, which posts its
 * result back to the dialog's window, where Posted joins it and closes the dialog or makes OK
 * usable again. The worker uses the dialog, the context and the abort flag, so it must be joined
 * before the controller goes away.
 */
#include "ui/utility/information_dialog.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "outside/gs/zrt45gs.h"
#include "platform/dialog_controller.h"
#include "platform/file_dialog.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/screen_dpi.h"
#include "ui/paper/dialog_layout.h"
#include "ui/utility/printer_query.h"
#include "ui/utility/printer_report.h"

namespace ktr {

namespace {

namespace id = information_dialog;
using port::ControlKind;

constexpr std::uint32_t kTitle = 4706;
constexpr std::uint32_t kTextOk = 4592, kTextWorking = 4594;
constexpr std::uint32_t kAskOverwrite = 4595, kOverwriteCaption = 4710;
constexpr std::uint32_t kMessagePaperInches = 4107, kMessagePaperMillimetres = 4108;
constexpr char16_t kFilterName[] = u"Text File(*.txt)";
constexpr char16_t kFilterPattern[] = u"*.txt";
constexpr char16_t kExtension[] = u"txt";
constexpr std::size_t kPathChars = 260;
// The worker's end: the result code, or kDeclined when the person kept an
// existing file.
constexpr std::uint32_t kReportFinished = gs::kWmApp + 20;
// Posted when WritePrinterReport returns no value, so it must differ from the query result codes.
constexpr std::int32_t kDeclined = 0x7FFFFFFF;

constexpr port::ControlTemplate kControls[] = {
    {id::kPrint, ControlKind::Radio, 14, 14, 320, 16, u"Print the information on the printer", true},
    {id::kSave, ControlKind::Radio, 14, 38, 320, 16, u"Save the information to a text file:"},
    {id::kPath, ControlKind::Edit, 32, 60, 230, 22, u""},
    {id::kBrowse, ControlKind::Button, 268, 59, 70, 24, u"..."},
    {id::kOk, ControlKind::Button, 172, 96, 80, 24, u"OK"},
    {id::kCancel, ControlKind::Button, 258, 96, 80, 24, u"Cancel"},
};
constexpr port::DialogTemplate kTemplate{id::kTemplate, 352, 130, kControls, std::size(kControls)};
constexpr auto kPlacements = PlacementsOf(kControls);
// The size repeats the one in kTemplate; change both together.
constexpr DialogLayout kLayout{352, 130, kPlacements.data(), kPlacements.size()};

// Without a documents folder the bare file name remains, a relative path.
std::u16string DefaultPath() {
    std::u16string folder = port::DocumentsFolder();
    if (!folder.empty()) folder += static_cast<char16_t>(std::filesystem::path::preferred_separator);
    return folder + kReportFileName;
}

class InformationDialog : public port::DialogController {
public:
    explicit InformationDialog(PropertySheetContext& ctx) : ctx_(ctx) {}
    // Destroying a std::thread that is still joinable ends the process, so this joins even if
    // Destroy was not called.
    ~InformationDialog() override { Join(); }
    InformationDialog(const InformationDialog&) = delete;
    InformationDialog& operator=(const InformationDialog&) = delete;

    void Initialise(port::Dialog& dialog) override {
        dialog_ = &dialog;
        std::int32_t status = 0;
        ApplyDialogLayout(CurrentScreenDpi(), &dialog, &kLayout, &status);
        dialog.SetText(port::kWindow, LoadText(ctx_.model, kTitle));
        dialog.SetText(id::kOk, LoadText(ctx_.model, kTextOk));
        dialog.SetChecked(id::kPrint, true);
        dialog.SetChecked(id::kSave, false);
        dialog.SetText(id::kPath, DefaultPath());
        EnablePath(false);
        abort_ = false;
    }

    // Both radio buttons lead to the same step, which reads the state of the save button rather
    // than which one was clicked.
    void Command(port::ControlId control, port::Notification what) override {
        if (what != port::Notification::Clicked) return;
        switch (control) {
        case id::kPrint:
        case id::kSave: EnablePath(dialog_->IsChecked(id::kSave)); break;
        case id::kBrowse: Browse(); break;
        case id::kOk:
            if (!working_) Ok();
            break;
        case id::kCancel:
            // Set before the dialog ends, so the worker can see it while Destroy waits for the
            // thread.
            abort_ = true;
            port::EndModalDialog(*dialog_, port::kCommandCancel);
            break;
        default: break;
        }
    }

    void Posted(std::uint32_t message, std::uintptr_t parameter, std::span<const std::uint8_t>) override {
        if (message != kReportFinished) return;
        // Posting is the worker's last step, so this wait is short. It also clears working_,
        // without which OK would stay dead after a failure.
        Join();
        // The result was posted as 32 unsigned bits; narrowing to that width first brings a
        // negative code back with its sign on 64-bit systems too.
        const auto result = static_cast<std::int32_t>(static_cast<std::uint32_t>(parameter));
        if (result == kQuerySuccess) {
            port::EndModalDialog(*dialog_, port::kCommandCancel);
            return;
        }
        // A declined overwrite needs no message, but like a failure it leaves the dialog open for
        // another try.
        if (result != kDeclined) ShowQueryResult(dialog_, result);
        dialog_->SetText(id::kOk, LoadText(ctx_.model, kTextOk));
        dialog_->Enable(id::kOk, true);
    }

    void Destroy() override {
        abort_ = true;
        Join();
    }

private:
    void EnablePath(bool on) {
        dialog_->Enable(id::kPath, on);
        dialog_->Enable(id::kBrowse, on);
    }

    void Browse() {
        port::FileRequest request;
        request.filterName = kFilterName;
        request.filterPattern = kFilterPattern;
        request.defaultExtension = kExtension;
        request.initialPath = dialog_->Text(id::kPath).substr(0, kPathChars);
        // Cancelling the file dialog leaves the typed path as it was.
        if (const auto chosen = port::AskSaveFile(dialog_, request)) dialog_->SetText(id::kPath, *chosen);
    }

    void Ok() {
        if (dialog_->IsChecked(id::kSave)) {
            StartReport();
            return;
        }
        const PaperRecord& paper = ctx_.working.currentPaper;
        // Worked out in signed 64 bits, so margins wider than the paper give a negative width that
        // fails the test below instead of wrapping. Both bounds are exclusive: width 1000 with
        // margins of 29 and 29 leaves 942 and is refused.
        const std::int64_t printable =
            std::int64_t{paper.paperWidth} - std::int64_t{paper.leftMargin} - std::int64_t{paper.rightMargin};
        if (printable > id::kMinPrintWidth && paper.paperLength > id::kMinPrintLength) {
            port::EndModalDialog(*dialog_, port::kCommandOk);
            return;
        }
        ShowDriverMessage(dialog_, ctx_.working.inchUnits != 0 ? kMessagePaperInches : kMessagePaperMillimetres);
    }

    void StartReport() {
        // Taken before anything changes: without a window the worker could not report its end, and
        // OK would stay disabled.
        port::WindowHandle window = dialog_->MessageWindow();
        if (!window) return;
        working_ = true;
        dialog_->SetText(id::kOk, LoadText(ctx_.model, kTextWorking));
        dialog_->Enable(id::kOk, false);
        // The path is read here and copied into the thread, so the worker never reads the edit
        // control.
        const std::filesystem::path path(ToUtf8(dialog_->Text(id::kPath)));
        port::Dialog* owner = dialog_;
        PropertySheetContext& ctx = ctx_;
        const std::atomic<bool>* abort = &abort_;
        worker_ = std::thread([owner, &ctx, path, abort, window] {
            // Runs on the worker thread when WritePrinterReport calls it; any answer but yes
            // counts as a refusal.
            const auto overwrite = [owner, &ctx] {
                return port::ShowMessageBox(owner, LoadText(ctx.model, kAskOverwrite),
                                            LoadText(ctx.model, kOverwriteCaption),
                                            port::kStyleYesNo) == port::kChoseYes;
            };
            const auto result = WritePrinterReport(ctx, path, abort, overwrite);
            port::PostWindowMessage(window, kReportFinished, static_cast<std::uint32_t>(result.value_or(kDeclined)),
                                    {});
        });
    }

    // May be called repeatedly: after the first join the thread is no longer joinable, and only
    // working_ is cleared again.
    void Join() {
        if (worker_.joinable()) worker_.join();
        working_ = false;
    }

    PropertySheetContext& ctx_;
    port::Dialog* dialog_ = nullptr;
    // Written by the dialog's methods and read through a pointer by the worker, hence atomic;
    // working_ is touched only by the dialog's own methods.
    std::atomic<bool> abort_{false};
    std::thread worker_;
    bool working_ = false;
};

} // namespace

std::int32_t RunInformationDialog(port::Dialog* owner, PropertySheetContext& ctx) {
    InformationDialog controller(ctx);
    return port::RunModalDialog(owner, kTemplate, controller);
}

} // namespace ktr
