// The row form of the chromatic black generation against the rule worked
// pixel by pixel, as it was written before it ran over rows: every result
// must be the same integer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "cc/black_generation.h"
#include "cc/tests/engine_fixture.h"

namespace ktr::cc {
namespace {

// Compares ChromaticBlackRow, ChromaticBlack and BlackGenerationRow with a plain double-precision
// reference, integer for integer. EdgeAndRandomPixels supplies about a million chromatic pixels;
// their c1, m1, y1 and g are copied into four planes, the row functions overwrite those planes in
// place, and the untouched pixel list then feeds the reference. BuildChromaticQuotients has to run
// on the same curves first, since the row form and the reference both read its quotients. The
// generators have fixed seeds, so a failing pixel index comes back on the next run.
int TruncateRef(double v) { return v <= 0.0 ? 0 : static_cast<int>(v); }

// Adds the ink's share of g to x1, caps that at 255, then adds the add-back scaled by (rx - 1) * a
// + 1 + q. For an ink with rx = 1 the scale is just 1 + q.
int AddBackRef(int x1, double rx, int g, double a, double q, int addBack) {
    const int share = static_cast<int>(rx * g * a) % 256;
    const double inner = std::min(255, x1 + share);
    return TruncateRef(std::min(255.0, inner + addBack * ((rx - 1.0) * a + 1.0 + q)));
}

// The largest ink m sets the ratios and a = m / 255. It must be above 0, which holds because
// callers pass no pixel with three equal inks. Example c1 50, m1 100, y1 200: the ratios are 0.25,
// 0.5 and 1, s = (1 - 0.25 - 0.5 + 1) / 2 = 0.625, and a shrinks from 0.784 to 0.294.
Inks ChromaticBlackRef(int c1, int m1, int y1, int g, const std::uint8_t* ucabg, const ChromaticQuotients& quotients) {
    const int m = (c1 >= m1 && c1 >= y1) ? c1 : (m1 >= y1 ? m1 : y1);
    double rc = c1 == m ? 1.0 : double(c1) / m;
    double rm = m1 == m ? 1.0 : double(m1) / m;
    double ry = y1 == m ? 1.0 : double(y1) / m;
    double a = m / 255.0;
    // s is above 0 only where rc + rm < 1 + ry. Pure yellow gives s = 1, so a becomes 0 and black
    // is the curve entry alone.
    const double s = std::max(0.0, (1.0 - rc - rm + ry) / 2.0);
    rc *= 1.0 - s;
    rm *= 1.0 - s;
    ry *= 1.0 - s;
    a *= 1.0 - s;
    // ucabg is four curves of 256 bytes, all indexed by g: the add-back of cyan, magenta and
    // yellow, then black from 768.
    const int black = ucabg[768 + g];
    // Taken from the same quotients as the row form, so a wrong quotient would not show up as a
    // mismatch here.
    const double q = quotients.q[g];
    return {AddBackRef(c1, rc, g, a, q, ucabg[g]), AddBackRef(m1, rm, g, a, q, ucabg[256 + g]),
            AddBackRef(y1, ry, g, a, q, ucabg[512 + g]), TruncateRef(std::min(255.0, g * a + black * (1.0 - a)))};
}

// The quotients the rule takes from one reciprocal are the divisions' own,
// for every byte over every divisor the rule meets (the strongest ink, 1 to
// 255, and 255 itself).
TEST(Reciprocal, GivesTheDivisionsQuotientForEveryByte) {
    int mismatches = 0;
    for (int d = 1; d < 256 && mismatches < 10; ++d) {
        const Reciprocal r = ReciprocalOf(d);
        for (int x = 0; x < 256; ++x) {
            if (Times(x, r) != double(x) / d && ++mismatches < 10)
                ADD_FAILURE() << x << " / " << d << " gives " << Times(x, r) << ", not " << double(x) / d;
        }
    }
    for (int x = 0; x < 256; ++x) EXPECT_EQ(Times(x, kReciprocal255), x / 255.0) << x;
}

// Pixels as c1, m1, y1, g; none with c1 = m1 = y1.
using Pixel = std::array<int, 4>;

std::vector<Pixel> EdgeAndRandomPixels() {
    std::vector<Pixel> pixels;
    const int edges[] = {0, 1, 2, 16, 17, 63, 127, 128, 129, 191, 253, 254, 255};
    for (int c : edges) {
        for (int m : edges) {
            for (int y : edges) {
                // Three equal inks belong to the simple rule, and 0, 0, 0 would make the reference
                // divide by zero.
                if (c == m && m == y) continue;
                for (int g : edges) pixels.push_back({c, m, y, g});
            }
        }
    }
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> value(0, 255);
    // The edge triples give (13 * 13 * 13 - 13) * 13 = 28392 pixels and random ones fill the rest.
    // The total leaves 3 pixels over after steps of 4, 8 or 16, so a tail is covered too.
    while (pixels.size() < 1'000'003) {
        const Pixel p{value(rng), value(rng), value(rng), value(rng)};
        if (p[0] != p[1] || p[1] != p[2]) pixels.push_back(p);
    }
    return pixels;
}

void ExpectRowMatches(const std::vector<Pixel>& pixels, const std::uint8_t* ucabg, const char* curves) {
    ChromaticQuotients quotients;
    BuildChromaticQuotients(ucabg, quotients);
    std::vector<std::int32_t> c, m, y, k;
    for (const Pixel& p : pixels) c.push_back(p[0]), m.push_back(p[1]), y.push_back(p[2]), k.push_back(p[3]);
    ChromaticBlackRow({c.data(), m.data(), y.data(), k.data()}, pixels.size(), quotients);
    int mismatches = 0;
    for (std::size_t i = 0; i < pixels.size() && mismatches < 10; ++i) {
        const Pixel& p = pixels[i];
        const Inks want = ChromaticBlackRef(p[0], p[1], p[2], p[3], ucabg, quotients);
        const Inks got{c[i], m[i], y[i], k[i]};
        const Inks single = ChromaticBlack(p[0], p[1], p[2], p[3], quotients);
        const bool same = got.c == want.c && got.m == want.m && got.y == want.y && got.k == want.k &&
                          single.c == want.c && single.m == want.m && single.y == want.y && single.k == want.k;
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << curves << ": pixel " << i << " (" << p[0] << ", " << p[1] << ", " << p[2] << ", g " << p[3]
                          << ") gives " << got.c << " " << got.m << " " << got.y << " " << got.k << " in the row, "
                          << single.c << " " << single.m << " " << single.y << " " << single.k << " alone, not "
                          << want.c << " " << want.m << " " << want.y << " " << want.k;
        }
    }
}

TEST(ChromaticBlackRow, SameIntegersAsThePixelByPixelRule) {
    const std::vector<Pixel> pixels = EdgeAndRandomPixels();
    // The media's own curves, and random curves that reach every add-back
    // and black value.
    Mcc4Params p = test::DefaultParams(4);
    auto ctx = test::Open(p);
    ASSERT_TRUE(ctx);
    ExpectRowMatches(pixels, ctx->ucabg, "media curves");
    std::vector<std::uint8_t> random(1024);
    std::mt19937 rng(45);
    for (auto& v : random) v = static_cast<std::uint8_t>(rng());
    ExpectRowMatches(pixels, random.data(), "random curves");
}

// Both rules over one row: pixels flagged neutral (every pixel with c1, m1,
// y1 all equal, black and white among them, and a random share of the
// others) get the simple rule, the others the chromatic one.
TEST(BlackGenerationRow, EachPixelByItsRule) {
    std::vector<Pixel> pixels = EdgeAndRandomPixels();
    for (int v : {0, 1, 128, 254, 255}) {
        for (int g : {0, 1, 128, 254, 255}) pixels.push_back({v, v, v, g});
    }
    std::mt19937 rng(91);
    std::vector<std::int32_t> neutral;
    neutral.reserve(pixels.size());
    for (const Pixel& p : pixels) neutral.push_back((p[0] == p[1] && p[1] == p[2]) || rng() % 5 == 0 ? 1 : 0);
    std::vector<std::uint8_t> random(1024);
    for (auto& v : random) v = static_cast<std::uint8_t>(rng());
    const std::uint8_t* ucabg = random.data(); // random curves reach every add-back and black value
    ChromaticQuotients quotients;
    BuildChromaticQuotients(ucabg, quotients);
    std::vector<std::int32_t> c, m, y, k;
    for (const Pixel& p : pixels) c.push_back(p[0]), m.push_back(p[1]), y.push_back(p[2]), k.push_back(p[3]);
    BlackGenerationRow({c.data(), m.data(), y.data(), k.data()}, neutral.data(), pixels.size(), quotients);
    int mismatches = 0;
    for (std::size_t i = 0; i < pixels.size() && mismatches < 10; ++i) {
        const Pixel& p = pixels[i];
        const Inks want = neutral[i] ? SimpleBlack(p[0], p[1], p[2], p[3], ucabg)
                                     : ChromaticBlackRef(p[0], p[1], p[2], p[3], ucabg, quotients);
        if (c[i] != want.c || m[i] != want.m || y[i] != want.y || k[i] != want.k) {
            ++mismatches;
            ADD_FAILURE() << "pixel " << i << " (" << p[0] << ", " << p[1] << ", " << p[2] << ", g " << p[3]
                          << (neutral[i] ? ", neutral" : "") << ") gives " << c[i] << " " << m[i] << " " << y[i] << " "
                          << k[i] << ", not " << want.c << " " << want.m << " " << want.y << " " << want.k;
        }
    }
}

} // namespace
} // namespace ktr::cc
