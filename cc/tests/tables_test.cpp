// The engine's tables: every value they are defined by, the tables that
// must share their data, the shape between the defined points, and that the
// generator still produces the committed source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cc/tables.h"
#include "tests/support/bin_dir.h"

namespace ktr::cc {
namespace {

// Fetches a table the test expects to exist and reports its number when the look-up gives null.
// The test of absent numbers calls FindTable directly, since there null is the right answer.
const std::uint8_t* Table(TableType type, int number) {
    const std::uint8_t* t = FindTable(type, number);
    EXPECT_NE(t, nullptr) << "table " << number;
    return t;
}

// One expected entry: r, g and b are node indices 0..15, not input bytes, and out holds the three
// bytes stored at that node.
struct Node {
    int r, g, b;
    int out[3];
};

void ExpectNodes(const std::uint8_t* lut, const std::vector<Node>& nodes) {
    for (const Node& n : nodes) {
        // Red runs fastest, then green, then blue, with three bytes a node: (0, 15, 0) lies at
        // byte 3 * 240 = 720 and (0, 0, 15) at 3 * 3840 = 11520. InterpolatePixel steps through
        // the table in the same order.
        const std::uint8_t* v = lut + 3 * (256 * n.b + 16 * n.g + n.r);
        EXPECT_EQ(v[0], n.out[0]) << n.r << "," << n.g << "," << n.b;
        EXPECT_EQ(v[1], n.out[1]) << n.r << "," << n.g << "," << n.b;
        EXPECT_EQ(v[2], n.out[2]) << n.r << "," << n.g << "," << n.b;
    }
}

// Tables 127, 128 and 129 hold the curves for the exponents 1.4, 1.8 and 2.2, rounded to the
// nearest integer. Entry 128 of table 127 is 255 * (128 / 255)^1.4, about 97.2, so 97.
TEST(Tables, GammaEntriesFollowThePowerLaw) {
    const double gammas[3] = {1.4, 1.8, 2.2};
    for (int t = 0; t < 3; ++t) {
        const std::uint8_t* g = Table(TableType::Gamma, 127 + t);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(g[i], std::lround(255.0 * std::pow(i / 255.0, gammas[t])))
                << "table " << 127 + t << " entry " << i;
    }
    EXPECT_EQ(Table(TableType::Gamma, 127)[128], 97); // the preview's mid gray
}

// The table is four planes of 256 bytes, each 16 x 16 with an entry at 16 * row + column. An 8 x 8
// base matrix fills the quarters of plane 0 with 0, 3, 2 or 1 added, so the quarters interleave
// instead of repeating values.
TEST(Tables, DitherIsTheTiledBaseMatrixWithQuarterOffsets) {
    const std::uint8_t* d = Table(TableType::Dither, kDitherTable);
    const std::uint8_t* m = d;     // plane 0
    EXPECT_EQ(m[0], 192);          // B[0][0] + 0
    EXPECT_EQ(m[8], 192 + 3);      // top right
    EXPECT_EQ(m[8 * 16], 192 + 2); // bottom left
    EXPECT_EQ(m[8 * 16 + 8], 193); // bottom right
    EXPECT_EQ(m[3], 80);
    // This point and the next are the same cell of the base matrix, in the top left and the bottom
    // right quarter, so they differ by the offset of 1.
    EXPECT_EQ(m[7 * 16 + 7], 140);
    EXPECT_EQ(m[15 * 16 + 15], 141);
    std::set<int> values(m, m + 256);
    EXPECT_EQ(values.size(), 256u); // every value 0..255 once
    // Planes 1 and 2 repeat plane 0, while plane 3 is its complement: the 192 at the first entry
    // becomes 63.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(d[256 + i], m[i]);
        EXPECT_EQ(d[512 + i], m[i]);
        EXPECT_EQ(d[768 + i], 255 - m[i]);
    }
}

// Full green tells the two tables apart: it gives 25, 255, 0 in table 102 but 0, 255, 0 in table
// 104. Node 8 stands for the input value 8 * 17 = 136.
TEST(Tables, LutTellingNodes) {
    ExpectNodes(Table(TableType::Lut, 102), {{0, 0, 0, {0, 0, 0}},
                                             {15, 15, 15, {255, 255, 255}},
                                             {15, 0, 0, {255, 0, 0}},
                                             {0, 15, 0, {25, 255, 0}},
                                             {0, 0, 15, {0, 143, 255}},
                                             {8, 8, 8, {172, 173, 172}}});
    ExpectNodes(Table(TableType::Lut, 104),
                {{0, 15, 0, {0, 255, 0}}, {0, 0, 15, {0, 132, 255}}, {8, 8, 8, {178, 180, 174}}});
}

// Contents are compared over the whole table size, not pointers, so the test holds whether the
// numbers return one array or equal copies.
TEST(Tables, TablesThatShareTheirData) {
    const std::uint8_t* lut = Table(TableType::Lut, 102);
    for (int n : {106, 108}) EXPECT_EQ(0, std::memcmp(Table(TableType::Lut, n), lut, kLutTableSize)) << n;
    const std::uint8_t* trc = Table(TableType::Trc, 120);
    for (int n : {121, 122, 123}) EXPECT_EQ(0, std::memcmp(Table(TableType::Trc, n), trc, kTrcTableSize)) << n;
    const std::uint8_t* ucabg = Table(TableType::Ucabg, 113);
    for (int n : {114, 115, 116}) EXPECT_EQ(0, std::memcmp(Table(TableType::Ucabg, n), ucabg, kUcabgTableSize)) << n;
}

TEST(Tables, NumbersTheLibraryDoesNotCarry) {
    for (int n : {110, 112}) EXPECT_EQ(FindTable(TableType::Lut, n), nullptr);
    for (int n : {124, 125}) EXPECT_EQ(FindTable(TableType::Trc, n), nullptr);
    for (int n : {117, 118}) EXPECT_EQ(FindTable(TableType::Ucabg, n), nullptr);
    // 126 and 130 lie just outside the gamma tables 127 to 129.
    EXPECT_EQ(FindTable(TableType::Gamma, 126), nullptr);
    EXPECT_EQ(FindTable(TableType::Gamma, 130), nullptr);
    // 120 exists as a Trc table, so this shows that the type takes part in the look-up.
    EXPECT_EQ(FindTable(TableType::Lut, 120), nullptr);
}

// Rows of expected are the four ink curves and columns the inputs in at, so curve 0 maps 128 to
// 88. Between the fixed ends a curve may stay level but not fall.
TEST(Tables, ToneCurveSamplePoints) {
    const std::uint8_t* trc = Table(TableType::Trc, 120);
    const int at[5] = {16, 64, 128, 192, 240};
    const int expected[4][5] = {
        {11, 43, 88, 145, 206}, {13, 45, 90, 146, 218}, {12, 47, 95, 153, 212}, {12, 46, 94, 156, 217}};
    for (int c = 0; c < 4; ++c) {
        const std::uint8_t* curve = trc + 256 * c;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(curve[at[i]], expected[c][i]) << "curve " << c << " at " << at[i];
        EXPECT_EQ(curve[0], 0);
        EXPECT_EQ(curve[1], 1);
        EXPECT_EQ(curve[255], 255);
        for (int v = 1; v < 256; ++v) EXPECT_GE(curve[v], curve[v - 1]) << "curve " << c << " falls at " << v;
    }
    // ApplyToneCurves reads only the first four curves; the last two must be the identity.
    for (int c = 4; c < 6; ++c) {
        for (int v = 0; v < 256; ++v) ASSERT_EQ(trc[256 * c + v], v);
    }
    const std::uint8_t* linear = Table(TableType::Trc, kLinearTrc);
    for (int i = 0; i < 6 * 256; ++i) ASSERT_EQ(linear[i], i % 256);
}

// Between two consecutive defined points a curve moves only one way.
void ExpectMonotoneBetween(const std::uint8_t* curve, const std::vector<int>& points, const char* name) {
    for (std::size_t p = 0; p + 1 < points.size(); ++p) {
        const int from = points[p], to = points[p + 1];
        const bool rising = curve[to] >= curve[from];
        for (int v = from + 1; v <= to; ++v) {
            if (rising)
                EXPECT_GE(curve[v], curve[v - 1]) << name << " at " << v;
            else
                EXPECT_LE(curve[v], curve[v - 1]) << name << " at " << v;
        }
    }
}

// Table 113 holds four curves of 256 entries indexed by the gray amount g: three add-back curves,
// then black at offset 768. At g = 255 the add-back is 0 and black is 255, so black alone carries
// the darkest gray.
TEST(Tables, BlackGenerationSamplePoints) {
    const std::uint8_t* u = Table(TableType::Ucabg, 113);
    const int at[6] = {64, 128, 160, 192, 224, 255};
    const int addBack[3][6] = {{40, 86, 100, 96, 72, 0}, {25, 56, 68, 67, 52, 0}, {25, 54, 65, 65, 47, 0}};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 6; ++i) EXPECT_EQ(u[256 * c + at[i]], addBack[c][i]) << "curve " << c << " at " << at[i];
        EXPECT_EQ(u[256 * c], 0); // no gray, nothing added back
    }
    // The mid-gray pixel (128, 128, 128) has g = 127: 85, 56, 54 added, no black.
    EXPECT_EQ(u[127], 85);
    EXPECT_EQ(u[256 + 127], 56);
    EXPECT_EQ(u[512 + 127], 54);
    const std::uint8_t* black = u + 768;
    for (int g = 0; g <= 128; ++g) EXPECT_EQ(black[g], 0) << g;
    const int blackAt[5][2] = {{129, 1}, {160, 19}, {192, 65}, {224, 147}, {255, 255}};
    for (const auto& p : blackAt) EXPECT_EQ(black[p[0]], p[1]) << p[0];
    // The first curve climbs through 40, 85 and 86 to 100 at 160, then falls through 96 and 72 to
    // 0. The third has 65 at both 160 and 192, so it must stay level between them.
    for (int c = 0; c < 3; ++c)
        ExpectMonotoneBetween(u + 256 * c, {0, 64, 127, 128, 160, 192, 224, 255}, "add-back 113");
    ExpectMonotoneBetween(black, {0, 255}, "black 113");

    const std::uint8_t* n = Table(TableType::Ucabg, kNeutralUcabg);
    for (int c = 0; c < 3; ++c) {
        for (int g = 0; g <= 129; ++g) ASSERT_EQ(n[256 * c + g], g) << "curve " << c;
        const int later[4][2] = {{160, 147}, {192, 135}, {224, 85}, {255, 0}};
        for (const auto& p : later) EXPECT_EQ(n[256 * c + p[0]], p[1]) << "curve " << c << " at " << p[0];
        // The three add-back curves must match byte for byte, so that equal amounts are added to
        // the three colours.
        EXPECT_EQ(0, std::memcmp(n + 256 * c, n, 256));
        // Starts at 129, where the identity ends: the curve still rises to 147 at 160, then falls
        // through 135 and 85 to 0.
        ExpectMonotoneBetween(n + 256 * c, {129, 160, 192, 224, 255}, "add-back 119");
    }
    // Black sets in at 160 here, 31 entries later than in table 113.
    for (int g = 0; g <= 159; ++g) ASSERT_EQ(n[768 + g], 0) << g;
    const int neutralBlack[4][2] = {{160, 24}, {192, 92}, {224, 222}, {255, 255}};
    for (const auto& p : neutralBlack) EXPECT_EQ(n[768 + p[0]], p[1]) << p[0];
    ExpectMonotoneBetween(n + 768, {0, 255}, "black 119");
}

