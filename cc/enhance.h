// RGB enhancements before colour matching: vivid colour (a saturation boost
// that spares near-neutral colours) and gray conversion with a tone.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ktr::cc {

inline std::uint8_t ClampChannel(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Vivid formula for one pixel.
inline void VividPixel(int r, int g, int b, std::uint8_t out[3]) {
    const int rg = r - g;
    const int bg = b - g;
    const int d = (rg < 0 ? -rg : rg) + (bg < 0 ? -bg : bg);
    const int k = d < 36 ? 190 - 2 * d : 120;
    const int s = 200 * r + 300 * g + 200 * b;
    out[0] = ClampChannel((s + 5 * k * rg - 2 * k * bg) / 700);
    out[1] = ClampChannel((s - 2 * k * rg - 2 * k * bg) / 700);
    out[2] = ClampChannel((s + 5 * k * bg - 2 * k * rg) / 700);
}

// Luminance of the gray conversion and of one-plane output.
inline int Luminance(int r, int g, int b) { return (1225 * r + 2404 * g + 467 * b) >> 12; }

// Signed red, green, blue offsets of a tone (toneSelect 1..7; others none).
void ToneOffsets(int toneSelect, std::int8_t out[3]);

// Whole-line stages on the planar RGB working line (red, green, blue planes
// of `width` bytes), in place.
void VividLine(std::uint8_t* rgb, std::uint32_t width);
void GrayToneLine(std::uint8_t* rgb, std::uint32_t width, const std::int8_t tone[3]);

} // namespace ktr::cc
