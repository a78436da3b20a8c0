/*
 * Tests whether a buffer holds one repeated byte value, in 64-byte steps first, then by words,
 * then by single bytes. An empty buffer passes both tests.
 */
#include "gd/blank_detection.h"

#include <cstring>

namespace ktr::gd {

namespace {

// Pattern has to be one byte repeated eight times, since the last loop compares with its low byte
// alone.
template <std::uint64_t Pattern>
bool AllBytes(const std::uint8_t* bytes, std::size_t size) {
    std::size_t i = 0;
    // Eight words per step: a mismatch is found within 64 bytes of it.
    for (; i + 64 <= size; i += 64) {
        std::uint64_t words[8];
        // Copying lets the buffer start at any address, aligned or not.
        std::memcpy(words, bytes + i, sizeof words);
        std::uint64_t diff = 0;
        for (const auto w : words) diff |= w ^ Pattern;
        if (diff != 0) return false;
    }
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        if (w != Pattern) return false;
    }
    for (; i < size; ++i) {
        if (bytes[i] != static_cast<std::uint8_t>(Pattern)) return false;
    }
    return true;
}

} // namespace

bool AllWhite(const std::uint8_t* bytes, std::size_t size) { return AllBytes<~std::uint64_t{0}>(bytes, size); }
bool AllZero(const std::uint8_t* bytes, std::size_t size) { return AllBytes<0>(bytes, size); }

} // namespace ktr::gd
