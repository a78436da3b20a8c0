// Which ink planes a pixel sets when the renderer hands 1-bit planes (the
// colour engine is not used then). A deliberately plain rule:
// - black-only jobs (one plane): a dot where the pixel is darker than
//   mid-grey (luma below 128);
// - colour jobs: cyan where red is below 128, magenta where green is,
//   yellow where blue is; a pixel that would take all three takes black
//   alone instead. Light cyan and light magenta planes stay empty.
#pragma once

#include <cstdint>

namespace ktr::render {

inline constexpr std::uint8_t kInkThreshold = 128;

// Bit p set: a dot in plane p (plane order C, M, Y, K; a one-plane job's
// plane 0 is black).
constexpr std::uint8_t InkPlanes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint32_t planes) {
    if (planes == 1) {
        const std::uint32_t luma = (299u * r + 587u * g + 114u * b) / 1000u;
        return luma < kInkThreshold ? 1 : 0;
    }
    const bool c = r < kInkThreshold, m = g < kInkThreshold, y = b < kInkThreshold;
    if (c && m && y) return 1u << 3;
    return static_cast<std::uint8_t>((c ? 1u : 0u) | (m ? 2u : 0u) | (y ? 4u : 0u));
}

} // namespace ktr::render
