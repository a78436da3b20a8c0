/*
 * Draws a page with each ink's dots widened to their printed size, one pixel per cell.
 * RenderPreview first makes the white picture and applies its size limits; then, for each pixel
 * and ink, the covers of the dots in the surrounding 3 × 3 cells are joined into one bit mask, and
 * its share of set bits tints the pixel. The masks for each dot offset are worked out once, at
 * compile time.
 */
#include "gd/stream/label_preview.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "gd/stream/page_preview.h"

namespace ktr::stream {

namespace {

// Sample points per cell side: 4 × 4 points, one bit each.
constexpr int kSamples = 4;
// A dot reaches at most this many cells away at kDotGainRadius.
constexpr int kReach = 1;
// The outermost sample points lie 0.375 from the cell centre, so a dot two cells away is at least
// 1.625 from them; a radius of 1.2 cannot bridge that.
static_assert(kDotGainRadius < kReach + 0.5 + 0.125, "the neighbourhood must hold every dot that reaches a cell");

using Cover = std::uint16_t;
static_assert(kSamples * kSamples <= 16);

// Which sample points of a cell a dot at (dx, dy) cells away covers.
constexpr std::array<std::array<Cover, 2 * kReach + 1>, 2 * kReach + 1> CoverMasks() {
    std::array<std::array<Cover, 2 * kReach + 1>, 2 * kReach + 1> masks{};
    for (int dy = -kReach; dy <= kReach; ++dy) {
        for (int dx = -kReach; dx <= kReach; ++dx) {
            Cover mask = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Sample points sit at -0.375, -0.125, 0.125 and 0.375. With a radius of 1.2 a
                    // dot covers all 16 points of its own cell, 12 of a side neighbour and 3 of a
                    // diagonal one.
                    const double px = (sx + 0.5) / kSamples - 0.5;
                    const double py = (sy + 0.5) / kSamples - 0.5;
                    const double ex = dx - px;
                    const double ey = dy - py;
                    if (ex * ex + ey * ey <= kDotGainRadius * kDotGainRadius) {
                        mask = static_cast<Cover>(mask | (1u << (sy * kSamples + sx)));
                    }
                }
            }
            masks[dy + kReach][dx + kReach] = mask;
        }
    }
    return masks;
}

struct InkLayer {
    int plane = -1;
    DotColour filter{};
};

} // namespace

bool RenderLabelPreview(const PageBitmaps& page, port::Image& out, std::string& error) {
    // The same picture size, limits and white paper as the dot map.
    port::Image image;
    // With no planes and zero lines the picture stays white; if the size is refused, `out` is left
    // untouched.
    PageBitmaps blank;
    blank.number = page.number;
    blank.setup = page.setup;
    blank.width = page.width;
    if (!RenderPreview(blank, image, error)) return false;

    static constexpr auto kMasks = CoverMasks();
    const std::array<InkLayer, 6> inks = {{
        {page.PlaneIndex('K'), ColourOfDot(false, false, false, true, false, false)},
        {page.PlaneIndex('C'), ColourOfDot(true, false, false, false, false, false)},
        {page.PlaneIndex('M'), ColourOfDot(false, true, false, false, false, false)},
        {page.PlaneIndex('Y'), ColourOfDot(false, false, true, false, false, false)},
        {page.PlaneIndex('c'), ColourOfDot(false, false, false, false, true, false)},
        {page.PlaneIndex('m'), ColourOfDot(false, false, false, false, false, true)},
    }};
    const std::uint32_t lines = page.lines < image.height ? page.lines : image.height;
    constexpr double kFull = kSamples * kSamples;
    for (std::uint32_t y = 0; y < lines; ++y) {
        std::uint8_t* pixel = image.pixels.data() + std::size_t{y} * image.width * 3;
        for (std::uint32_t x = 0; x < image.width; ++x, pixel += 3) {
            double red = 1.0, green = 1.0, blue = 1.0;
            for (const auto& ink : inks) {
                if (ink.plane < 0) continue;
                Cover cover = 0;
                for (int dy = -kReach; dy <= kReach; ++dy) {
                    for (int dx = -kReach; dx <= kReach; ++dx) {
                        const auto nx = static_cast<std::int64_t>(x) + dx;
                        const auto ny = static_cast<std::int64_t>(y) + dy;
                        // Only the left and top edges need a test here; Dot returns false past the
                        // right and bottom.
                        if (nx < 0 || ny < 0) continue;
                        if (page.Dot(static_cast<std::size_t>(ink.plane), static_cast<std::uint32_t>(nx),
                                     static_cast<std::uint32_t>(ny))) {
                            // Joining bits instead of adding shares counts a point once when
                            // several dots of the same ink reach it.
                            cover = static_cast<Cover>(cover | kMasks[dy + kReach][dx + kReach]);
                        }
                    }
                }
                if (cover == 0) continue;
                const double share = std::popcount(cover) / kFull;
                // A filter value of 255 leaves its channel alone. Cyan {0, 200, 255} on 12 of 16
                // points gives red 0.25, stored as 64, and green 0.838, stored as 214.
                red *= 1.0 - share * (1.0 - ink.filter.red / 255.0);
                green *= 1.0 - share * (1.0 - ink.filter.green / 255.0);
                blue *= 1.0 - share * (1.0 - ink.filter.blue / 255.0);
            }
            pixel[0] = static_cast<std::uint8_t>(std::lround(red * 255.0));
            pixel[1] = static_cast<std::uint8_t>(std::lround(green * 255.0));
            pixel[2] = static_cast<std::uint8_t>(std::lround(blue * 255.0));
        }
    }
    out = std::move(image);
    return true;
}

} // namespace ktr::stream
