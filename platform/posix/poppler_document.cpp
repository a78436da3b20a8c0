// The PDF port's drawing on Poppler's C++ interface, built as a library of
// its own (ktrpdf_poppler) that pdf_document.cpp loads for the first PDF
// file: Poppler and the thirty libraries it needs cost every other run of
// a program a noticeable part of its start-up. Anti-aliasing is off, so an
// edge on a dot boundary stays sharp and a page prints as the same picture
// made as an image would.
#include "platform/posix/poppler_document.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ktr::port {

namespace {

constexpr double kPointsPerInch = 72.0;

// Poppler's own complaints about damaged files would reach the terminal;
// failures are reported through the results instead.
void Quiet(const std::string&, void*) {}

class PopplerDocument final : public PdfDocument {
public:
    PopplerDocument(std::vector<char> bytes, std::unique_ptr<poppler::document> document)
        : bytes_(std::move(bytes)), document_(std::move(document)) {}

    std::uint32_t Pages() const override {
        const int pages = document_->pages();
        return pages > 0 ? static_cast<std::uint32_t>(pages) : 0;
    }

    bool Render(std::uint32_t index, double dpi, Image& out, std::string& error) const override {
        const std::unique_ptr<poppler::page> page(document_->create_page(static_cast<int>(index)));
        if (!page) {
            error = "page " + std::to_string(index + 1) + " cannot be read";
            return false;
        }
        // The size the page will have, checked before anything is drawn.
        const poppler::rectf box = page->page_rect(poppler::media_box);
        const bool turned =
            page->orientation() == poppler::page::landscape || page->orientation() == poppler::page::seascape;
        const double width = std::ceil((turned ? box.height() : box.width()) * dpi / kPointsPerInch);
        const double height = std::ceil((turned ? box.width() : box.height()) * dpi / kPointsPerInch);
        if (!(width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide) ||
            !ImageSizeAllowed(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
            error = "page " + std::to_string(index + 1) + " is too large to draw at " +
                    std::to_string(static_cast<int>(dpi)) + " dpi";
            return false;
        }
        poppler::page_renderer renderer;
        renderer.set_render_hint(poppler::page_renderer::antialiasing, false);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing, false);
        renderer.set_render_hint(poppler::page_renderer::text_hinting, false);
        renderer.set_image_format(poppler::image::format_argb32);
        renderer.set_paper_color(0xFFFFFFFF);
        const poppler::image picture = renderer.render_page(page.get(), dpi, dpi);
        if (!picture.is_valid() || picture.format() != poppler::image::format_argb32 || picture.width() <= 0 ||
            picture.height() <= 0) {
            error = "page " + std::to_string(index + 1) + " cannot be drawn";
            return false;
        }
        Image image;
        image.width = static_cast<std::uint32_t>(picture.width());
        image.height = static_cast<std::uint32_t>(picture.height());
        image.channels = 3;
        image.pixels.resize(std::size_t{image.width} * image.height * 3);
        // format_argb32 holds one native 32-bit 0xAARRGGBB word per pixel (opaque
        // here: the paper is white).
        for (std::uint32_t y = 0; y < image.height; ++y) {
            const char* row = picture.const_data() + std::size_t{y} * static_cast<std::size_t>(picture.bytes_per_row());
            std::uint8_t* outRow = image.pixels.data() + std::size_t{y} * image.width * 3;
            for (std::uint32_t x = 0; x < image.width; ++x) {
                std::uint32_t word = 0;
                std::memcpy(&word, row + std::size_t{x} * 4, 4);
                outRow[3 * x] = static_cast<std::uint8_t>(word >> 16);
                outRow[3 * x + 1] = static_cast<std::uint8_t>(word >> 8);
                outRow[3 * x + 2] = static_cast<std::uint8_t>(word);
            }
        }
        out = std::move(image);
        return true;
    }

private:
    std::vector<char> bytes_; // Poppler reads from them for as long as the document lives
    std::unique_ptr<poppler::document> document_;
};

} // namespace

std::unique_ptr<PdfDocument> LoadWithPoppler(std::span<const std::uint8_t> bytes, std::string& error) {
    poppler::set_debug_error_function(Quiet, nullptr);
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "the PDF file is too large";
        return nullptr;
    }
    std::vector<char> copy(bytes.begin(), bytes.end());
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(copy.data(), static_cast<int>(copy.size())));
    if (!document) {
        error = "not a PDF document that can be read";
        return nullptr;
    }
    if (document->is_locked()) {
        error = "the PDF document is locked by a password";
        return nullptr;
    }
    if (document->pages() <= 0) {
        error = "the PDF document has no pages";
        return nullptr;
    }
    return std::make_unique<PopplerDocument>(std::move(copy), std::move(document));
}

} // namespace ktr::port

extern "C" KTR_POPPLER_API ktr::port::PdfDocument* KtrPopplerLoad(const std::uint8_t* bytes, std::size_t size,
                                                                  std::string* error) {
    try {
        return ktr::port::LoadWithPoppler({bytes, size}, *error).release();
    } catch (const std::exception& e) {
        *error = std::string("the PDF file cannot be read: ") + e.what();
    } catch (...) {
        *error = "the PDF file cannot be read";
    }
    return nullptr;
}
