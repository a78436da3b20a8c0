#include "gd/dot_counter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace ktr::gd {

namespace {

// A byte of eight pixels as eight byte lanes of 0 or 1, the leftmost pixel
// (bit 7) in the lowest lane.
constexpr std::array<std::uint64_t, 256> SpreadTable() {
    std::array<std::uint64_t, 256> spread{};
    for (unsigned value = 0; value < 256; ++value) {
        for (unsigned bit = 0; bit < 8; ++bit) spread[value] |= std::uint64_t{(value >> (7 - bit)) & 1u} << (8 * bit);
    }
    return spread;
}
constexpr std::array<std::uint64_t, 256> kSpread = SpreadTable();

// Lines counted in byte lanes before the lanes are added to the counters.
constexpr std::size_t kLanePeak = 255;

} // namespace

void CountDots(const std::uint8_t* band, std::size_t bytesPerLine, std::size_t lines, std::uint32_t startColumn,
               std::uint32_t* counters) {
    if (startColumn >= kHeadColumns) return;
    // Each byte of a line adds its eight pixels to eight byte lanes of its
    // column group at once; up to kLanePeak lines are summed so before the
    // lanes go to the counters, only those on the head.
    const std::size_t columnsLeft = kHeadColumns - startColumn;
    const std::size_t bytes = std::min(bytesPerLine, (columnsLeft + 7) / 8);
    std::vector<std::uint64_t> lanes(bytes);
    std::uint32_t* columns = counters + startColumn;
    for (std::size_t first = 0; first < lines; first += kLanePeak) {
        const std::size_t last = std::min(lines, first + kLanePeak);
        std::fill(lanes.begin(), lanes.end(), 0);
        for (std::size_t line = first; line < last; ++line) {
            const std::uint8_t* row = band + line * bytesPerLine;
            // Eight bytes without a dot, common on labels, are passed over
            // at once.
            std::size_t byte = 0;
            for (; byte + 8 <= bytes; byte += 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, row + byte, sizeof word);
                if (word == 0) continue;
                for (std::size_t k = byte; k < byte + 8; ++k) lanes[k] += kSpread[row[k]];
            }
            for (; byte < bytes; ++byte) lanes[byte] += kSpread[row[byte]];
        }
        for (std::size_t byte = 0; byte < bytes; ++byte) {
            if (lanes[byte] == 0) continue;
            for (std::size_t bit = 0; bit < 8 && byte * 8 + bit < columnsLeft; ++bit)
                columns[byte * 8 + bit] += static_cast<std::uint32_t>((lanes[byte] >> (8 * bit)) & 0xFFu);
        }
    }
}

void ComputePeaks(const std::uint32_t* counters, std::uint32_t columns, std::uint32_t blockWidth, std::uint32_t blocks,
                  std::uint32_t* peaks) {
    std::fill(peaks, peaks + blocks, 0u);
    if (blocks == 0) return;
    std::uint32_t position = 1;
    std::uint32_t block = 0;
    for (std::uint32_t column = 0; column < columns; ++column) {
        if (position < blockWidth) {
            ++position;
        } else {
            if (block + 1 < blocks) ++block;
            position = 1;
        }
        peaks[block] = std::max(peaks[block], counters[column]);
    }
}

} // namespace ktr::gd
