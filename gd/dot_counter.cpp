#include "gd/dot_counter.h"

#include <algorithm>

namespace ktr::gd {

namespace {

// Adds each pixel's bit (the most significant bit is the leftmost pixel) to
// its column: no branch per set bit, whose count on dithered content is
// noise to a branch predictor.
inline void CountWord(std::uint32_t word, std::uint32_t* columns) {
    for (unsigned i = 0; i < 32; ++i) columns[i] += (word >> (31u - i)) & 1u;
}

inline std::uint32_t LoadBigEndian(const std::uint8_t* p, std::size_t n) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) word = (word << 8) | (i < n ? p[i] : 0u);
    return word;
}

} // namespace

void CountDots(const std::uint8_t* band, std::size_t bytesPerLine, std::size_t lines, std::uint32_t startColumn,
               std::uint32_t* counters) {
    if (startColumn >= kHeadColumns) return;
    // Words whose 32 pixels all fall on the head take the fast path; the
    // (rare) word that reaches past the last column is counted bit by bit.
    const std::size_t columnsLeft = kHeadColumns - startColumn;
    const std::size_t fullWords = std::min(bytesPerLine / 4, columnsLeft / 32);
    for (std::size_t line = 0; line < lines; ++line) {
        const std::uint8_t* row = band + line * bytesPerLine;
        std::uint32_t* columns = counters + startColumn;
        std::size_t w = 0;
        for (; w < fullWords; ++w) {
            const std::uint32_t word = LoadBigEndian(row + 4 * w, 4);
            if (word != 0) CountWord(word, columns + 32 * w);
        }
        for (std::size_t byte = 4 * w; byte < bytesPerLine; ++byte) {
            const std::uint8_t value = row[byte];
            if (value == 0) continue;
            for (unsigned bit = 0; bit < 8; ++bit) {
                const std::size_t pixel = byte * 8 + bit;
                if (pixel < columnsLeft && (value & (0x80u >> bit))) ++columns[pixel];
            }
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
