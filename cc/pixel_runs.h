// The walk the RGB stages share over a planar line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ktr::cc {

// Replaces every pixel of a planar RGB line but white, which passes
// unchanged, by convert(red, green, blue, out[3]). Label lines are mostly
// runs, so a pixel equal to the one before reuses its result.
template <typename Convert>
inline void MapColouredPixels(std::uint8_t* rgb, std::uint32_t width, Convert&& convert) {
    std::uint8_t* r = rgb;
    std::uint8_t* g = rgb + width;
    std::uint8_t* b = rgb + 2 * std::size_t(width);
    bool known = false;
    std::uint8_t inR = 0, inG = 0, inB = 0;
    std::uint8_t res[3] = {0, 0, 0};
    for (std::uint32_t x = 0; x < width; ++x) {
        if (r[x] == 255 && g[x] == 255 && b[x] == 255) continue;
        if (!known || r[x] != inR || g[x] != inG || b[x] != inB) {
            known = true;
            inR = r[x];
            inG = g[x];
            inB = b[x];
            convert(inR, inG, inB, res);
        }
        r[x] = res[0];
        g[x] = res[1];
        b[x] = res[2];
    }
}

} // namespace ktr::cc
