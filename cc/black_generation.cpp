#include "cc/black_generation.h"

namespace ktr::cc {

namespace {

int Truncate(double v) { return v <= 0.0 ? 0 : static_cast<int>(v); }

// Colour plus its share of the gray component, then the add-back curve
// weighted by how far the colour is from the strongest one.
int AddBack(int x1, double rx, int g, double a, double q, int addBack) {
    const int share = static_cast<int>(rx * g * a) % 256; // truncation; never negative
    const double inner = std::min(255, x1 + share);
    return Truncate(std::min(255.0, inner + addBack * ((rx - 1.0) * a + 1.0 + q)));
}

} // namespace

void BuildChromaticQuotients(const std::uint8_t* ucabg, ChromaticQuotients& out) {
    for (int v = 0; v < 256; ++v) {
        out.a[v] = v / 255.0;
        out.q[v] = v == 0 ? 0.0 : double(ucabg[768 + v]) / v;
    }
}

Inks ChromaticBlack(int c1, int m1, int y1, int g, const std::uint8_t* ucabg, const ChromaticQuotients& quotients) {
    const int m = (c1 >= m1 && c1 >= y1) ? c1 : (m1 >= y1 ? m1 : y1);
    // The strongest colour's own ratio is exactly 1.
    double rc = c1 == m ? 1.0 : double(c1) / m;
    double rm = m1 == m ? 1.0 : double(m1) / m;
    double ry = y1 == m ? 1.0 : double(y1) / m;
    double a = quotients.a[m];
    const double s = std::max(0.0, (1.0 - rc - rm + ry) / 2.0);
    rc *= 1.0 - s;
    rm *= 1.0 - s;
    ry *= 1.0 - s;
    a *= 1.0 - s;
    const int black = ucabg[768 + g];
    const double q = quotients.q[g];
    return {AddBack(c1, rc, g, a, q, ucabg[g]), AddBack(m1, rm, g, a, q, ucabg[256 + g]),
            AddBack(y1, ry, g, a, q, ucabg[512 + g]), Truncate(std::min(255.0, g * a + black * (1.0 - a)))};
}

} // namespace ktr::cc
