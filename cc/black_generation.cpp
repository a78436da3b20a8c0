#include "cc/black_generation.h"

#include <array>

#include "cc/vector_clones.h"

namespace ktr::cc {

namespace {

// Pixels per pass of the row loop: the values looked up by gray level for
// one pass stay in the first-level cache.
constexpr std::size_t kChunk = 256;

// The chromatic ratios of a pass's pixels (cyan, magenta, yellow and the
// strongest ink's, each weighted by the saturation), and what the rule
// looks up by the gray component, computed and gathered by a loop of their
// own before the rest of the rule: a loop of the whole rule is too long for
// the processor to overlap one step's chain of products with the next
// step's, and this one has the loads to overlap with its products.
struct GrayTerms {
    double q[kChunk];
    std::uint32_t curves[kChunk]; // as ChromaticQuotients::curves
    double ratio[4][kChunk];
};

// Curve `curve` (0..2 the add-backs, 3 black) of pass pixel i.
[[gnu::always_inline]] inline int CurveOf(const GrayTerms& t, int curve, std::size_t i) {
    return static_cast<int>(t.curves[i] >> (8 * curve) & 255);
}

// Colour plus its share of the gray component, then the add-back curve
// weighted by how far the colour is from the strongest one. For inks, gray
// and curves of 0..255 no term is negative: rx and a are at most 1, so
// (rx - 1) * a + 1 is not, and q = black / g is not. So the sum is never
// below 0 and needs no floor, and (at most 255 + 255 * 256) it is truncated
// and then held to 255, which gives what holding it to 255.0 first gives,
// in integer lanes.
[[gnu::always_inline]] inline int AddBack(int x1, double rx, int g, double a, double q, int addBack) {
    // Truncation; never negative (rx, g and a are not), so the remainder
    // by 256 is the low byte, without the sign handling a % would cost.
    const int share = static_cast<int>(rx * g * a) & 255;
    const double inner = std::min(255, x1 + share);
    return std::min(255, static_cast<int>(inner + addBack * ((rx - 1.0) * a + 1.0 + q)));
}

// The reciprocals of the strongest ink, 1 to 255 (0 taken as 1), made when
// the library is built: a pixel's ratios take two loads and six products,
// without a division.
constexpr auto kHeads = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) t[v] = ReciprocalOf(v == 0 ? 1 : v).head;
    return t;
}();
constexpr auto kRests = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) t[v] = ReciprocalOf(v == 0 ? 1 : v).rest;
    return t;
}();

// The chromatic rule in two steps for pixel i of a pass. Every operation
// is an IEEE double operation without contraction, so the vectorised loops
// give the integers a pixel-by-pixel loop gives; the ratios are the
// quotients of the divisions (ReciprocalOf). A ratio x / m is exactly 1
// for the strongest colour. The strongest colour is at least 1 wherever
// the rule applies; the floor only keeps the arithmetic finite for neutral
// pixels whose result the whole-row loop then discards.
[[gnu::always_inline]] inline void ChromaticRatios(int c1, int m1, int y1, GrayTerms& t, std::size_t i) {
    const int strongestInk = std::max(c1, std::max(m1, y1));
    const double strongest = strongestInk + (strongestInk == 0 ? 1 : 0);
    const Reciprocal perStrongest{kHeads[strongestInk], kRests[strongestInk]};
    const double rc = Times(c1, perStrongest);
    const double rm = Times(m1, perStrongest);
    const double ry = Times(y1, perStrongest);
    const double a = Times(strongest, kReciprocal255);
    const double s = std::max(0.0, (1.0 - rc - rm + ry) / 2.0);
    t.ratio[0][i] = rc * (1.0 - s);
    t.ratio[1][i] = rm * (1.0 - s);
    t.ratio[2][i] = ry * (1.0 - s);
    t.ratio[3][i] = a * (1.0 - s);
}

[[gnu::always_inline]] inline Inks ChromaticPixel(int c1, int m1, int y1, int g, const GrayTerms& t, std::size_t i) {
    const double a = t.ratio[3][i];
    const double q = t.q[i];
    return {AddBack(c1, t.ratio[0][i], g, a, q, CurveOf(t, 0, i)),
            AddBack(m1, t.ratio[1][i], g, a, q, CurveOf(t, 1, i)),
            AddBack(y1, t.ratio[2][i], g, a, q, CurveOf(t, 2, i)),
            std::min(255, static_cast<int>(g * a + CurveOf(t, 3, i) * (1.0 - a)))}; // neither term below 0
}

