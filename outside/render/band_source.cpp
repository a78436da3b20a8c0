#include "outside/render/band_source.h"

#include <bit>
#include <cstring>

#include "outside/render/ink_rule.h"

namespace ktr::render {

namespace {

constexpr std::uint32_t kColourPixelBytes = 4;
constexpr std::uint8_t kIgnoredByte = 0xFF;

constexpr std::uint32_t OneBitRowBytes(std::uint32_t pixels) { return (pixels + 31) / 32 * 4; }

inline void ClearBit(std::uint8_t* row, std::uint32_t bit) {
    row[bit / 8] &= static_cast<std::uint8_t>(~(0x80u >> (bit % 8)));
}

// One row of three-byte pixels as four-byte ones, the fourth ignored: on a
// little-endian machine each pixel goes as one 32-bit word read over its
// three bytes and the next (the last pixel, which has none after it, byte
// by byte).
void ExpandToFourBytes(const std::uint8_t* __restrict rgb, std::uint8_t* __restrict out, std::uint32_t width) {
    std::size_t x = 0;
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

BandBuilder::BandBuilder(const BandShape& shape) : shape_(shape), band_(shape.BandBytes(), 0xFF) {}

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
