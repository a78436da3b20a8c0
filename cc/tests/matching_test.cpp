// Colour matching: tetrahedral interpolation, node quantisation and look-up,
// and receipt-colour substitution.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cc/error_diffusion.h"
#include "cc/node_quantisation.h"
#include "cc/substitution.h"
#include "cc/tables.h"
#include "cc/tetrahedral.h"

namespace ktr::cc {
namespace {

// Maps each value to itself, so the output of InterpolatePixel can be compared directly with the
// interpolated table value.
std::vector<std::uint8_t> IdentityGamma() {
    std::vector<std::uint8_t> g(256);
    for (int i = 0; i < 256; ++i) g[i] = static_cast<std::uint8_t>(i);
    return g;
}

// Red varies fastest, then green, then blue, with three bytes per node. Node (2, 1, 0) is entry
// 18, so its red byte is at offset 54. The result is a reference into the vector, through which
// the test sets nodes.
std::uint8_t& NodeRed(std::vector<std::uint8_t>& lut, int r, int g, int b) { return lut[3 * (256 * b + 16 * g + r)]; }

struct InterpolationCase {
    std::uint8_t r, g, b;
    int red;
    const char* tetrahedron;
};

// A table that is 0 except for a few nodes around (1, 0, 0), so that each
// tetrahedron reads a different set of them.
TEST(Tetrahedral, WeightsOfTheTetrahedronThatHoldsThePoint) {
    std::vector<std::uint8_t> lut(kLutTableSize, 0);
    NodeRed(lut, 1, 0, 0) = 17;
    NodeRed(lut, 2, 0, 0) = 34;
    NodeRed(lut, 2, 1, 0) = 170;
    NodeRed(lut, 2, 1, 1) = 255;
    NodeRed(lut, 2, 0, 1) = 85;
    const auto gamma = IdentityGamma();
    // Nodes are 17 apart, so 27 is node 1 with fraction 10 and 20 is node 1 with fraction 3, while
    // green and blue stay below 17 and so in cell 0. All four sums divide by 17 without a
    // remainder, so these cases do not depend on rounding.
    const InterpolationCase cases[] = {
        // fr 10 > fg 5 > fb 2: 17*7 + 34*5 + 170*3 + 255*2 = 1309; / 17 = 77
        {27, 5, 2, 77, "r > g > b"},
        // fr 10 >= fb 5 >= fg 2: 17*7 + 34*5 + 85*3 + 255*2 = 1054; / 17 = 62
        {27, 2, 5, 62, "r >= b >= g"},
        // fb 10 > fr 3 > fg 1: 17*7 + 0*7 + 85*2 + 255*1 = 544; / 17 = 32
        {20, 1, 10, 32, "b > r > g"},
        // fg 5 >= fr 3 > fb 0: 17*12 + 0*2 + 170*3 + 255*0 = 714; / 17 = 42
        {20, 5, 0, 42, "g >= r > b"},
    };
    for (const auto& c : cases) {
        std::uint8_t out[3];
        InterpolatePixel(lut.data(), gamma.data(), c.r, c.g, c.b, out);
        EXPECT_EQ(out[0], c.red) << c.tetrahedron;
    }
}

// The six cases of the tetrahedron table, written out as they are defined.
std::uint8_t ReferenceRed(const std::vector<std::uint8_t>& lut, int r, int g, int b) {
    // The top value 255 splits into node 15 with fraction 0, so no input starts beyond the last
    // node. Without the clamp below, its neighbour at 16 would index the next row, or run past the
    // end of the table in the last one.
    const int ir = r / 17, ig = g / 17, ib = b / 17, fr = r % 17, fg = g % 17, fb = b % 17;
    auto n = [&](int dr, int dg, int db) {
        // A vertex beyond node 15 only ever has weight 0.
        const int nr = std::min(ir + dr, 15), ng = std::min(ig + dg, 15), nb = std::min(ib + db, 15);
        return int(lut[3 * (256 * nb + 16 * ng + nr)]);
    };
    // Each branch walks from the cell's base corner to the opposite one, adding the axes in order
    // of falling fraction. The four weights sum to 17. When two fractions are equal, the vertex
    // that depends on their order gets weight 0, so both neighbouring branches give the same sum
    // and the choice of < or <= does not matter.
    int sum;
    if (fg < fr) {
        if (fb < fg)
            sum = n(0, 0, 0) * (17 - fr) + n(1, 0, 0) * (fr - fg) + n(1, 1, 0) * (fg - fb) + n(1, 1, 1) * fb;
        else if (fr < fb)
            sum = n(0, 0, 0) * (17 - fb) + n(0, 0, 1) * (fb - fr) + n(1, 0, 1) * (fr - fg) + n(1, 1, 1) * fg;
        else
            sum = n(0, 0, 0) * (17 - fr) + n(1, 0, 0) * (fr - fb) + n(1, 0, 1) * (fb - fg) + n(1, 1, 1) * fg;
    } else {
        if (fb < fr)
            sum = n(0, 0, 0) * (17 - fg) + n(0, 1, 0) * (fg - fr) + n(1, 1, 0) * (fr - fb) + n(1, 1, 1) * fb;
        else if (fg < fb)
            sum = n(0, 0, 0) * (17 - fb) + n(0, 0, 1) * (fb - fg) + n(0, 1, 1) * (fg - fr) + n(1, 1, 1) * fr;
        else
            sum = n(0, 0, 0) * (17 - fg) + n(0, 1, 0) * (fg - fb) + n(0, 1, 1) * (fb - fr) + n(1, 1, 1) * fr;
    }
    // The sum is at most 255 * 17, so the quotient fits a byte. The division truncates, and
    // InterpolatePixel has to round the same way to agree.
    return static_cast<std::uint8_t>(sum / 17);
}

TEST(Tetrahedral, AgreesWithTheCaseTableEverywhere) {
    std::vector<std::uint8_t> lut(kLutTableSize);
    // The fixed seed makes the table identical on each run, so a failure can be repeated. Bits 16
    // to 23 are taken because the low bits of such a generator repeat after short periods.
    std::uint32_t seed = 12345;
    for (auto& v : lut) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(seed >> 16);
    }
    const auto gamma = IdentityGamma();
    // The uneven steps cover many fraction orders without visiting all 16 million colours. Red and
    // blue reach 255 exactly, which exercises the top edge; green stops at 254.
    for (int r = 0; r < 256; r += 3) {
        for (int g = 0; g < 256; g += 2) {
            for (int b = 0; b < 256; b += 5) {
                std::uint8_t out[3];
                InterpolatePixel(lut.data(), gamma.data(), std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), out);
                ASSERT_EQ(out[0], ReferenceRed(lut, r, g, b)) << r << "," << g << "," << b;
            }
        }
    }
}

