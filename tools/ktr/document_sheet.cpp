/*
 * Runs the driver's document property sheet without a screen by playing the host that the sheet
 * normally talks to. Open hands the driver a header and a callback; through HostCallback the
 * driver registers its pages, which are kept in added_. Page then creates one of them on demand as
 * a headless dialog, and the edited settings are read from CurrentSheet(). Message boxes are
 * answered automatically and their texts collected for TakeMessages. The message handler and the
 * modal driver are not tied to one object, and the destructor clears both, so sheets should not
 * overlap in time.
 */
#include "tools/ktr/document_sheet.h"

#include "platform/message_box.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/ktr/printer_devmode.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/property_sheets.h"
#include "ui/sheet_pages.h"

namespace ktr::tool {

namespace {
// The frame the pages sit in, as large as the sheet's.
constexpr port::Size kFrameSize{610, 432};
} // namespace

DocumentSheet::DocumentSheet() : messages_(std::make_shared<std::vector<std::string>>()) {
    // The handler shares ownership of the list instead of capturing `this`, so the list stays
    // valid for as long as the handler is installed.
    auto messages = messages_;
    headless::SetMessageBoxHandler([messages](const headless::ShownMessage& m) {
        messages->push_back(OneLine(m.text));
        // The first button: OK, or Yes to the page's question.
        const auto buttons = m.style & port::kStyleButtons;
        return buttons == port::kStyleYesNo || buttons == port::kStyleYesNoCancel ? port::kChoseYes : port::kChoseOk;
    });
}

// Takes things down in reverse: the open page first, then the sheet through DESTROY, and the
// printer handle last, because the driver's header still refers to it. This also cleans up after
// an Open that failed halfway.
DocumentSheet::~DocumentSheet() {
    if (page_) page_->Close();
    page_.reset();
    if (open_) {
        info_.Reason = PROPSHEETUI_REASON_DESTROY;
        DocumentPropertySheets(info_, 0, DocumentSheetPages());
    }
    if (handle_) port::ClosePrinter(handle_);
    headless::SetMessageBoxHandler(nullptr);
    headless::SetModalDriver(nullptr);
}

std::intptr_t DocumentSheet::HostCallback(void* sheet, std::uint32_t function, std::intptr_t first,
                                          std::intptr_t second) {
    auto* self = static_cast<DocumentSheet*>(sheet);
    if (function == port::kAddSheetPage) {
        const auto* page = reinterpret_cast<const port::SheetPage*>(first);
        // A page's handle only tells the pages apart.
        void* handle = reinterpret_cast<void*>(0x1000 + 0x10 * self->added_.size());
        // The first page gets handle 0x1000, the second 0x1010. None is ever 0, the value this
        // callback returns for requests it doesn't handle.
        self->added_.push_back({*page, handle});
        return reinterpret_cast<std::intptr_t>(handle);
    }
    if (function == port::kSetSheetResult) {
        SETRESULT_INFO r{};
        r.cbSize = sizeof r;
        r.hSetResult = reinterpret_cast<void*>(first);
        r.Result = second;
        // The driver can ask for this while it is still handling another reason, so the old one is
        // saved and put back after the nested call.
        const auto reason = self->info_.Reason;
        self->info_.Reason = PROPSHEETUI_REASON_SET_RESULT;
        const std::int32_t answer =
            DocumentPropertySheets(self->info_, reinterpret_cast<std::intptr_t>(&r), DocumentSheetPages());
        self->info_.Reason = reason;
        return answer;
    }
    return 0;
}

// The header holds pointers to printer_, in_ and out_, which is why they are members: they must
// outlive this call and stay in place until DESTROY.
bool DocumentSheet::Open(std::u16string_view printer, const DevMode& settings, std::string& error) {
    printer_ = printer;
    in_ = settings;
    handle_ = port::OpenPrinter(printer_, port::PrinterAccess::Use);
    if (!handle_) {
        error = port::LastError();
        return false;
    }
    header_ = {};
    header_.cbSize = sizeof header_;
    header_.hPrinter = handle_;
    header_.pszPrinterName = printer_.c_str();
    header_.pdmIn = &in_;
    header_.pdmOut = &out_;
    header_.cbOut = sizeof out_;
    header_.fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
    info_ = {};
    info_.cbSize = sizeof info_;
    info_.Reason = PROPSHEETUI_REASON_INIT;
    info_.hComPropSheet = this;
    info_.pfnComPropSheet = reinterpret_cast<void*>(&HostCallback);
    info_.lParamInit = reinterpret_cast<std::intptr_t>(&header_);
    const std::int32_t started = DocumentPropertySheets(info_, 0, DocumentSheetPages());
    // Set even when the start failed, so that the destructor still sends DESTROY to match the
    // INIT.
    open_ = true;
    if (started != 1 || !CurrentSheet()) {
        error = "the document settings of '" + ToUtf8(printer) + "' cannot be opened";
        return false;
    }
    return true;
}

// Keeps one page open at a time; the returned pointer is valid until another template is asked
// for. The page being left is applied and closed before the search, so an unknown id returns null
// with no page open.
headless::HeadlessDialog* DocumentSheet::Page(std::uint32_t templateId) {
    if (page_ && pageTemplate_ == templateId) return page_.get();
    if (page_) {
        page_->PressApply();
        page_->Close();
        page_.reset();
    }
    if (!frame_) frame_ = std::make_unique<headless::HeadlessDialog>(kFrameSize, nullptr, true);
    for (const auto& a : added_) {
        if (a.page.dialog && a.page.dialog->id == templateId) {
            page_ = std::make_unique<headless::HeadlessDialog>(*a.page.dialog, frame_.get());
            if (a.page.makeController) page_->Open(a.page.makeController());
            pageTemplate_ = templateId;
            return page_.get();
        }
    }
    return nullptr;
}

// Valid only after Open has returned true, as the current sheet is dereferenced without a check.
const DevMode& DocumentSheet::working() const { return CurrentSheet()->working; }
PropertySheetContext& DocumentSheet::context() const { return *CurrentSheet(); }

// With no page open there is nothing to apply, and that counts as success.
bool DocumentSheet::Apply() { return !page_ || page_->PressApply() == port::kApplyOk; }

std::vector<std::string> DocumentSheet::TakeMessages() {
    std::vector<std::string> taken;
    // Swapping empties the shared list but keeps the same vector, so the handler goes on writing
    // to the right place.
    taken.swap(*messages_);
    return taken;
}

} // namespace ktr::tool
