/*
 * Separates planar RGB lines into ink planes and duty planes, by one of two routes. On the first,
 * RemoveGrayRow fills int32 ink rows and neutral flags, ToneCurvesRow maps such rows in place, and
 * WriteSeparatedRow narrows them to the byte planes. On the second, the colour pixels already have
 * their inks in the output planes and FinishSeparatedRow completes the line around them. Both
 * routes end in the same WriteRow template, so white, black and duty handling cannot differ
 * between them. SameRunEnd stands apart and measures runs of equal pixels.
 */
#include "cc/separation_rows.h"

#include <cstring>

#include "cc/byte_tables.h"
#include "cc/tone_curve.h"
#include "cc/vector_clones.h"

namespace ktr::cc {

namespace {

// The inks of the colour pixels: rows of int32 (a line computed whole) or
// the ink planes themselves (a line by the cache).
template <typename T>
struct InkRows {
    const T* c;
    const T* m;
    const T* y;
    const T* k;
};

// Classifies each pixel as white, black or colour, masks its inks to suit, then picks its duties
// by the number of inks left. The body is forced inline so that it becomes part of each of the
// four cloned functions below rather than a shared call.
template <bool kKeepFixedDuty, typename T>
[[gnu::always_inline]] inline std::uint32_t WriteRow(const std::uint8_t* rgb, std::uint32_t width,
                                                     const InkRows<T>& inks, std::uint8_t black,
                                                     const SeparatedLine& out) {
    // Widened to size_t so that the plane offsets, up to 3 * w, are not computed in 32 bits.
    const std::size_t w = width;
    const std::uint8_t* rp = rgb;
    const std::uint8_t* gp = rgb + w;
    const std::uint8_t* bp = rgb + 2 * w;
    const T* cIn = inks.c;
    const T* mIn = inks.m;
    const T* yIn = inks.y;
    const T* kIn = inks.k;
    std::uint8_t* cOut = out.ink[0];
    std::uint8_t* mOut = out.ink[1];
    std::uint8_t* yOut = out.ink[2];
    std::uint8_t* kOut = out.ink[3];
    std::uint8_t* d0 = out.duty;
    std::uint8_t* d1 = out.duty + w;
    std::uint8_t* d2 = out.duty + 2 * w;
    std::uint8_t* d3 = out.duty + 3 * w;
    // Local copies: a store through the byte pointers may alias the duty groups, which would
    // otherwise have to be read again for every pixel.
    const std::uint8_t s0 = out.single[0], s1 = out.single[1], s2 = out.single[2], s3 = out.single[3];
    const std::uint8_t m0 = out.mixed[0], m1 = out.mixed[1], m2 = out.mixed[2], m3 = out.mixed[3];
    std::uint8_t anyC = 0, anyM = 0, anyY = 0, anyK = 0;
    // Byte masks (all ones or zero) instead of branches, so that the loop
    // vectorises. Each pass reads and writes pixel x only, also where the
    // inks are read from the planes they are written to.
    const auto mask = [](bool v) { return static_cast<std::uint8_t>(-static_cast<int>(v)); };
    // The mask m must be 0 or 255; another value would mix bits of a and b.
    const auto select = [](std::uint8_t m, std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>((a & m) | (b & ~m));
    };
    KTR_INDEPENDENT_ITERATIONS
    for (std::size_t x = 0; x < w; ++x) {
        const std::uint8_t r = rp[x], g = gp[x], b = bp[x];
        // The AND of three bytes is 255 only if all are, and the OR below is 0 only if all are, so
        // one comparison settles three channels.
        const std::uint8_t white = mask((r & g & b) == 255);
        const std::uint8_t blackPixel = mask((r | g | b) == 0);
        const auto colour = static_cast<std::uint8_t>(~(white | blackPixel));
        // Narrowing keeps the low byte only, so the int32 rows must hold 0 to 255 by now.
        const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(cIn[x]) & colour);
        const auto m = static_cast<std::uint8_t>(static_cast<std::uint8_t>(mIn[x]) & colour);
        const auto y = static_cast<std::uint8_t>(static_cast<std::uint8_t>(yIn[x]) & colour);
        // A colour pixel takes its own black ink, a black pixel the job's `black`, and a white
        // pixel 0, since both masks are clear there.
        const auto k = select(colour, static_cast<std::uint8_t>(kIn[x]), black & blackPixel);
        cOut[x] = c, mOut[x] = m, yOut[x] = y, kOut[x] = k;
        anyC |= c, anyM |= m, anyY |= y, anyK |= k;
        // Counts inks after masking: (0, 50, 100, 0) has two and is mixed, (0, 0, 0, 255) is
        // single. A colour pixel whose inks all came out 0 also counts as single.
        const std::uint8_t mixed = mask((c != 0) + (m != 0) + (y != 0) + (k != 0) >= 2);
        auto write = static_cast<std::uint8_t>(~white);
        if constexpr (kKeepFixedDuty) {
            // All four duties are read before any is stored. One nonzero plane is enough to mark
            // the duty as fixed, and a black pixel overrides even that.
            write = static_cast<std::uint8_t>(write & (blackPixel | mask((d0[x] | d1[x] | d2[x] | d3[x]) == 0)));
            d0[x] = select(write, select(mixed, m0, s0), d0[x]);
            d1[x] = select(write, select(mixed, m1, s1), d1[x]);
            d2[x] = select(write, select(mixed, m2, s2), d2[x]);
            d3[x] = select(write, select(mixed, m3, s3), d3[x]);
        } else {
            // Every duty of the line, white's 0: the line is not cleared
            // before.
            d0[x] = select(write, select(mixed, m0, s0), 0);
            d1[x] = select(write, select(mixed, m1, s1), 0);
            d2[x] = select(write, select(mixed, m2, s2), 0);
            d3[x] = select(write, select(mixed, m3, s3), 0);
        }
    }
    return (anyC ? 1u : 0u) | (anyM ? 2u : 0u) | (anyY ? 4u : 0u) | (anyK ? 8u : 0u);
}

KTR_WIDE_VECTOR_CLONES(std::uint32_t, WriteRowAllDuties,
                       (const std::uint8_t* rgb, std::uint32_t width, const InkRows<std::int32_t>& inks,
                        std::uint8_t black, const SeparatedLine& out),
                       (rgb, width, inks, black, out)) {
    return WriteRow<false>(rgb, width, inks, black, out);
}

KTR_WIDE_VECTOR_CLONES(std::uint32_t, WriteRowKeepingFixedDuty,
                       (const std::uint8_t* rgb, std::uint32_t width, const InkRows<std::int32_t>& inks,
                        std::uint8_t black, const SeparatedLine& out),
                       (rgb, width, inks, black, out)) {
    return WriteRow<true>(rgb, width, inks, black, out);
}

// Here the ink rows are the output planes themselves, so each pixel's inks are read before they
// are stored back.
KTR_WIDE_VECTOR_CLONES(std::uint32_t, FinishRowAllDuties,
                       (const std::uint8_t* rgb, std::uint32_t width, const InkRows<std::uint8_t>& inks,
                        std::uint8_t black, const SeparatedLine& out),
                       (rgb, width, inks, black, out)) {
    return WriteRow<false>(rgb, width, inks, black, out);
}

KTR_WIDE_VECTOR_CLONES(std::uint32_t, FinishRowKeepingFixedDuty,
                       (const std::uint8_t* rgb, std::uint32_t width, const InkRows<std::uint8_t>& inks,
                        std::uint8_t black, const SeparatedLine& out),
                       (rgb, width, inks, black, out)) {
    return WriteRow<true>(rgb, width, inks, black, out);
}

bool IsIdentity(const std::uint8_t* curve) {
    for (int v = 0; v < 256; ++v) {
        if (curve[v] != v) return false;
    }
    return true;
}

// RemoveGray where every curve is the identity (the factory settings):
// plain arithmetic, and neutral exactly where the three channels are equal.
KTR_WIDE_VECTOR_CLONES(void, RemoveGrayWithoutCurves,
                       (const std::uint8_t* rgb, std::uint32_t width, const ChromaticPixels& out,
                        std::int32_t* neutral),
                       (rgb, width, out, neutral)) {
    const std::uint8_t* rp = rgb;
    const std::uint8_t* gp = rp + width;
    const std::uint8_t* bp = gp + width;
    std::int32_t* c = out.c;
    std::int32_t* m = out.m;
    std::int32_t* y = out.y;
    std::int32_t* k = out.k;
    KTR_INDEPENDENT_ITERATIONS
    for (std::uint32_t x = 0; x < width; ++x) {
        const int r = rp[x], g = gp[x], b = bp[x];
        // Taking the smallest of 255 - r, 255 - g, 255 - b from each reduces to this subtraction.
        // For (200, 150, 100) strongest is 200, giving c 0, m 50, y 100 and gray 55.
        const int strongest = std::max(r, std::max(g, b)); // the lightest channel has the least ink
        c[x] = strongest - r;
        m[x] = strongest - g;
        y[x] = strongest - b;
        k[x] = 255 - strongest;
        neutral[x] = static_cast<std::int32_t>((r == g) & (g == b));
    }
}

} // namespace

