#include "outside/render/band_source.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "cc/vector_clones.h"
#include "outside/render/ink_rule.h"

namespace ktr::render {

namespace {

constexpr std::uint32_t kColourPixelBytes = 4;
constexpr std::uint8_t kIgnoredByte = 0xFF;

constexpr std::uint32_t OneBitRowBytes(std::uint32_t pixels) { return (pixels + 31) / 32 * 4; }

inline void ClearBit(std::uint8_t* row, std::uint32_t bit) {
    row[bit / 8] &= static_cast<std::uint8_t>(~(0x80u >> (bit % 8)));
}

// One row of three-byte pixels as four-byte ones, the fourth ignored.
// Where the processor can, whole groups of pixels go by byte shuffles:
// sixteen a step with AVX-512 VBMI, eight with AVX2 (two groups of four in
// the two halves of a register) and four with SSSE3 (a group reads sixteen
// bytes, so those loops stop ten and six pixels before the end). The rest go one at a time:
// on a little-endian machine each pixel as one 32-bit word read over its
// three bytes and the next (the last pixel, which has none after it, byte
// by byte).
#if KTR_BYTE_PERMUTATION

// Source byte of each output byte in a group: 3i + k for byte k < 3 of
// pixel i; the fourth bytes are set afterwards.
template <int kPixels>
constexpr auto kSpread = [] {
    std::array<std::uint8_t, 4 * kPixels> index{};
    for (int i = 0; i < kPixels; ++i)
        for (int k = 0; k < 4; ++k) index[4 * i + k] = static_cast<std::uint8_t>(k < 3 ? 3 * i + k : 0);
    return index;
}();

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t ExpandByPermutation(
    const std::uint8_t* __restrict rgb, std::uint8_t* __restrict out, std::uint32_t width) {
    const __m512i spread = _mm512_loadu_si512(kSpread<16>.data());
    const __m512i ignored = _mm512_set1_epi32(static_cast<int>(std::uint32_t{kIgnoredByte} << 24));
    std::size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m512i in = _mm512_maskz_loadu_epi8((std::uint64_t{1} << 48) - 1, rgb + 3 * x);
        _mm512_storeu_si512(out + kColourPixelBytes * x,
                            _mm512_or_si512(_mm512_permutex2var_epi8(in, spread, in), ignored));
    }
    return x;
}

__attribute__((target("avx2"))) std::size_t ExpandByWideShuffle(const std::uint8_t* __restrict rgb,
                                                                std::uint8_t* __restrict out, std::uint32_t width) {
    const __m256i spread =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kSpread<4>.data())));
    const __m256i ignored = _mm256_set1_epi32(static_cast<int>(std::uint32_t{kIgnoredByte} << 24));
    std::size_t x = 0;
    for (; x + 10 <= width; x += 8) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * x));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * x + 12));
        const __m256i in = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + kColourPixelBytes * x),
                            _mm256_or_si256(_mm256_shuffle_epi8(in, spread), ignored));
    }
    return x;
}

__attribute__((target("ssse3"))) std::size_t ExpandByShuffle(const std::uint8_t* __restrict rgb,
                                                             std::uint8_t* __restrict out, std::uint32_t width,
                                                             std::size_t x) {
    const __m128i spread = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSpread<4>.data()));
    const __m128i ignored = _mm_set1_epi32(static_cast<int>(std::uint32_t{kIgnoredByte} << 24));
    for (; x + 6 <= width; x += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kColourPixelBytes * x),
                         _mm_or_si128(_mm_shuffle_epi8(in, spread), ignored));
    }
    return x;
}
#endif

void ExpandToFourBytes(const std::uint8_t* __restrict rgb, std::uint8_t* __restrict out, std::uint32_t width) {
    std::size_t x = 0;
#if KTR_BYTE_PERMUTATION
    if (cc::Avx512Vbmi())
        x = ExpandByPermutation(rgb, out, width);
    else if (cc::Avx2())
        x = ExpandByWideShuffle(rgb, out, width);
    if (cc::Ssse3()) x = ExpandByShuffle(rgb, out, width, x);
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint32_t kIgnoredTop = std::uint32_t{kIgnoredByte} << 24;
        for (; x + 1 < width; ++x) {
            std::uint32_t word;
            std::memcpy(&word, rgb + 3 * x, sizeof word);
            word |= kIgnoredTop;
            std::memcpy(out + kColourPixelBytes * x, &word, sizeof word);
        }
    }
    for (; x < width; ++x) {
        out[kColourPixelBytes * x] = rgb[3 * x];
        out[kColourPixelBytes * x + 1] = rgb[3 * x + 1];
        out[kColourPixelBytes * x + 2] = rgb[3 * x + 2];
        out[kColourPixelBytes * x + 3] = kIgnoredByte;
    }
}

} // namespace

std::uint32_t BandShape::RowBytes() const {
    return oneBit ? OneBitRowBytes(Extent88()) : Extent88() * kColourPixelBytes;
}

std::size_t BandShape::BandBytes() const { return std::size_t{RowBytes()} * Extent92() * (oneBit ? planes : 1); }

BandBuilder::BandBuilder(const BandShape& shape) : shape_(shape), band_(shape.BandBytes()) {
    if (band_.data() == nullptr) throw std::bad_alloc();
    std::memset(band_.data(), 0xFF, band_.size());
}

void BandBuilder::Begin(std::uint32_t lines) {
    lines_ = lines;
    if (!shape_.oneBit && shape_.layout == BandLayout::Lines) {
        // PutLine writes colour rows whole, so only rows an earlier band
        // used and this one does not go back to white.
        const std::size_t rowBytes = shape_.RowBytes();
        if (lines < usedRows_) std::memset(band_.data() + lines * rowBytes, 0xFF, (usedRows_ - lines) * rowBytes);
        usedRows_ = lines;
        return;
    }
    std::memset(band_.data(), 0xFF, band_.size());
}

void BandBuilder::PutLine(std::uint32_t j, const std::uint8_t* rgb) {
    const BandShape& s = shape_;
    const std::size_t rowBytes = s.RowBytes();
    std::uint8_t* band = band_.data();
    if (!s.oneBit) {
        if (s.layout == BandLayout::Lines) {
            ExpandToFourBytes(rgb, band + j * rowBytes, s.width);
        } else {
            std::uint8_t* o = band + std::size_t{lines_ - 1 - j} * kColourPixelBytes;
            for (std::uint32_t x = 0; x < s.width; ++x, rgb += 3, o += rowBytes) {
                o[0] = rgb[0];
                o[1] = rgb[1];
                o[2] = rgb[2];
                o[3] = kIgnoredByte;
            }
        }
        return;
    }
    const std::size_t planeStride = rowBytes * s.Extent92();
    for (std::uint32_t x = 0; x < s.width; ++x, rgb += 3) {
        const std::uint8_t inks = InkPlanes(rgb[0], rgb[1], rgb[2], s.planes);
        if (inks == 0) continue;
        for (std::uint32_t p = 0; p < s.planes && p < 8; ++p) {
            if (!(inks & (1u << p))) continue;
            std::uint8_t* plane = band + p * planeStride;
            if (s.layout == BandLayout::Lines) {
                ClearBit(plane + j * rowBytes, x);
            } else {
                ClearBit(plane + x * rowBytes, lines_ - 1 - j);
            }
        }
    }
}

} // namespace ktr::render