// At a multiple of 17 all fractions are 0, so the base node has the full weight of 17 and comes
// back unchanged before gamma. This checks all three channels, whereas the comparison with the
// case table looks at red only.
TEST(Tetrahedral, NodesMapExactlyThroughGamma) {
    const std::uint8_t* lut = FindTable(TableType::Lut, 102);
    const std::uint8_t* gamma = FindTable(TableType::Gamma, 128);
    for (int b = 0; b < 16; ++b) {
        for (int g = 0; g < 16; ++g) {
            for (int r = 0; r < 16; ++r) {
                std::uint8_t out[3];
                InterpolatePixel(lut, gamma, std::uint8_t(17 * r), std::uint8_t(17 * g), std::uint8_t(17 * b), out);
                const std::uint8_t* node = lut + 3 * (256 * b + 16 * g + r);
                for (int c = 0; c < 3; ++c) ASSERT_EQ(out[c], gamma[node[c]]) << r << "," << g << "," << b;
            }
        }
    }
}

TEST(Tetrahedral, LineKeepsWhiteAndRepeatsRuns) {
    const std::uint8_t* lut = FindTable(TableType::Lut, 102);
    const std::uint8_t* gamma = FindTable(TableType::Gamma, 128);
    // white, green, green, a mid colour
    std::vector<std::uint8_t> line = {255, 0, 0, 100, 255, 255, 255, 50, 255, 0, 0, 200};
    // The line is planar and converted in place: pixel x has its red at x, green at 4 + x and blue
    // at 8 + x. The inputs are gone afterwards, so the mid colour is worked out again below from
    // its literal values.
    InterpolateLine(line.data(), 4, lut, gamma);
    EXPECT_EQ(line[0], 255);
    EXPECT_EQ(line[4], 255);
    EXPECT_EQ(line[8], 255);
    EXPECT_EQ(line[1], gamma[25]) << "node (0, 15, 0) gives red 25";
    EXPECT_EQ(line[5], 255);
    EXPECT_EQ(line[9], 0);
    EXPECT_EQ(line[2], line[1]);
    std::uint8_t mid[3];
    InterpolatePixel(lut, gamma, 100, 50, 200, mid);
    EXPECT_EQ(line[3], mid[0]);
    EXPECT_EQ(line[7], mid[1]);
    EXPECT_EQ(line[11], mid[2]);
}

// Quantises one plane, run as all three planes of a line: they must come out
// alike, being independent.
void QuantisePlane(std::uint8_t* plane, std::int32_t* row, std::uint32_t width, bool leftToRight,
                   const ErrorTables& tables) {
    // The copies must be taken before the call, because quantisation overwrites both the planes
    // and the error rows. The caller's row needs ErrorRowLength(width) entries.
    std::vector<std::uint8_t> g(plane, plane + width), b(plane, plane + width);
    std::vector<std::int32_t> rowG(row, row + ErrorRowLength(width)), rowB(rowG);
    std::uint8_t* const planes[3] = {plane, g.data(), b.data()};
    std::int32_t* const rows[3] = {row, rowG.data(), rowB.data()};
    QuantiseToNodes(planes, rows, width, leftToRight, tables);
    EXPECT_TRUE(std::equal(g.begin(), g.end(), plane));
    EXPECT_TRUE(std::equal(rowB.begin(), rowB.end(), row));
}

