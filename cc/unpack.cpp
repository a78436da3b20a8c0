#include "cc/unpack.h"

#include <cstring>

#include "cc/vector_clones.h"

namespace ktr::cc {

namespace {

// Pixels of three colour bytes (and a fourth that is ignored) into the three
// planes of the working line. The line and the planes never overlap, which
// lets the compiler widen the loop.
template <int kBytesPerPixel>
[[gnu::always_inline]] inline void UnpackInterleaved(const std::uint8_t* __restrict in, std::uint8_t* __restrict rgb,
                                                     std::uint32_t width) {
    std::uint8_t* __restrict r = rgb;
    std::uint8_t* __restrict g = rgb + width;
    std::uint8_t* __restrict b = rgb + 2 * std::size_t(width);
    for (std::size_t x = 0; x < width; ++x) {
        r[x] = in[kBytesPerPixel * x];
        g[x] = in[kBytesPerPixel * x + 1];
        b[x] = in[kBytesPerPixel * x + 2];
    }
}

KTR_WIDE_VECTOR_CLONES
void UnpackFourBytePixels(const std::uint8_t* in, std::uint8_t* rgb, std::uint32_t width) {
    UnpackInterleaved<4>(in, rgb, width);
}

KTR_WIDE_VECTOR_CLONES
void UnpackThreeBytePixels(const std::uint8_t* in, std::uint8_t* rgb, std::uint32_t width) {
    UnpackInterleaved<3>(in, rgb, width);
}

void UnpackPlanar(const std::uint8_t* in, std::uint8_t* rgb, std::uint32_t width) {
    std::memcpy(rgb, in, 3 * std::size_t(width));
}

} // namespace

UnpackFn RgbUnpacker(std::uint32_t inputFormat) {
    switch (inputFormat) {
    case kMcc4InputRgb: return &UnpackFourBytePixels;
    case kMcc4InputRgb3: return &UnpackThreeBytePixels;
    case kMcc4InputRgbPlanar:
    case kMcc4InputRgbPlanar3: return &UnpackPlanar;
    default: return nullptr;
    }
}

bool KnownInputFormat(std::uint32_t inputFormat) {
    return RgbUnpacker(inputFormat) != nullptr || CmykReader(inputFormat) != nullptr;
}

} // namespace ktr::cc
