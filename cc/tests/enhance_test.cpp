// Vivid enhancement and gray conversion with tone, worked from the formulas.
#include <gtest/gtest.h>

#include <vector>

#include "cc/enhance.h"

namespace ktr::cc {
namespace {

// Checks VividLine, GrayToneLine and ToneOffsets against results worked by hand. Pixels are
// written as r, g, b triples for reading, Planar turns them into the planar line the functions
// change in place, and ExpectPixel picks a pixel out of the three planes again.
struct Px {
    std::uint8_t r, g, b;
};

// All reds, then all greens, then all blues: with w = 7, pixel 2 lies at 2, 9 and 16.
std::vector<std::uint8_t> Planar(const std::vector<Px>& px) {
    const std::size_t w = px.size();
    std::vector<std::uint8_t> line(3 * w);
    for (std::size_t x = 0; x < w; ++x) {
        line[x] = px[x].r;
        line[w + x] = px[x].g;
        line[2 * w + x] = px[x].b;
    }
    return line;
}

void ExpectPixel(const std::vector<std::uint8_t>& line, std::size_t w, std::size_t x, Px want, const char* what) {
    EXPECT_EQ(line[x], want.r) << what << " red at " << x;
    EXPECT_EQ(line[w + x], want.g) << what << " green at " << x;
    EXPECT_EQ(line[2 * w + x], want.b) << what << " blue at " << x;
}

TEST(Vivid, WorkedPixels) {
    // (200, 100, 50): d = 150, k = 120, S = 80000.
    // (100, 110, 105): d = 15, k = 160, S = 74000.
    // (255, 0, 0): red over 255, the others below 0.
    std::vector<Px> in = {{200, 100, 50},  {200, 100, 50}, {100, 110, 105}, {255, 0, 0},
                          {255, 255, 255}, {0, 0, 0},      {128, 128, 128}};
    auto line = Planar(in);
    VividLine(line.data(), static_cast<std::uint32_t>(in.size()));
    const std::size_t w = in.size();
    ExpectPixel(line, w, 0, {217, 97, 37}, "saturated");
    // The same colour twice in a row must give the same result, whether or not the repeat is
    // computed again.
    ExpectPixel(line, w, 1, {217, 97, 37}, "repeated");
    ExpectPixel(line, w, 2, {96, 112, 104}, "near neutral");
    ExpectPixel(line, w, 3, {255, 0, 0}, "clamped");
    // White, black and gray have three equal channels and come out unchanged.
    ExpectPixel(line, w, 4, {255, 255, 255}, "white");
    ExpectPixel(line, w, 5, {0, 0, 0}, "black");
    ExpectPixel(line, w, 6, {128, 128, 128}, "gray");
}

TEST(GrayTone, LuminancePlusTone) {
    std::int8_t tone[3];
    ToneOffsets(2, tone); // +30, -30, -30
    // Y(200, 100, 50) = 508750 >> 12 = 124. The first pixel is black and is
    // computed, not taken from the starting state.
    std::vector<Px> in = {{0, 0, 0}, {200, 100, 50}, {200, 100, 50}, {255, 255, 255}, {10, 10, 10}};
    auto line = Planar(in);
    GrayToneLine(line.data(), static_cast<std::uint32_t>(in.size()), tone);
    const std::size_t w = in.size();
    // Luminance 0 plus 30 is 30; 0 minus 30 is held at 0.
    ExpectPixel(line, w, 0, {30, 0, 0}, "black");
    // Luminance 124 gives 124 + 30 = 154 and 124 - 30 = 94.
    ExpectPixel(line, w, 1, {154, 94, 94}, "colour");
    ExpectPixel(line, w, 2, {154, 94, 94}, "repeated");
    // White stays white in all channels: the -30 is not applied, or green and blue would be 225.
    ExpectPixel(line, w, 3, {255, 255, 255}, "white");
    ExpectPixel(line, w, 4, {40, 0, 0}, "dark");
}

// Selections 0, 1 and 255 mean no tone.
TEST(GrayTone, OffsetsBySelection) {
    const int expected[8][3] = {{0, 0, 0},   {0, 0, 0},    {30, -30, -30}, {10, -20, 30},
                                {-20, 0, 0}, {-20, 30, 0}, {20, 20, -30},  {30, 0, -20}};
    for (int sel = 0; sel <= 7; ++sel) {
        std::int8_t t[3];
        ToneOffsets(sel, t);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(t[c], expected[sel][c]) << "tone " << sel;
    }
    std::int8_t none[3];
    ToneOffsets(255, none);
    // The OR is 0 only if all three offsets are 0.
    EXPECT_EQ(none[0] | none[1] | none[2], 0);
}

} // namespace
} // namespace ktr::cc