TEST(NodeQuantisation, FlatEightOnAnEvenLine) {
    ErrorTables tables;
    BuildErrorTables(tables);
    std::vector<std::uint8_t> plane(4, 8);
    // Four pixels need eight entries: pixels 0 to 3 use entries 2 to 5, with two guards on each
    // side. Zeros mean that no error comes in from a line above.
    std::vector<std::int32_t> row(ErrorRowLength(4), 0);
    // Even line: right to left. Pixel 3: acc = 8 * 4096 < 8.5 * 4096, level 0,
    // error 8 steps (half to pixel 2). Pixel 2: 12 steps -> 17, error -5
    // steps, read as -4. Pixel 1: 6 steps -> 0. Pixel 0: 11 steps -> 17.
    QuantisePlane(plane.data(), row.data(), 4, QuantiseLeftToRight(0), tables);
    EXPECT_EQ(plane, (std::vector<std::uint8_t>{17, 0, 17, 0}));
    // Next-line errors (entry x + 2), with the guards the scan wrote into.
    EXPECT_EQ(row, (std::vector<std::int32_t>{0, 0, -5680, 3856, -2592, 8640, 3456, 2560}));
}

TEST(NodeQuantisation, LevelsAreTheNodes) {
    ErrorTables tables;
    BuildErrorTables(tables);
    // A node value leaves no error to pass on, so a flat plane must come out unchanged. A new row
    // for each value keeps the runs independent.
    for (int v = 0; v < 256; v += 17) {
        std::vector<std::uint8_t> plane(64, std::uint8_t(v));
        std::vector<std::int32_t> row(ErrorRowLength(64), 0);
        QuantisePlane(plane.data(), row.data(), 64, true, tables);
        for (auto q : plane) ASSERT_EQ(q, v) << "a node value stays";
    }
    std::vector<std::uint8_t> plane(1000, 100);
    std::vector<std::int32_t> row(ErrorRowLength(1000), 0);
    int sum = 0;
    // The plane is refilled for each line because the call replaced it with levels, but the row is
    // kept: it carries the error down to the next line, and clearing it would lose part of the
    // mean. The value 100 lies between the nodes 85 and 102.
    for (int line = 0; line < 4; ++line) {
        std::fill(plane.begin(), plane.end(), 100);
        QuantisePlane(plane.data(), row.data(), 1000, QuantiseLeftToRight(line), tables);
        for (auto q : plane) {
            ASSERT_EQ(q % 17, 0);
            sum += q;
        }
    }
    EXPECT_NEAR(sum / 4000.0, 100.0, 1.0) << "the mean value is kept";
}

TEST(Substitution, ActiveEntriesReplaceInTableOrder) {
    const Mcc4ReceiptColour entries[] = {
        {0x03, {40, 50, 60}, {1, 2, 3}, 1},   // selected, but receipt colours off: ignored
        {0x13, {10, 20, 30}, {200, 0, 0}, 2}, // fixed duty
        {0x11, {10, 20, 30}, {0, 0, 0}, 3},   // same source, later: never used
        {0x11, {70, 80, 90}, {5, 6, 7}, 4},   {0x10, {11, 20, 30}, {9, 9, 9}, 5}, // not selected
    };
    ReceiptColours colours;
    ASSERT_TRUE(colours.Build(entries, 5));
    // The count includes the later duplicate: Build keeps it, and the earlier entry wins only when
    // a line is substituted. An entry counts here only if both 0x01 and 0x10 are set.
    EXPECT_EQ(colours.count(), 3u);
    constexpr std::uint32_t w = 4;
    std::vector<std::uint8_t> rgb = {10, 40, 70, 11, 20, 50, 80, 20, 30, 60, 90, 30};
    std::vector<std::uint8_t> duty(4 * w, 0);
    // The line is planar, so pixel 0 is (10, 20, 30) and becomes (200, 0, 0), and pixel 2 goes
    // from (70, 80, 90) to (5, 6, 7). Pixel 3 differs from a source colour in red alone and must
    // stay, as a match needs all three channels.
    SubstituteLine(colours, rgb.data(), duty.data(), w);
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{200, 40, 5, 11, 0, 50, 6, 20, 0, 60, 7, 30}));
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(duty[p * w + 0], 165) << "plane " << p;
        EXPECT_EQ(duty[p * w + 1], 0);
        EXPECT_EQ(duty[p * w + 2], 0) << "no fixed duty without flag 0x02";
    }
}

// A null table is valid and means no receipt colours, even with a count of 7: Build succeeds and
// the count is ignored.
TEST(Substitution, NoTable) {
    ReceiptColours colours;
    ASSERT_TRUE(colours.Build(nullptr, 7));
    EXPECT_EQ(colours.count(), 0u);
}

} // namespace
} // namespace ktr::cc
