#include "cc/black_generation.h"

#include "cc/vector_clones.h"

namespace ktr::cc {

namespace {

// Pixels per pass of the row loop: the values looked up by gray level for
// one pass stay in the first-level cache.
constexpr std::size_t kChunk = 256;

// What the rule looks up by the gray component, gathered for a pass so that
// the arithmetic reads contiguous arrays only.
struct GrayTerms {
    double q[kChunk];
    std::int32_t addBack[3][kChunk];
    std::int32_t black[kChunk];
};

// 0 for v <= 0, else v truncated; the comparison picks the value before the
// conversion, so that the loop has no branch.
inline int Truncate(double v) { return static_cast<int>(std::max(0.0, v)); }

// Colour plus its share of the gray component, then the add-back curve
// weighted by how far the colour is from the strongest one.
inline int AddBack(int x1, double rx, int g, double a, double q, int addBack) {
    const int share = static_cast<int>(rx * g * a) % 256; // truncation; never negative
    const double inner = std::min(255, x1 + share);
    return Truncate(std::min(255.0, inner + addBack * ((rx - 1.0) * a + 1.0 + q)));
}

// Every operation is an IEEE double operation without contraction, so the
// vectorised loop gives the integers a pixel-by-pixel loop gives. A ratio
// x / m is exactly 1 for the strongest colour.
KTR_VECTOR_CLONES void ChromaticChunk(std::int32_t* __restrict c, std::int32_t* __restrict m,
                                      std::int32_t* __restrict y, std::int32_t* __restrict k, std::size_t n,
                                      const GrayTerms& t) {
    for (std::size_t i = 0; i < n; ++i) {
        const int c1 = c[i], m1 = m[i], y1 = y[i], g = k[i];
        const double strongest = std::max(c1, std::max(m1, y1));
        double rc = c1 / strongest;
        double rm = m1 / strongest;
        double ry = y1 / strongest;
        double a = strongest / 255.0;
        const double s = std::max(0.0, (1.0 - rc - rm + ry) / 2.0);
        rc *= 1.0 - s;
        rm *= 1.0 - s;
        ry *= 1.0 - s;
        a *= 1.0 - s;
        const double q = t.q[i];
        c[i] = AddBack(c1, rc, g, a, q, t.addBack[0][i]);
        m[i] = AddBack(m1, rm, g, a, q, t.addBack[1][i]);
        y[i] = AddBack(y1, ry, g, a, q, t.addBack[2][i]);
        k[i] = Truncate(std::min(255.0, g * a + t.black[i] * (1.0 - a)));
    }
}

} // namespace

void BuildChromaticQuotients(const std::uint8_t* ucabg, ChromaticQuotients& out) {
    for (int v = 0; v < 256; ++v) {
        out.q[v] = v == 0 ? 0.0 : double(ucabg[768 + v]) / v;
    }
}

void ChromaticBlackRow(const ChromaticPixels& pixels, std::size_t count, const std::uint8_t* ucabg,
                       const ChromaticQuotients& quotients) {
    GrayTerms terms;
    for (std::size_t from = 0; from < count; from += kChunk) {
        const std::size_t n = std::min(kChunk, count - from);
        const std::int32_t* gray = pixels.k + from;
        for (std::size_t i = 0; i < n; ++i) {
            const int g = gray[i];
            terms.q[i] = quotients.q[g];
            terms.addBack[0][i] = ucabg[g];
            terms.addBack[1][i] = ucabg[256 + g];
            terms.addBack[2][i] = ucabg[512 + g];
            terms.black[i] = ucabg[768 + g];
        }
        ChromaticChunk(pixels.c + from, pixels.m + from, pixels.y + from, pixels.k + from, n, terms);
    }
}

Inks ChromaticBlack(int c1, int m1, int y1, int g, const std::uint8_t* ucabg, const ChromaticQuotients& quotients) {
    Inks v{c1, m1, y1, g};
    ChromaticBlackRow({&v.c, &v.m, &v.y, &v.k}, 1, ucabg, quotients);
    return v;
}

} // namespace ktr::cc