KTR_WIDE_VECTOR_CLONES(void, ChromaticChunk,
                       (std::int32_t* __restrict c, std::int32_t* __restrict m, std::int32_t* __restrict y,
                        std::int32_t* __restrict k, std::size_t n, const double* __restrict q,
                        const std::uint32_t* __restrict curves, GrayTerms& t),
                       (c, m, y, k, n, q, curves, t)) {
    for (std::size_t i = 0; i < n; ++i) {
        ChromaticRatios(c[i], m[i], y[i], t, i);
        t.q[i] = q[k[i]];
        t.curves[i] = curves[k[i]];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Inks v = ChromaticPixel(c[i], m[i], y[i], k[i], t, i);
        c[i] = v.c, m[i] = v.m, y[i] = v.y, k[i] = v.k;
    }
}

// Both rules for every pixel of a pass, the simple one taken where
// `neutral` is set; without branches, so that the loop vectorises.
KTR_WIDE_VECTOR_CLONES(void, BlackGenerationChunk,
                       (std::int32_t* __restrict c, std::int32_t* __restrict m, std::int32_t* __restrict y,
                        std::int32_t* __restrict k, const std::int32_t* __restrict neutral, std::size_t n,
                        const double* __restrict q, const std::uint32_t* __restrict curves, GrayTerms& t),
                       (c, m, y, k, neutral, n, q, curves, t)) {
    for (std::size_t i = 0; i < n; ++i) {
        ChromaticRatios(c[i], m[i], y[i], t, i);
        t.q[i] = q[k[i]];
        t.curves[i] = curves[k[i]];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int c1 = c[i], m1 = m[i], y1 = y[i];
        const Inks v = ChromaticPixel(c1, m1, y1, k[i], t, i);
        const int simpleC = std::min(255, c1 + CurveOf(t, 0, i));
        const int simpleM = std::min(255, m1 + CurveOf(t, 1, i));
        const int simpleY = std::min(255, y1 + CurveOf(t, 2, i));
        // All ones where the simple rule applies: a select by mask keeps the
        // loop free of branches.
        const int simple = -static_cast<int>(neutral[i] != 0);
        c[i] = (simpleC & simple) | (v.c & ~simple);
        m[i] = (simpleM & simple) | (v.m & ~simple);
        y[i] = (simpleY & simple) | (v.y & ~simple);
        k[i] = (CurveOf(t, 3, i) & simple) | (v.k & ~simple);
    }
}

} // namespace

void BuildChromaticQuotients(const std::uint8_t* ucabg, ChromaticQuotients& out) {
    for (int v = 0; v < 256; ++v) {
        out.q[v] = v == 0 ? 0.0 : double(ucabg[768 + v]) / v;
        out.curves[v] = ucabg[v] | std::uint32_t{ucabg[256 + v]} << 8 | std::uint32_t{ucabg[512 + v]} << 16 |
                        std::uint32_t{ucabg[768 + v]} << 24;
    }
}

void ChromaticBlackRow(const ChromaticPixels& pixels, std::size_t count, const ChromaticQuotients& quotients) {
    GrayTerms terms;
    for (std::size_t from = 0; from < count; from += kChunk) {
        const std::size_t n = std::min(kChunk, count - from);
        ChromaticChunk(pixels.c + from, pixels.m + from, pixels.y + from, pixels.k + from, n, quotients.q,
                       quotients.curves, terms);
    }
}

void BlackGenerationRow(const ChromaticPixels& pixels, const std::int32_t* neutral, std::size_t count,
                        const ChromaticQuotients& quotients) {
    GrayTerms terms;
    for (std::size_t from = 0; from < count; from += kChunk) {
        const std::size_t n = std::min(kChunk, count - from);
        BlackGenerationChunk(pixels.c + from, pixels.m + from, pixels.y + from, pixels.k + from, neutral + from, n,
                             quotients.q, quotients.curves, terms);
    }
}

Inks ChromaticBlack(int c1, int m1, int y1, int g, const ChromaticQuotients& quotients) {
    Inks v{c1, m1, y1, g};
    ChromaticBlackRow({&v.c, &v.m, &v.y, &v.k}, 1, quotients);
    return v;
}

} // namespace ktr::cc
