#include "gd/dot_counter.h"

#include <gtest/gtest.h>

#include <vector>

namespace ktr::gd {
namespace {

TEST(DotCounting, CountsEveryBitAtItsHeadColumn) {
    // Two lines of 8 bytes: bit 7 of byte 0 is pixel 0.
    const std::vector<std::uint8_t> band = {
        0x80, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xFF, //
        0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    };
    std::vector<std::uint32_t> counters(kHeadColumns);
    CountDots(band.data(), 8, 2, 100, counters.data());
    EXPECT_EQ(counters[100], 2u); // pixel 0, both lines
    EXPECT_EQ(counters[139], 1u); // byte 4 bit 0 = pixel 39
    for (unsigned px = 56; px < 63; ++px) EXPECT_EQ(counters[100 + px], 1u) << px;
    EXPECT_EQ(counters[163], 2u); // pixel 63 in both lines
    std::uint32_t total = 0;
    for (auto v : counters) total += v;
    EXPECT_EQ(total, 2u + 1 + 7 + 2);
}

// Random bits counted against a bit-by-bit count.
void DenseNoiseCountsAsBitByBit(std::size_t lines) {
    constexpr std::size_t kBytes = 203;
    constexpr std::uint32_t kStart = 37;
    std::vector<std::uint8_t> band(kBytes * lines);
    std::uint32_t seed = 12345;
    for (auto& b : band) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    std::vector<std::uint32_t> want(kHeadColumns, 0);
    for (std::size_t line = 0; line < lines; ++line) {
        for (std::size_t px = 0; px < kBytes * 8; ++px)
            want[kStart + px] += (band[line * kBytes + px / 8] >> (7 - px % 8)) & 1u;
    }
    std::vector<std::uint32_t> counters(kHeadColumns, 0);
    CountDots(band.data(), kBytes, lines, kStart, counters.data());
    EXPECT_EQ(counters, want);
}

TEST(DotCounting, DenseNoiseCountsAsBitByBit) {
    // Dithered content: most words carry dots, at every bit position; a
    // short band and one of more lines than a byte can count.
    for (const std::size_t lines : {std::size_t{5}, std::size_t{600}}) {
        SCOPED_TRACE(lines);
        DenseNoiseCountsAsBitByBit(lines);
    }
}

TEST(DotCounting, IgnoresPixelsPastTheHead) {
    const std::vector<std::uint8_t> line(16, 0xFF); // 128 pixels
    std::vector<std::uint32_t> counters(kHeadColumns + 200, 0);
    CountDots(line.data(), 16, 1, kHeadColumns - 50, counters.data());
    std::uint32_t onHead = 0;
    for (std::uint32_t c = 0; c < kHeadColumns; ++c) onHead += counters[c];
    EXPECT_EQ(onHead, 50u);
    for (std::uint32_t c = kHeadColumns; c < counters.size(); ++c) ASSERT_EQ(counters[c], 0u);
}

TEST(PeakBlocks, FirstBlockIsOneColumnShortAndTheRestFallsIntoTheLast) {
    std::vector<std::uint32_t> counters(kHeadColumns, 0);
    counters[2] = 5;  // last column of block 0 (width 4: columns 0-2)
    counters[3] = 6;  // first column of block 1
    counters[13] = 9; // past blocks 0-2 (0-2, 3-6, 7-10, 11-14 ...): block 3
    std::vector<std::uint32_t> peaks(4);
    ComputePeaks(counters.data(), 20, 4, 4, peaks.data());
    EXPECT_EQ(peaks, (std::vector<std::uint32_t>{5, 6, 0, 9}));
}

TEST(PeakBlocks, At600DpiOnlyHalfTheHeadIsScanned) {
    std::vector<std::uint32_t> counters(kHeadColumns, 0);
    counters[2561] = 3;
    counters[2562] = 8; // beyond the scanned columns
    std::vector<std::uint32_t> peaks(40);
    ComputePeaks(counters.data(), kHeadColumns / 2, 64, 40, peaks.data());
    EXPECT_EQ(peaks[39], 3u);
    for (int b = 0; b < 39; ++b) EXPECT_EQ(peaks[b], 0u);
}

} // namespace
} // namespace ktr::gd