// Only reports the result; the caller has to store it in `identity` for RemoveGrayRow to use it.
bool IdentityCurves(const GrayRemovalCurves& curves) {
    return IsIdentity(curves.contrast) && IsIdentity(curves.ink[0]) && IsIdentity(curves.ink[1]) &&
           IsIdentity(curves.ink[2]) && IsIdentity(curves.ink[3]);
}

void RemoveGrayRow(const GrayRemovalCurves& curves, const std::uint8_t* rgb, std::uint32_t width,
                   const ChromaticPixels& out, std::int32_t* neutral) {
    // The flag is taken as given: if set while a curve is not the identity, that curve is silently
    // skipped.
    if (curves.identity) {
        RemoveGrayWithoutCurves(rgb, width, out, neutral);
        return;
    }
    const std::uint8_t* rp = rgb;
    const std::uint8_t* gp = rp + width;
    const std::uint8_t* bp = gp + width;
    for (std::uint32_t x = 0; x < width; ++x) {
        bool isNeutral = false;
        // With real curves a pixel can be neutral although its channels differ, because the ink
        // curves may map different amounts to equal ones.
        const Inks u = RemoveGray(curves, rp[x], gp[x], bp[x], isNeutral);
        out.c[x] = u.c, out.m[x] = u.m, out.y[x] = u.y, out.k[x] = u.k;
        neutral[x] = isNeutral ? 1 : 0;
    }
}

