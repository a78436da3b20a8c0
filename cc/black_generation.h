// Black generation: how much of the gray component g (the ink all three
// colours share) becomes black, and how much colour is added back, by the
// UCABG curves (add-back for cyan, magenta, yellow; black), either by the
// simple rule or, for chromatic pixels, weighted by the pixel's chroma.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace ktr::cc {

struct Inks {
    int c, m, y, k;
};

// Which rule a separation uses for every pixel that is not white or black.
enum class BlackMode {
    Removed, // no generation: black = g, colours as removed
    Simple,  // the simple rule for every pixel
    Auto,    // simple for neutral pixels, chromatic otherwise
};

// `ucabg` holds the four 256-entry curves one after another.
inline Inks SimpleBlack(int c1, int m1, int y1, int g, const std::uint8_t* ucabg) {
    return {std::min(255, c1 + ucabg[g]), std::min(255, m1 + ucabg[256 + g]), std::min(255, y1 + ucabg[512 + g]),
            ucabg[768 + g]};
}

// Quotients x / d of small integers from one division by d: x / d for
// every x of 0..255 and d of 1..255 is exactly the correctly rounded
// quotient the division gives. The reciprocal is split into a head of 45
// significant bits, whose products with x and d are exact, and the rest
// (1 - d * head, exact as it is near 1, over d), so that x * head + x * rest
// is the quotient to far more than double precision, and x / d, periodic in
// binary, is never that close to a rounding boundary. A few products for
// the three colour ratios of a pixel instead of three divisions (and none
// for the ratio to 255).
struct Reciprocal {
    double head, rest;
};

constexpr Reciprocal ReciprocalOf(double d) {
    const double inverse = 1.0 / d;
    const double head = std::bit_cast<double>(std::bit_cast<std::uint64_t>(inverse) & ~std::uint64_t{0xFF});
    return {head, (1.0 - d * head) * inverse};
}

constexpr double Times(double x, const Reciprocal& r) { return x * r.head + x * r.rest; }

inline constexpr Reciprocal kReciprocal255 = ReciprocalOf(255.0);

// What the chromatic rule looks up by the gray component g, computed once
// per job: the quotient q = black / g (0 for g = 0), and the four curves'
// values in one word (cyan's add-back in the low byte, then magenta's,
// yellow's and black), read by one load a pixel.
struct ChromaticQuotients {
    double q[256];
    std::uint32_t curves[256];
};

void BuildChromaticQuotients(const std::uint8_t* ucabg, ChromaticQuotients& out);

// The chromatic rule (floating point); c1, m1, y1 not all equal.
Inks ChromaticBlack(int c1, int m1, int y1, int g, const ChromaticQuotients& quotients);

// Many pixels for the chromatic rule, as parallel arrays: on entry c, m, y
// hold c1, m1, y1 and k the gray component; on return they hold the inks.
struct ChromaticPixels {
    std::int32_t* c;
    std::int32_t* m;
    std::int32_t* y;
    std::int32_t* k;
};

// The chromatic rule over `count` pixels (none with c1, m1, y1 all equal),
// in a loop the compiler vectorises; each pixel gets exactly the result of
// ChromaticBlack.
void ChromaticBlackRow(const ChromaticPixels& pixels, std::size_t count, const ChromaticQuotients& quotients);

// Both rules over `count` pixels held as for ChromaticBlackRow: the simple
// rule where `neutral` is nonzero, the chromatic one elsewhere; each pixel
// gets exactly the result of SimpleBlack or ChromaticBlack.
void BlackGenerationRow(const ChromaticPixels& pixels, const std::int32_t* neutral, std::size_t count,
                        const ChromaticQuotients& quotients);

} // namespace ktr::cc