// Along every line of nodes parallel to an axis, the output channel of that
// axis never falls (more red in, never less red out), and no step between
// neighbouring nodes differs from the step before by more than a smooth
// table would allow.
TEST(Tables, LutIsMonotoneAndSmoothAlongTheAxes) {
    // Limit on the change between two neighbouring steps. Values 10, 30, 70 step by 20 and then
    // 40, a change of 20, which passes; 10, 30, 80 change by 30 and fail.
    constexpr int kMaxStepChange = 24;
    for (int number : {102, 104}) {
        const std::uint8_t* lut = Table(TableType::Lut, number);
        auto at = [&](int r, int g, int b, int c) { return int(lut[3 * (256 * b + 16 * g + r) + c]); };
        for (int axis = 0; axis < 3; ++axis) {
            for (int u = 0; u < 16; ++u) {
                for (int v = 0; v < 16; ++v) {
                    int values[3][16];
                    for (int t = 0; t < 16; ++t) {
                        // u and v are the two fixed coordinates in red, green, blue order: the
                        // node is (t, u, v) for axis 0, (u, t, v) for axis 1 and (u, v, t) for
                        // axis 2.
                        const int idx[3] = {axis == 0 ? t : u, axis == 1 ? t : (axis == 0 ? u : v), axis == 2 ? t : v};
                        for (int c = 0; c < 3; ++c) values[c][t] = at(idx[0], idx[1], idx[2], c);
                    }
                    for (int t = 1; t < 16; ++t)
                        ASSERT_GE(values[axis][t], values[axis][t - 1])
                            << "LUT " << number << " axis " << axis << " line " << u << "," << v << " node " << t;
                    for (int c = 0; c < 3; ++c) {
                        // A change of step needs three nodes, so the first one is found at node 2.
                        for (int t = 2; t < 16; ++t) {
                            const int change =
                                (values[c][t] - values[c][t - 1]) - (values[c][t - 1] - values[c][t - 2]);
                            ASSERT_LE(std::abs(change), kMaxStepChange)
                                << "LUT " << number << " axis " << axis << " channel " << c << " node " << t;
                        }
                    }
                }
            }
        }
        // The gray axis rises in every channel.
        for (int t = 1; t < 16; ++t) {
            for (int c = 0; c < 3; ++c) EXPECT_GE(at(t, t, t, c), at(t - 1, t - 1, t - 1, c)) << number;
        }
    }
}

// Binary mode keeps the bytes as stored; a file that cannot be opened yields an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Tables, GeneratorReproducesTheCommittedSource) {
    const std::filesystem::path bin = ktr::test::BinDir();
    // The process id keeps test processes that run at the same time from writing the same file.
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("cc_tables_" + std::to_string(::getpid()) + ".cpp");
    const std::string command = "\"" + (bin / "cc_tablegen").string() + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string generated = ReadFile(out);
    // Removed before the comparison, so that a mismatch leaves no file behind.
    std::filesystem::remove(out);
    const std::string committed = ReadFile(std::filesystem::path(KTR_SOURCE_DIR) / "cc/tables/colour_tables.cpp");
    // Two empty strings would compare equal, so an unreadable source has to fail here.
    ASSERT_FALSE(committed.empty());
    // A plain truth check keeps a mismatch from printing both whole sources.
    EXPECT_TRUE(generated == committed) << "run the cc_regenerate_tables target and commit the result";
}

} // namespace
} // namespace ktr::cc
