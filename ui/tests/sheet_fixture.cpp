/*
 * Stands in for both outside parties of a sheet: the host that receives its pages and the person
 * who answers its modal dialogs. A start fills header_ and info_ and calls DocumentPropertySheets,
 * which hands its pages to HostCallback; they collect in added_, where OpenPage finds one by its
 * template and opens it with its controller. SetResult and DestroySheet go through the same info_,
 * so they need a start before them to have a sheet to act on.
 */
#include "ui/tests/sheet_fixture.h"

#include <deque>

#include "platform/modal_dialog.h"

namespace ktr::test {

void ScriptModalDialogs(std::vector<ModalScript> scripts) {
    // The lambda outlives this function, so it shares ownership of the queue, and what one dialog
    // takes from it is gone for the next.
    auto queue = std::make_shared<std::deque<ModalScript>>(scripts.begin(), scripts.end());
    // The driver is called first when a dialog has opened; it always ends
    // the dialog, so every call is a new dialog.
    headless::SetModalDriver([queue](headless::HeadlessDialog& dialog, std::uint32_t) {
        // Once the scripts have run out, further dialogs are just cancelled, so a test cannot hang
        // on one it did not expect.
        if (!queue->empty()) {
            const ModalScript script = std::move(queue->front());
            // Removed before the script runs, so a dialog opened from inside the script gets the
            // next script and not the same one again.
            queue->pop_front();
            script(dialog);
        }
        port::EndModalDialog(dialog, port::kCommandCancel);
    });
}

void SheetFixture::SetUp() {
    CoreFixture::SetUp();
    headless::Reset();
}

void SheetFixture::TearDown() {
    // The page is closed while the sheet's context still exists; ending the sheet comes after it.
    if (page_) page_->Close();
    page_.reset();
    DestroySheet();
    headless::Reset();
    CoreFixture::TearDown();
}

std::intptr_t SheetFixture::HostCallback(void* sheet, std::uint32_t function, std::intptr_t first,
                                         std::intptr_t second) {
    auto* self = static_cast<SheetFixture*>(sheet);
    if (function == port::kAddSheetPage) {
        const auto* page = reinterpret_cast<const port::SheetPage*>(first);
        // Handles are addresses of nothing in particular, unique per page.
        void* handle = reinterpret_cast<void*>(0x1000 + 0x10 * self->added_.size());
        self->added_.push_back({*page, handle});
        return reinterpret_cast<std::intptr_t>(handle);
    }
    if (function == port::kSetSheetResult) {
        ++self->setResults_;
        // The set-result reason goes back into the sheet code from within the page's own call to
        // the host.
        return self->SetResult(reinterpret_cast<void*>(first), second);
    }
    return 0;
}

std::int32_t SheetFixture::StartDocumentSheet(DevMode* in, std::uint32_t mode) {
    header_ = {};
    header_.cbSize = sizeof header_;
    header_.hPrinter = printer_;
    header_.pszPrinterName = kPrinter;
    header_.pdmIn = in;
    header_.pdmOut = &out_;
    header_.cbOut = sizeof out_;
    header_.fMode = mode;
    info_ = {};
    info_.cbSize = sizeof info_;
    info_.Reason = PROPSHEETUI_REASON_INIT;
    // This pointer comes back as the callback's first argument, which is how the static function
    // finds its fixture.
    info_.hComPropSheet = this;
    info_.pfnComPropSheet = reinterpret_cast<void*>(&HostCallback);
    info_.lParamInit = reinterpret_cast<std::intptr_t>(&header_);
    return DocumentPropertySheets(info_, 0, DocumentSheetPages());
}

std::int32_t SheetFixture::DestroySheet() {
    info_.Reason = PROPSHEETUI_REASON_DESTROY;
    return DocumentPropertySheets(info_, 0, DocumentSheetPages());
}

std::int32_t SheetFixture::SetResult(void* page, std::intptr_t result) {
    SETRESULT_INFO r{};
    r.cbSize = sizeof r;
    r.hSetResult = page;
    r.Result = result;
    // A page may send its result while another reason is being handled, and both share info_, so
    // the reason is put back afterwards.
    const auto reason = info_.Reason;
    info_.Reason = PROPSHEETUI_REASON_SET_RESULT;
    const std::int32_t answer =
        DocumentPropertySheets(info_, reinterpret_cast<std::intptr_t>(&r), DocumentSheetPages());
    info_.Reason = reason;
    return answer;
}

headless::HeadlessDialog& SheetFixture::OpenPage(std::uint32_t templateId) {
    frame_ = std::make_unique<headless::HeadlessDialog>(port::Size{610, 432}, nullptr, true);
    for (const auto& a : added_) {
        if (a.page.dialog && a.page.dialog->id == templateId) {
            page_ = std::make_unique<headless::HeadlessDialog>(*a.page.dialog, frame_.get());
            if (a.page.makeController) page_->Open(a.page.makeController());
            return *page_;
        }
    }
    ADD_FAILURE() << "no page " << templateId;
    // The caller gets a reference, so there must be a dialog behind it even after the failure.
    page_ = std::make_unique<headless::HeadlessDialog>(port::Size{});
    return *page_;
}

std::vector<std::uint32_t> SheetFixture::PageTemplates() const {
    std::vector<std::uint32_t> ids;
    for (const auto& a : added_) ids.push_back(a.page.dialog ? a.page.dialog->id : 0);
    return ids;
}

} // namespace ktr::test
