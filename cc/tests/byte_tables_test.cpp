// Byte-table lookups over rows: every table entry, lengths that end inside
// a step of the wide form, and in place.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cc/byte_tables.h"

namespace ktr::cc {
namespace {

// Checks LookUpBytes against direct indexing of a random 256-byte table, into a separate output
// and in place, for several row lengths.
TEST(ByteTables, EachValueGetsItsEntry) {
    std::mt19937 rng(256);
    std::vector<std::uint8_t> table(256);
    for (auto& v : table) v = static_cast<std::uint8_t>(rng());
    std::vector<std::int32_t> in;
    in.reserve(1000);
    // Up and then down through all 256 values, so the first 512 inputs hit every entry twice, at
    // different positions.
    for (int v = 0; v < 256; ++v) in.push_back(v);
    for (int v = 255; v >= 0; --v) in.push_back(v);
    while (in.size() < 1000) in.push_back(static_cast<std::int32_t>(rng() % 256));
    // 15, 16 and 17 sit around a step of 16; 1000 leaves 8 values after 62 such steps.
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(16), std::size_t(17),
                                    std::size_t(512), std::size_t(1000)}) {
        // One extra element set to -1, which no byte entry can equal, shows a write past the end.
        std::vector<std::int32_t> out(count + 1, -1);
        LookUpBytes(table.data(), in.data(), out.data(), count);
        std::vector<std::int32_t> inPlace(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(count));
        LookUpBytes(table.data(), inPlace.data(), inPlace.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i], table[static_cast<std::size_t>(in[i])]) << "count " << count << ", value " << i;
            ASSERT_EQ(inPlace[i], out[i]) << "in place, count " << count << ", value " << i;
        }
        EXPECT_EQ(out[count], -1) << "nothing past the end, count " << count;
    }
}

} // namespace
} // namespace ktr::cc
