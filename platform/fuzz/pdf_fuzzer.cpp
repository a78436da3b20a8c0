// PDF input on any bytes, bounded: a document that loads has its first
// pages' sizes read and each drawn row by row at a resolution that keeps
// the picture small, whatever size the page claims.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pdf_document.h"

// Fontconfig, which Poppler asks for fonts, keeps its configuration for the
// life of the process: not a leak of the reader.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr::port;
    if (size > 64 * 1024) return 0; // the bound: small documents only
    std::string error;
    const auto pdf = PdfDocument::Load({data, size}, error);
    if (!pdf) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (std::uint32_t page = 0; page < std::min<std::uint32_t>(pdf->Pages(), 2); ++page) {
        double width = 0, height = 0;
        if (!pdf->PageSize(page, width, height, error)) continue;
        if (!(width > 0) || !(height > 0)) continue;
        // At most 64 x 64 pixels.
        const double dpi = std::min(72.0 * 64 / width, 72.0 * 64 / height);
        const std::uint32_t w = PageDots(width, dpi), h = PageDots(height, dpi);
        if (w == 0 || h == 0 || w > 65 || h > 65) continue;
        const auto rows = pdf->RenderRows(page, dpi, dpi, w, h, error);
        if (!rows) continue;
        if (rows->width() != w || rows->height() != h || rows->channels() != 3) std::abort();
        std::vector<std::uint8_t> row(rows->rowBytes());
        for (std::uint32_t y = 0; y < h; ++y) {
            if (!rows->Row(y, row.data(), error)) break;
        }
    }
    return 0;
}
