#include "cc/unpack.h"

#include <cstring>

namespace ktr::cc {

namespace {

template <int kBytesPerPixel>
void UnpackInterleaved(const std::uint8_t* in, std::uint8_t* rgb, std::uint32_t width) {
    std::uint8_t* r = rgb;
    std::uint8_t* g = rgb + width;
    std::uint8_t* b = rgb + 2 * std::size_t(width);
    for (std::uint32_t x = 0; x < width; ++x, in += kBytesPerPixel) {
        r[x] = in[0];
        g[x] = in[1];
        b[x] = in[2];
    }
}

void UnpackPlanar(const std::uint8_t* in, std::uint8_t* rgb, std::uint32_t width) {
    std::memcpy(rgb, in, 3 * std::size_t(width));
}

} // namespace

UnpackFn RgbUnpacker(std::uint32_t inputFormat) {
    switch (inputFormat) {
    case kMcc4InputRgb: return &UnpackInterleaved<4>;
    case kMcc4InputRgb3: return &UnpackInterleaved<3>;
    case kMcc4InputRgbPlanar:
    case kMcc4InputRgbPlanar3: return &UnpackPlanar;
    default: return nullptr;
    }
}

bool KnownInputFormat(std::uint32_t inputFormat) {
    return RgbUnpacker(inputFormat) != nullptr || CmykReader(inputFormat) != nullptr;
}

} // namespace ktr::cc
