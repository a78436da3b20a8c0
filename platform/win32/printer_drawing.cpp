/*
 * Prints through one GDI printer device context, owned by a GdiDrawing from opening to
 * destruction. OpenPrinterDrawing creates the context, and the pages are drawn through a single
 * canvas on it. The calls run StartDocument, then StartPage, drawing on Page and EndPage for each
 * page, then EndDocument; a document still open at destruction is aborted.
 */
#include "platform/win32/windows_api.h" // first: see there

#include "platform/printer_drawing.h"

#include <string>

#include "platform/win32/gdi_canvas.h"

namespace ktr::port {

namespace {

// A GDI printer device context; the rendering driver prints what is drawn.
class GdiDrawing final : public PrinterDrawing {
public:
    explicit GdiDrawing(HDC dc)
        : dc_(dc), size_{::GetDeviceCaps(dc, HORZRES), ::GetDeviceCaps(dc, VERTRES)}, canvas_(dc, size_) {}
    ~GdiDrawing() override {
        if (started_) ::AbortDoc(dc_);
        ::DeleteDC(dc_);
    }
    GdiDrawing(const GdiDrawing&) = delete;
    GdiDrawing& operator=(const GdiDrawing&) = delete;

    Size PrintableSize() const override { return size_; }
    std::int32_t HorizontalDpi() const override { return ::GetDeviceCaps(dc_, LOGPIXELSX); }

    bool StartDocument(std::u16string_view name) override {
        name_ = name;
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = reinterpret_cast<LPCWSTR>(name_.c_str());
        info.lpszDatatype = L"raw";
        started_ = ::StartDocW(dc_, &info) > 0;
        return started_;
    }
    bool StartPage() override { return ::StartPage(dc_) > 0; }
    Canvas& Page() override { return canvas_; }
    bool EndPage() override { return ::EndPage(dc_) > 0; }
    bool EndDocument() override {
        if (!started_) return false;
        // Cleared before EndDoc, so the destructor does not abort the document afterwards,
        // whatever EndDoc answers.
        started_ = false;
        return ::EndDoc(dc_) > 0;
    }

private:
    HDC dc_;
    // Must stay above canvas_: members are initialised in this order, and the canvas is built from
    // the size.
    Size size_;
    win32::GdiCanvas canvas_;
    std::u16string name_;
    bool started_ = false;
};

} // namespace

std::unique_ptr<PrinterDrawing> OpenPrinterDrawing(std::u16string_view name, std::span<const std::uint8_t> devMode) {
    const std::u16string printer(name);
    // Settings shorter than a DEVMODEW are not used; null selects the printer's defaults.
    const auto* dm = devMode.size() >= sizeof(DEVMODEW) ? reinterpret_cast<const DEVMODEW*>(devMode.data()) : nullptr;
    HDC dc = ::CreateDCW(L"WINSPOOL", reinterpret_cast<LPCWSTR>(printer.c_str()), nullptr, dm);
    if (dc == nullptr) return nullptr;
    return std::make_unique<GdiDrawing>(dc);
}

} // namespace ktr::port
