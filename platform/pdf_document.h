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
};

} // namespace ktr::port
