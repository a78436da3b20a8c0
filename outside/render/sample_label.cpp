/*
 * Paints a synthetic label into an RGB buffer, with its measures worked out as fractions of the
 * image size. DrawSampleLabel paints the shapes one after another, and later ones cover earlier
 * ones, so their order matters. Everything is drawn through Canvas::Set, which clips at the image
 * edges. One Sequence with a fixed start supplies the widths for text and barcode in turn, so the
 * same size gives the same picture, and adding or moving a call changes the widths of those after
 * it.
 */
#include "outside/render/sample_label.h"

#include <algorithm>
#include <cstdint>

namespace ktr::render {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kInk{20, 20, 24};
constexpr Rgb kNavy{16, 52, 120};
constexpr Rgb kOrange{240, 120, 20};
constexpr Rgb kRed{210, 30, 40};
constexpr Rgb kTeal{0, 150, 160};
constexpr Rgb kSwatches[] = {{0, 174, 239}, {236, 0, 140}, {255, 240, 0}, {0, 0, 0},
                             {230, 40, 40}, {40, 170, 70}, {40, 70, 200}};

class Canvas {
public:
    Canvas(std::uint32_t w, std::uint32_t h) {
        image_.width = w;
        image_.height = h;
        image_.channels = 3;
        // Starts white; the product is widened first so that it cannot wrap in 32 bits.
        image_.pixels.assign(std::size_t{w} * h * 3, 255);
    }

    // Coordinates are signed so that a shape may start left of or above the image; dots outside
    // are dropped.
    void Set(std::int64_t x, std::int64_t y, Rgb c) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        std::uint8_t* p = image_.pixels.data() + (static_cast<std::size_t>(y) * image_.width + x) * 3;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }

    // The right and bottom edges are exclusive, and a rectangle with x1 <= x0 or y1 <= y0 draws
    // nothing.
    void Fill(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Rgb c) {
        for (std::int64_t y = y0; y < y1; ++y) {
            for (std::int64_t x = x0; x < x1; ++x) Set(x, y, c);
        }
    }

    // Call last: the pixels move out with the image.
    port::Image Take() { return std::move(image_); }
    std::int64_t w() const { return image_.width; }
    std::int64_t h() const { return image_.height; }

private:
    port::Image image_;
};

// A small deterministic sequence for word and bar widths.
class Sequence {
public:
    // Returns 0 to below - 1, so below must not be zero. The state wraps at 32 bits, and the upper
    // half is used because the low bits of such a generator repeat quickly.
    std::uint32_t Next(std::uint32_t below) {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 16) % below;
    }

private:
    std::uint32_t state_ = 20240611u;
};

// The radius must be above zero, since the blend divides by it; the smallest label gives 64 * 16 /
// 100 = 10.
void Logo(Canvas& c, std::int64_t cx, std::int64_t cy, std::int64_t radius) {
    // A ring blending from orange to red, with a teal triangle inside.
    const std::int64_t inner = radius * 6 / 10;
    for (std::int64_t y = -radius; y <= radius; ++y) {
        for (std::int64_t x = -radius; x <= radius; ++x) {
            const std::int64_t d2 = x * x + y * y;
            if (d2 > radius * radius || d2 < inner * inner) continue;
            // Runs from 0 at the top to 255 at the bottom. In the middle row t is 127, so green is
            // (120 * 128 + 30 * 127) / 255 = 75.
            const auto t = static_cast<std::uint32_t>((y + radius) * 255 / (2 * radius));
            const Rgb mix{static_cast<std::uint8_t>((kOrange.r * (255 - t) + kRed.r * t) / 255),
                          static_cast<std::uint8_t>((kOrange.g * (255 - t) + kRed.g * t) / 255),
                          static_cast<std::uint8_t>((kOrange.b * (255 - t) + kRed.b * t) / 255)};
            c.Set(cx + x, cy + y, mix);
        }
    }
    const std::int64_t side = inner * 3 / 2;
    for (std::int64_t y = 0; y < side; ++y) {
        // Each row is 2 * half + 1 dots wide, so the triangle has its tip at the top and widens by
        // two dots every second row.
        const std::int64_t half = y / 2;
        c.Fill(cx - half, cy - side / 2 + y, cx + half + 1, cy - side / 2 + y + 1, kTeal);
    }
}

