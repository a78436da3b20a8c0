/*
 * Turns one line of RGB input into three planes laid end to end, each width bytes long.
 * RgbUnpacker picks the routine from the input format code. Four-byte pixels go through 64-pixel
 * permutation steps where the processor has them, and a loop finishes from the pixel reached;
 * three-byte pixels use the loop alone, and planar input is copied.
 */
#include "cc/unpack.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "cc/vector_clones.h"

namespace ktr::cc {

namespace {

// Pixels of three colour bytes (and a fourth that is ignored) into the three
// planes of the working line, from pixel `start` on. The line and the
// planes never overlap, which lets the compiler widen the loop.
template <int kBytesPerPixel>
[[gnu::always_inline]] inline void UnpackInterleaved(const std::uint8_t* __restrict in, std::uint8_t* __restrict rgb,
                                                     std::uint32_t width, std::size_t start = 0) {
    std::uint8_t* __restrict r = rgb;
    std::uint8_t* __restrict g = rgb + width;
    // Widened before doubling, since 2 * width could wrap in 32 bits.
    std::uint8_t* __restrict b = rgb + 2 * std::size_t(width);
    for (std::size_t x = start; x < width; ++x) {
        r[x] = in[kBytesPerPixel * x];
        g[x] = in[kBytesPerPixel * x + 1];
        b[x] = in[kBytesPerPixel * x + 2];
    }
}

KTR_WIDE_VECTOR_CLONES(void, UnpackFourBytePixelsFrom,
                       (const std::uint8_t* in, std::uint8_t* rgb, std::uint32_t width, std::size_t start),
                       (in, rgb, width, start)) {
    UnpackInterleaved<4>(in, rgb, width, start);
}

#if KTR_BYTE_PERMUTATION
// With AVX-512 VBMI, 64 pixels a step: each plane's bytes are picked from
// two pairs of input registers by one permutation each and the halves
// joined. Returns how many pixels were done.
template <int kColour>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i PickColour(const __m512i (&in)[4]) {
    // Byte positions of one colour in a pair of registers, 128 bytes or 32 pixels: for kColour 1
    // they are 1, 5 and so on up to 125. They repeat after 32 entries, so one list serves both
    // pairs.
    alignas(64) static constexpr auto kPick = [] {
        std::array<std::uint8_t, 64> index{};
        for (int j = 0; j < 64; ++j) index[std::size_t(j)] = static_cast<std::uint8_t>(4 * (j % 32) + kColour);
        return index;
    }();
    const __m512i pick = _mm512_load_si512(kPick.data());
    // The mask's upper 32 bits take bytes 32..63 from the second pair and the rest from the first,
    // which keeps the pixels in order.
    return _mm512_mask_blend_epi8(~std::uint64_t{0} << 32, _mm512_permutex2var_epi8(in[0], pick, in[1]),
                                  _mm512_permutex2var_epi8(in[2], pick, in[3]));
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t UnpackByPermutation(const std::uint8_t* in,
                                                                                       std::uint8_t* rgb,
                                                                                       std::uint32_t width) {
    std::uint8_t* r = rgb;
    std::uint8_t* g = rgb + width;
    std::uint8_t* b = rgb + 2 * std::size_t(width);
    std::size_t x = 0;
    // Only whole blocks are done, so no load passes the 4 * width input bytes: a width of 150
    // gives two steps and returns 128, leaving 22 pixels. Below 64 the result is 0.
    for (; x + 64 <= width; x += 64) {
        const std::uint8_t* p = in + 4 * x;
        const __m512i pixels[4] = {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 64), _mm512_loadu_si512(p + 128),
                                   _mm512_loadu_si512(p + 192)};
        _mm512_storeu_si512(r + x, PickColour<0>(pixels));
        _mm512_storeu_si512(g + x, PickColour<1>(pixels));
        _mm512_storeu_si512(b + x, PickColour<2>(pixels));
    }
    return x;
}
#endif

void UnpackFourBytePixels(const std::uint8_t* in, std::uint8_t* rgb, std::uint32_t width) {
    std::size_t done = 0;
#if KTR_BYTE_PERMUTATION
    // The check has to guard the call, because a processor without VBMI cannot run those
    // instructions.
    if (Avx512Vbmi()) done = UnpackByPermutation(in, rgb, width);
#endif
    // Does the whole line when done is 0 and nothing when done equals width.
    UnpackFourBytePixelsFrom(in, rgb, width, done);
}

KTR_WIDE_VECTOR_CLONES(void, UnpackThreeBytePixels, (const std::uint8_t* in, std::uint8_t* rgb, std::uint32_t width),
                       (in, rgb, width)) {
    UnpackInterleaved<3>(in, rgb, width);
}

// The input planes already lie end to end without gaps, as in the working line, so one copy is
// enough.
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

// A code is known when either look-up finds a function; the CMYK one is asked only after the RGB
// one gives null.
bool KnownInputFormat(std::uint32_t inputFormat) {
    return RgbUnpacker(inputFormat) != nullptr || CmykReader(inputFormat) != nullptr;
}

} // namespace ktr::cc
