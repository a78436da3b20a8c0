// Counting the dots of plane-bands per head column, and the per-block peak
// values the printer receives at every page end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ktr::gd {

inline constexpr std::uint32_t kHeadColumns = 5124;

// Adds every set bit of `lines` lines of `bytesPerLine` bytes to
// counters[startColumn + pixel]. Bit 7 of a byte is its leftmost pixel.
// Columns at or beyond kHeadColumns are not counted.
void CountDots(const std::uint8_t* band, std::size_t bytesPerLine, std::size_t lines, std::uint32_t startColumn,
               std::uint32_t* counters);

// The largest counter of each peak block, over columns 0 .. columns - 1.
// The first block covers one column fewer than blockWidth, later blocks
// blockWidth columns, and the remainder falls into the last block.
void ComputePeaks(const std::uint32_t* counters, std::uint32_t columns, std::uint32_t blockWidth, std::uint32_t blocks,
                  std::uint32_t* peaks);

} // namespace ktr::gd
