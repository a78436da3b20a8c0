// Sharpening: the kernels and the one-line delay of the print path.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cc/sharpen.h"

namespace ktr::cc {
namespace {

// Three lines of three pixels, the same in each plane.
std::vector<std::uint8_t> Line(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return {a, b, c, a, b, c, a, b, c}; }

TEST(Sharpen, ThreeLinePageReturnsLineZeroThenTheSharpenedLines) {
    constexpr std::uint32_t kWidth = 3;
    // Room for three stored lines of three planes each, nine bytes a line.
    std::vector<std::uint8_t> store(9 * kWidth, 0);
    SharpenLines lines{store.data(), store.data() + 3 * kWidth, store.data() + 6 * kWidth};
    const auto l0 = Line(100, 120, 100), l1 = Line(40, 90, 60), l2 = Line(70, 80, 90);

    auto line = l0;
    // The buffer is replaced in place. Calls must follow the line order, because each one returns
    // the line before it, sharpened with neighbours kept in lines.
    ASSERT_TRUE(SharpenLine(lines, 1, line.data(), kWidth, 0));
    EXPECT_EQ(line, l0) << "line 0 passes unchanged";

    // Line 0 sharpened under a white line above: 13 * 120 - (3 * 255 + 100 +
    // 100 + 40 + 90 + 60) = 405, / 5 = 81; its edges stay.
    line = l1;
    ASSERT_TRUE(SharpenLine(lines, 1, line.data(), kWidth, 1));
    EXPECT_EQ(line, Line(100, 81, 100));

    // Line 1 between lines 0 and 2: 13 * 90 - 660 = 510, / 5 = 102.
    line = l2;
    ASSERT_TRUE(SharpenLine(lines, 1, line.data(), kWidth, 2));
    EXPECT_EQ(line, Line(40, 102, 60));
}

TEST(Sharpen, KernelsAndClamping) {
    // In each kernel the divisor is the centre less 8, the number of neighbours, which is what
    // keeps flat areas unchanged.
    SharpenKernel k;
    ASSERT_TRUE(SharpenKernelFor(1, k));
    EXPECT_EQ(k.centre, 13);
    EXPECT_EQ(k.divisor, 5);
    ASSERT_TRUE(SharpenKernelFor(2, k));
    EXPECT_EQ(k.centre, 11);
    EXPECT_EQ(k.divisor, 3);
    ASSERT_TRUE(SharpenKernelFor(3, k));
    EXPECT_EQ(k.centre, 9);
    EXPECT_EQ(k.divisor, 1);
    EXPECT_FALSE(SharpenKernelFor(0, k));
    EXPECT_FALSE(SharpenKernelFor(4, k));
    // Worked with strength 3: 9 * 100 - 800 = 100. The next two give 1000 and -350 before
    // clamping.
    EXPECT_EQ(SharpenValue(k, 100, 8 * 100), 100) << "flat areas keep their value";
    EXPECT_EQ(SharpenValue(k, 200, 8 * 100), 255);
    EXPECT_EQ(SharpenValue(k, 50, 8 * 100), 0);
}

TEST(Sharpen, RefusesAnUnknownStrength) {
    std::vector<std::uint8_t> store(27, 0), line(9, 0);
    SharpenLines lines{store.data(), store.data() + 9, store.data() + 18};
    EXPECT_FALSE(SharpenLine(lines, 4, line.data(), 3, 0));
    // Strength 1 is valid, so this refusal comes from the unset line pointers.
    SharpenLines missing;
    EXPECT_FALSE(SharpenLine(missing, 1, line.data(), 3, 0));
}

} // namespace
} // namespace ktr::cc
