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

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace ktr::port {

namespace {

constexpr double kPointsPerInch = 72.0;

// Poppler's own complaints about damaged files would reach the terminal;
// failures are reported through the results instead.
void Quiet(const std::string&, void*) {}

// The renderer every page is drawn with.
void SetUp(poppler::page_renderer& renderer) {
    renderer.set_render_hint(poppler::page_renderer::antialiasing, false);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, false);
    renderer.set_render_hint(poppler::page_renderer::text_hinting, false);
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(0xFFFFFFFF);
}

// Row `y` of a picture in format_argb32 (one native 32-bit 0xAARRGGBB word
// per pixel, opaque here: the paper is white) as `width` RGB pixels.
void RgbRow(const poppler::image& picture, std::uint32_t y, std::uint32_t width, std::uint8_t* out) {
    const char* row = picture.const_data() + std::size_t{y} * static_cast<std::size_t>(picture.bytes_per_row());
    if constexpr (std::endian::native == std::endian::little) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(row);
        for (std::uint32_t x = 0; x < width; ++x) {
            out[3 * x] = in[4 * x + 2];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x];
        }
    } else {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t word = 0;
            std::memcpy(&word, row + std::size_t{x} * 4, 4);
            out[3 * x] = static_cast<std::uint8_t>(word >> 16);
            out[3 * x + 1] = static_cast<std::uint8_t>(word >> 8);
            out[3 * x + 2] = static_cast<std::uint8_t>(word);
        }
    }
}

// A page's rows, drawn a band at a time: the band holding a row is drawn
// when a row outside the band last drawn is read.
class BandedPage final : public ImageRows {
public:
    BandedPage(std::unique_ptr<poppler::page> page, std::uint32_t index, double xDpi, double yDpi, std::uint32_t width,
               std::uint32_t height)
        : page_(std::move(page)), index_(index), xDpi_(xDpi), yDpi_(yDpi) {
        width_ = width;
        height_ = height;
        channels_ = 3;
        // About 4 MiB of drawing a band: Poppler goes through the page's
        // content once for each.
        constexpr std::size_t kBandBytes = std::size_t{4} << 20;
        bandLines_ = static_cast<std::uint32_t>(
            std::clamp<std::size_t>(kBandBytes / (std::size_t{width} * 4), 16, std::max<std::uint32_t>(height, 16)));
        SetUp(renderer_);
    }

    bool Row(std::uint32_t y, std::uint8_t* row, std::string& error) override {
        if (y >= height_) {
            error = "row " + std::to_string(y) + " is below the page";
            return false;
        }
        if (!drawn_ || y < first_ || y >= first_ + band_.height()) {
            first_ = y / bandLines_ * bandLines_;
            const std::uint32_t lines = std::min(bandLines_, height_ - first_);
            band_ = renderer_.render_page(page_.get(), xDpi_, yDpi_, 0, static_cast<int>(first_),
                                          static_cast<int>(width_), static_cast<int>(lines));
            drawn_ = band_.is_valid() && band_.format() == poppler::image::format_argb32 &&
                     band_.width() == static_cast<int>(width_) && band_.height() == static_cast<int>(lines);
            if (!drawn_) {
                error = "page " + std::to_string(index_ + 1) + " cannot be drawn";
                return false;
            }
        }
        RgbRow(band_, y - first_, width_, row);
        return true;
    }

private:
    std::unique_ptr<poppler::page> page_;
    std::uint32_t index_;
    double xDpi_, yDpi_;
    poppler::page_renderer renderer_;
    poppler::image band_;
    std::uint32_t bandLines_ = 16;
    std::uint32_t first_ = 0;
    bool drawn_ = false;
};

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
        SetUp(renderer);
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
        for (std::uint32_t y = 0; y < image.height; ++y)
            RgbRow(picture, y, image.width, image.pixels.data() + std::size_t{y} * image.width * 3);
        out = std::move(image);
        return true;
    }

    bool PageSize(std::uint32_t index, double& width, double& height, std::string& error) const override {
        const std::unique_ptr<poppler::page> page(document_->create_page(static_cast<int>(index)));
        if (!page) {
            error = "page " + std::to_string(index + 1) + " cannot be read";
            return false;
        }
        // Poppler draws the crop box.
        const poppler::rectf box = page->page_rect(poppler::crop_box);
        const bool turned =
            page->orientation() == poppler::page::landscape || page->orientation() == poppler::page::seascape;
        width = turned ? box.height() : box.width();
        height = turned ? box.width() : box.height();
        return true;
    }

    std::unique_ptr<ImageRows> RenderRows(std::uint32_t index, double xDpi, double yDpi, std::uint32_t width,
                                          std::uint32_t height, std::string& error) const override {
        std::unique_ptr<poppler::page> page(document_->create_page(static_cast<int>(index)));
        if (!page) {
            error = "page " + std::to_string(index + 1) + " cannot be read";
            return nullptr;
        }
        if (!ImageSizeAllowed(width, height) || !(xDpi > 0 && yDpi > 0)) {
            error = "page " + std::to_string(index + 1) + " is too large to draw at " +
                    std::to_string(static_cast<int>(yDpi)) + " dpi";
            return nullptr;
        }
        return std::make_unique<BandedPage>(std::move(page), index, xDpi, yDpi, width, height);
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
    if (!error) return nullptr;
    // The reason is text too: when even that cannot be made, the caller
    // still gets the null document and gives a general reason.
    const auto tell = [error](const char* what, const char* detail) noexcept {
        try {
            *error = std::string(what) + detail;
        } catch (...) {}
    };
    try {
        return ktr::port::LoadWithPoppler({bytes, size}, *error).release();
    } catch (const std::exception& e) {
        tell("the PDF file cannot be read: ", e.what());
    } catch (...) {
        tell("the PDF file cannot be read", "");
    }
    return nullptr;
}