void ToneCurvesRow(const std::uint8_t* trc, const ChromaticPixels& pixels, std::size_t count) {
    std::int32_t* const rows[4] = {pixels.c, pixels.m, pixels.y, pixels.k};
    // The curves lie one after another in c, m, y, k order. Each row is both source and
    // destination, so a second call would apply the curves twice.
    for (std::size_t ink = 0; ink < 4; ++ink) LookUpBytes(trc + kToneCurveSize * ink, rows[ink], rows[ink], count);
}

std::uint32_t WriteSeparatedRow(const std::uint8_t* rgb, std::uint32_t width, const ChromaticPixels& inks,
                                std::uint8_t black, bool keepFixedDuty, const SeparatedLine& out) {
    const InkRows<std::int32_t> rows{inks.c, inks.m, inks.y, inks.k};
    return keepFixedDuty ? WriteRowKeepingFixedDuty(rgb, width, rows, black, out)
                         : WriteRowAllDuties(rgb, width, rows, black, out);
}

std::uint32_t FinishSeparatedRow(const std::uint8_t* rgb, std::uint32_t width, std::uint8_t black, bool keepFixedDuty,
                                 const SeparatedLine& out) {
    const InkRows<std::uint8_t> planes{out.ink[0], out.ink[1], out.ink[2], out.ink[3]};
    return keepFixedDuty ? FinishRowKeepingFixedDuty(rgb, width, planes, black, out)
                         : FinishRowAllDuties(rgb, width, planes, black, out);
}

// Tests eight pixels per step, then single ones. With width 20, x 3 and a run through pixel 13,
// pixels 3 to 10 match as a word, 11 to 18 do not, and the byte loop stops at 14. If pixel x
// itself differs, x is returned.
std::uint32_t SameRunEnd(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t x, std::uint8_t r, std::uint8_t g,
                         std::uint8_t b) {
    const std::uint8_t* rp = rgb;
    const std::uint8_t* gp = rp + width;
    const std::uint8_t* bp = gp + width;
    constexpr std::uint32_t kWord = sizeof(std::uint64_t);
    constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
    // The product repeats the value in all eight bytes, 0x2A becoming 0x2A2A2A2A2A2A2A2A, so byte
    // order does not matter.
    const std::uint64_t wr = r * kEveryByte, wg = g * kEveryByte, wb = b * kEveryByte;
    while (x + kWord <= width) {
        std::uint64_t pr = 0, pg = 0, pb = 0;
        // memcpy because x need not be a multiple of eight, and an unaligned 64-bit read through a
        // cast pointer would be undefined.
        std::memcpy(&pr, rp + x, kWord);
        std::memcpy(&pg, gp + x, kWord);
        std::memcpy(&pb, bp + x, kWord);
        // Any differing bit in any channel ends the word steps; the byte loop then finds the exact
        // pixel within this word.
        if (((pr ^ wr) | (pg ^ wg) | (pb ^ wb)) != 0) break;
        x += kWord;
    }
    while (x < width && rp[x] == r && gp[x] == g && bp[x] == b) ++x;
    return x;
}

} // namespace ktr::cc