// The height must be at least 1, or x would never advance.
void TextLines(Canvas& c, Sequence& seq, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t lines,
               std::int64_t height, Rgb ink) {
    const std::int64_t lineStep = height * 18 / 10;
    for (std::int64_t l = 0; l < lines; ++l) {
        std::int64_t x = x0;
        const std::int64_t y = y0 + l * lineStep;
        // The last line stops after two thirds of the width, and so does a text of a single line.
        const std::int64_t end = x1 - (l == lines - 1 ? (x1 - x0) / 3 : 0);
        while (x < end) {
            // A word is 2 to 7 heights long, followed by a gap of one height.
            const std::int64_t word = height * (2 + seq.Next(6));
            c.Fill(x, y, std::min(x + word, end), y + height, ink);
            x += word + height;
        }
    }
}

void Barcode(Canvas& c, Sequence& seq, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    // At least one dot, so that the loop advances even on a narrow label; 920 dots give modules of
    // 4.
    const std::int64_t module = std::max<std::int64_t>(1, (x1 - x0) / 190);
    std::int64_t x = x0;
    bool bar = true;
    while (x < x1) {
        const std::int64_t width = module * (1 + seq.Next(4));
        if (bar) c.Fill(x, y0, std::min(x + width, x1), y1, kInk);
        x += width;
        bar = !bar;
    }
}

} // namespace

port::Image DrawSampleLabel(std::uint32_t width, std::uint32_t height) {
    width = std::max<std::uint32_t>(width, 64);
    height = std::max<std::uint32_t>(height, 64);
    Canvas c(width, height);
    Sequence seq;
    const std::int64_t w = c.w(), h = c.h();
    const std::int64_t margin = std::max<std::int64_t>(2, std::min(w, h) / 30);
    const std::int64_t border = std::max<std::int64_t>(1, margin / 4);

    // Frame.
    c.Fill(0, 0, w, border, kInk);
    c.Fill(0, h - border, w, h, kInk);
    c.Fill(0, 0, border, h, kInk);
    c.Fill(w - border, 0, w, h, kInk);

    // Heading bar with a white title and subtitle.
    const std::int64_t barBottom = h * 22 / 100;
    c.Fill(border, border, w - border, barBottom, kNavy);
    const std::int64_t title = std::max<std::int64_t>(2, (barBottom - border) / 4);
    TextLines(c, seq, margin * 2, border + title, w * 6 / 10, 1, title, kWhite);
    TextLines(c, seq, margin * 2, border + title * 5 / 2, w * 5 / 10, 1, title / 2 + 1, kWhite);

    // Logo on the right of the heading, overlapping it.
    const std::int64_t radius = std::min(w, h) * 16 / 100;
    Logo(c, w - margin * 2 - radius, barBottom, radius);

    // Body text on the left.
    const std::int64_t textHeight = std::max<std::int64_t>(2, h / 36);
    TextLines(c, seq, margin * 2, barBottom + margin * 2, w * 6 / 10, 5, textHeight, kInk);

    // Colour swatches.
    const std::int64_t swatchTop = h * 60 / 100;
    // Seven swatches and six gaps of a seventh take just under eight swatch widths, so the row
    // stays left of 60% of the width. At 1000 by 600 the swatch is 70 and the gap 10, and the row
    // runs from 40 to 590.
    const std::int64_t swatch = std::max<std::int64_t>(4, (w * 6 / 10 - margin * 2) / 8);
    for (std::size_t i = 0; i < std::size(kSwatches); ++i) {
        const std::int64_t x = margin * 2 + static_cast<std::int64_t>(i) * (swatch + swatch / 7);
        c.Fill(x, swatchTop, x + swatch, swatchTop + swatch * 6 / 10, kSwatches[i]);
    }

    // Barcode across the bottom, with its "digits" below.
    const std::int64_t codeTop = h * 76 / 100;
    // Three margins stay free for the digits, which take the band from half a margin to one and a
    // half below the bars.
    const std::int64_t codeBottom = h - margin * 3;
    Barcode(c, seq, margin * 2, codeTop, w - margin * 2, codeBottom);
    TextLines(c, seq, margin * 3, codeBottom + margin / 2, w - margin * 3, 1, std::max<std::int64_t>(1, margin), kInk);
    return c.Take();
}

} // namespace ktr::render
