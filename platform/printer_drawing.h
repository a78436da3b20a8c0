// Drawing on a printer: a device context opened on a printer with a device
// mode, whose pages are drawn through a canvas in device pixels and printed
// as one document. On Windows it is a GDI printer device context through
// the rendering driver; on this machine the rendering stand-in rasterises
// each page and prints it through the command library.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/canvas.h"
#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

class PrinterDrawing {
public:
    virtual ~PrinterDrawing() = default;

    // The printable area in device pixels and the horizontal resolution.
    virtual Size PrintableSize() const = 0;
    virtual std::int32_t HorizontalDpi() const = 0;

    virtual bool StartDocument(std::u16string_view name) = 0;
    // The canvas of the page between StartPage and EndPage.
    virtual bool StartPage() = 0;
    virtual Canvas& Page() = 0;
    virtual bool EndPage() = 0;
    // Prints what was drawn; false when the document could not be printed.
    virtual bool EndDocument() = 0;
};

// A drawing context on printer `name` with the device mode `devMode` (the
// printer's own when empty); null when the printer cannot be opened.
KTR_PORT_API std::unique_ptr<PrinterDrawing> OpenPrinterDrawing(std::u16string_view name,
                                                                std::span<const std::uint8_t> devMode);

} // namespace ktr::port
