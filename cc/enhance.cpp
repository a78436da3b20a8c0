/*
 * Rewrites a planar RGB line in place, pixel by pixel, with either the vivid formula or a tinted
 * gray whose offsets come from ToneOffsets.
 */
#include "cc/enhance.h"

#include "cc/pixel_runs.h"

namespace ktr::cc {

namespace {

constexpr std::int8_t kToneOffsets[7][3] = {
    {0, 0, 0}, {30, -30, -30}, {10, -20, 30}, {-20, 0, 0}, {-20, 30, 0}, {20, 20, -30}, {30, 0, -20},
};

} // namespace

void ToneOffsets(int toneSelect, std::int8_t out[3]) {
    const bool known = toneSelect >= 1 && toneSelect <= 7;
    for (int c = 0; c < 3; ++c) out[c] = known ? kToneOffsets[toneSelect - 1][c] : 0;
}

void VividLine(std::uint8_t* rgb, std::uint32_t width) {
    MapColouredPixels(rgb, width, [](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* out) {
        VividPixel(r, g, b, out);
    });
}

void GrayToneLine(std::uint8_t* rgb, std::uint32_t width, const std::int8_t tone[3]) {
    MapColouredPixels(rgb, width, [tone](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t* out) {
        // The luminance weights sum to 4096, so equal channels keep their value: 240 on all three
        // with tone {30, -30, -30} gives 255 (clamped from 270), 210, 210.
        const int y = Luminance(r, g, b);
        for (int c = 0; c < 3; ++c) out[c] = ClampChannel(y + tone[c]);
    });
}

} // namespace ktr::cc
