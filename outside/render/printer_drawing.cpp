// The printer drawing port on this machine: each page is drawn into a
// DrawnPage of the printable area and, at the end of the document, printed
// one image pixel per dot through the rendering stand-in.
#include "platform/printer_drawing.h"

#include <cstring>
#include <string>
#include <vector>

#include "outside/render/drawn_page.h"
#include "outside/render/print_request.h"
#include "outside/render/render.h"

namespace ktr::port {

namespace {

// Owns the printer handle from construction to destruction. The calls form a cycle: StartDocument,
// then StartPage and EndPage for each page, then EndDocument; page_ is the page being drawn and
// pages_ the finished ones, held in memory until the document ends.
class RenderedDrawing final : public PrinterDrawing {
public:
    RenderedDrawing(PrinterHandle printer, const DevMode& dm) : printer_(printer), dm_(dm) {
        const render::PageSize page = render::PrintablePage(dm_.currentPaper, dm_.dmYResolution);
        const auto width = static_cast<std::int32_t>(page.width), lines = static_cast<std::int32_t>(page.lines);
        // A landscape page is drawn upright and turned by the renderer.
        size_ = dm_.dmOrientation == render::kLandscape ? Size{lines, width} : Size{width, lines};
    }
    ~RenderedDrawing() override { ClosePrinter(printer_); }
    RenderedDrawing(const RenderedDrawing&) = delete;
    RenderedDrawing& operator=(const RenderedDrawing&) = delete;

    Size PrintableSize() const override { return size_; }
    // The stand-in prints at one resolution across and down.
    std::int32_t HorizontalDpi() const override { return dm_.dmYResolution; }

    bool StartDocument(std::u16string_view name) override {
        if (started_) return false;
        started_ = true;
        // Copied into a string of its own, as the view need not live until EndDocument.
        name_ = name;
        return true;
    }
    bool StartPage() override {
        if (!started_ || page_) return false;
        page_ = std::make_unique<render::DrawnPage>(size_);
        return true;
    }
    Canvas& Page() override {
        if (!page_) page_ = std::make_unique<render::DrawnPage>(size_); // drawn, never printed
        return *page_;
    }
    bool EndPage() override {
        if (!started_ || !page_) return false;
        // The move leaves page_ null, which is what lets the next StartPage or EndDocument go
        // ahead.
        pages_.push_back(std::move(page_));
        return true;
    }
    bool EndDocument() override {
        // An open page or an empty document is refused with the state unchanged, so the caller can
        // still finish the page and end again.
        if (!started_ || page_ || pages_.empty()) return false;
        // Cleared before printing, so a new document can start whether or not this one prints.
        started_ = false;
        render::JobOptions options;
        options.documentName = name_;
        options.placement = render::Placement::ActualSize;
        render::JobResult result;
        std::string error;
        const bool printed = render::PrintImageRows(
            printer_, dm_, options, pages_.size(),
            [this](std::size_t index, std::unique_ptr<ImageRows>& rows, std::string&) {
                rows = pages_[index]->Rows();
                return true;
            },
            nullptr, result, error);
        // The loader above reads pages_ while the job runs, so they can go only now.
        pages_.clear();
        return printed;
    }

private:
    PrinterHandle printer_;
    DevMode dm_;
    Size size_;
    bool started_ = false;
    std::u16string name_;
    std::unique_ptr<render::DrawnPage> page_;
    std::vector<std::unique_ptr<render::DrawnPage>> pages_;
};

} // namespace

// Returns null when the printer cannot be opened or no device mode can be built for it.
std::unique_ptr<PrinterDrawing> OpenPrinterDrawing(std::u16string_view name, std::span<const std::uint8_t> devMode) {
    const PrinterHandle printer = OpenPrinter(name, PrinterAccess::Use);
    if (!printer) return nullptr;
    DevMode dm{};
    std::string error;
    // Only a block of exactly this size is taken as the device mode; with another length, or none,
    // a default one is built from an empty request.
    if (devMode.size() == sizeof dm) {
        std::memcpy(&dm, devMode.data(), sizeof dm);
    } else if (!render::BuildJobDevMode(printer, {}, dm, error)) {
        // No RenderedDrawing owns the handle yet, so it has to be closed here.
        ClosePrinter(printer);
        return nullptr;
    }
    return std::make_unique<RenderedDrawing>(printer, dm);
}

} // namespace ktr::port
