/*
 * Turns the ink working line into one-bit dots by comparing duty-scaled amounts with a threshold
 * row that repeats every 16 pixels. HalftoneDither picks that row from the line index and runs
 * DitherPlane on the planes in the plane mask. Dots are only ORed in, so the output must be
 * cleared beforehand.
 */
#include "cc/dither.h"

#include "cc/bit_packing.h"
#include "cc/tables.h"

namespace ktr::cc {

void DitherPlane(const std::uint8_t* amount, const std::uint8_t* duty, const std::uint8_t* thresholds,
                 std::uint32_t width, std::uint8_t* out) {
    std::uint32_t x = 0;
    // Whole bytes first, then the tail.
    for (; x + 8 <= width; x += 8) {
        unsigned bits = 0;
        for (unsigned i = 0; i < 8; ++i) {
            const unsigned v = unsigned(amount[x + i]) * duty[x + i] / 255u;
            // Full ink needs its own test: 255 is never above a threshold of 255.
            bits |= unsigned(v == 255u || v > thresholds[(x + i) & 15u]) << (7 - i);
        }
        if (bits) out[x >> 3] |= static_cast<std::uint8_t>(bits);
    }
    // x is a multiple of 8 here, so the packer starts on a byte boundary.
    BitPacker<true> tail(out, width);
    for (; x < width; ++x) {
        const unsigned v = unsigned(amount[x]) * duty[x] / 255u;
        tail.Put(x, v == 255u || v > thresholds[x & 15u]);
    }
}

void HalftoneDither(Mcc4Context& ctx, std::uint8_t* out) {
    const std::uint32_t bytes = PlaneBytes(ctx.width);
    const std::uint32_t row = (ctx.line.index % kDitherSize) * kDitherSize;
    for (int p = 0; p < ctx.planes; ++p) {
        if (!(ctx.planeMask & (1u << p))) continue;
        DitherPlane(ctx.InkPlane(p), ctx.DutyPlane(p), ctx.dither + p * kDitherSize * kDitherSize + row, ctx.width,
                    out + std::size_t(p) * bytes);
    }
}

} // namespace ktr::cc
