/*
 * Sharpens a planar RGB line against the lines before and after it, which is why the result comes
 * one call late. SharpenLine keeps the unsharpened neighbours in the caller's three buffers, and
 * calls must follow line order, starting at index 0.
 */
#include "cc/sharpen.h"

#include <cstring>
#include <utility>

namespace ktr::cc {

bool SharpenKernelFor(int sharpness, SharpenKernel& out) {
    // Each divisor is the centre weight minus 8, so flat areas keep their value. Strength 2 with
    // centre 100 and eight neighbours of 90 gives (1100 - 720) / 3 = 126.
    switch (sharpness) {
    case 1: out = {13, 5}; return true;
    case 2: out = {11, 3}; return true;
    case 3: out = {9, 1}; return true;
    default: return false;
    }
}

void SharpenRow(const SharpenKernel& k, const std::uint8_t* above, const std::uint8_t* middle,
                const std::uint8_t* below, std::uint8_t* out, std::uint32_t width) {
    if (width == 0) return;
    out[0] = middle[0];
    out[width - 1] = middle[width - 1];
    for (std::uint32_t x = 1; x + 1 < width; ++x) {
        const int neighbours = above[x - 1] + above[x] + above[x + 1] + middle[x - 1] + middle[x + 1] + below[x - 1] +
                               below[x] + below[x + 1];
        out[x] = SharpenValue(k, middle[x], neighbours);
    }
}

bool SharpenLine(SharpenLines& lines, int sharpness, std::uint8_t* rgb, std::uint32_t width, std::uint32_t lineIndex) {
    SharpenKernel kernel;
    if (!SharpenKernelFor(sharpness, kernel) || !lines.above || !lines.middle || !lines.below) return false;
    const std::size_t lineBytes = 3 * std::size_t(width);
    if (lineIndex == 0) {
        // The first line has no predecessor, so white stands in above it.
        std::memset(lines.above, 255, lineBytes);
        std::memcpy(lines.middle, rgb, lineBytes);
        return true;
    }
    // The new line must be saved before rgb is overwritten with the previous line's result.
    std::memcpy(lines.below, rgb, lineBytes);
    for (int plane = 0; plane < 3; ++plane) {
        const std::size_t off = plane * std::size_t(width);
        SharpenRow(kernel, lines.above + off, lines.middle + off, lines.below + off, rgb + off, width);
    }
    // above := middle, middle := below; the old above is reused for below.
    std::uint8_t* spare = lines.above;
    lines.above = lines.middle;
    lines.middle = lines.below;
    lines.below = spare;
    return true;
}

} // namespace ktr::cc
