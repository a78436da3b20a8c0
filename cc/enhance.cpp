#include "cc/enhance.h"

namespace ktr::cc {

namespace {

constexpr std::int8_t kToneOffsets[7][3] = {
    {0, 0, 0}, {30, -30, -30}, {10, -20, 30}, {-20, 0, 0}, {-20, 30, 0}, {20, 20, -30}, {30, 0, -20},
};

} // namespace

void ToneOffsets(int toneSelect, std::int8_t out[3])
{
    const bool known = toneSelect >= 1 && toneSelect <= 7;
    for (int c = 0; c < 3; ++c)
        out[c] = known ? kToneOffsets[toneSelect - 1][c] : 0;
}

void VividLine(std::uint8_t* rgb, std::uint32_t width)
{
    std::uint8_t* r = rgb;
    std::uint8_t* g = rgb + width;
    std::uint8_t* b = rgb + 2 * std::size_t(width);
    // Run reuse: a pixel equal to the one before repeats its result. Black
    // maps to itself, so the starting state (0, 0, 0) -> (0, 0, 0) holds.
    std::uint8_t inR = 0, inG = 0, inB = 0;
    std::uint8_t res[3] = {0, 0, 0};
    for (std::uint32_t x = 0; x < width; ++x) {
        if (r[x] == 255 && g[x] == 255 && b[x] == 255)
            continue; // white passes unchanged
        if (r[x] != inR || g[x] != inG || b[x] != inB) {
            inR = r[x];
            inG = g[x];
            inB = b[x];
            VividPixel(inR, inG, inB, res);
        }
        r[x] = res[0];
        g[x] = res[1];
        b[x] = res[2];
    }
}

void GrayToneLine(std::uint8_t* rgb, std::uint32_t width, const std::int8_t tone[3])
{
    std::uint8_t* r = rgb;
    std::uint8_t* g = rgb + width;
    std::uint8_t* b = rgb + 2 * std::size_t(width);
    bool known = false;
    std::uint8_t inR = 0, inG = 0, inB = 0;
    std::uint8_t res[3] = {0, 0, 0};
    for (std::uint32_t x = 0; x < width; ++x) {
        if (r[x] == 255 && g[x] == 255 && b[x] == 255)
            continue;
        if (!known || r[x] != inR || g[x] != inG || b[x] != inB) {
            known = true;
            inR = r[x];
            inG = g[x];
            inB = b[x];
            const int y = Luminance(inR, inG, inB);
            for (int c = 0; c < 3; ++c)
                res[c] = ClampChannel(y + tone[c]);
        }
        r[x] = res[0];
        g[x] = res[1];
        b[x] = res[2];
    }
}

} // namespace ktr::cc
