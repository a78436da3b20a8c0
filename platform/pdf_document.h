// PDF documents as the print path reads them: each page drawn into 8-bit
// RGB pixels at a chosen resolution.
//
// This is a port: the POSIX adapter renders with Poppler (poppler-cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/image_codec.h"

namespace ktr::port {

// True when the bytes start like a PDF file ("%PDF-").
bool LooksLikePdf(std::span<const std::uint8_t> bytes);

// A page side of `points` at `dpi` in pixels, as Render sizes it.
inline std::uint32_t PageDots(double points, double dpi) {
    const double dots = points * dpi / 72.0 + 0.5;
    return dots >= 1 && dots < 4294967295.0 ? static_cast<std::uint32_t>(dots) : 0;
}

class PdfDocument {
public:
    // Null with a one-line `error` when the bytes are no PDF document that
    // can be read (damaged, or locked by a password).
    static std::unique_ptr<PdfDocument> Load(std::span<const std::uint8_t> bytes, std::string& error);
    virtual ~PdfDocument() = default;

    virtual std::uint32_t Pages() const = 0;
    // Draws page `index` (from 0) at `dpi` dots per inch, one pixel per
    // dot, on white; the page's own size in points (1/72 inch) sets the
    // picture's size. False with `error` when the picture would be too large
    // (ImageSizeAllowed) or the page cannot be drawn.
    virtual bool Render(std::uint32_t index, double dpi, Image& out, std::string& error) const = 0;
    // The size of page `index` in points as Render draws it (a turned page
    // turned). False with `error` when the page cannot be read.
    virtual bool PageSize(std::uint32_t index, double& width, double& height, std::string& error) const = 0;
    // Page `index` drawn at `xDpi` x `yDpi` into `width` x `height` pixels
    // from its top-left corner, on white, as 3-channel rows: each band of
    // rows is drawn when its first row is read, so the page is never held
    // whole. At one `dpi` and PageDots' size these are Render's pixels.
    // Null with `error` when the size is not allowed (ImageSizeAllowed) or
    // the page cannot be read; a band that cannot be drawn fails its rows.
    virtual std::unique_ptr<ImageRows> RenderRows(std::uint32_t index, double xDpi, double yDpi, std::uint32_t width,
                                                  std::uint32_t height, std::string& error) const = 0;
};

} // namespace ktr::port
