/*
 * Checks the PackBits encoder and decoder against fixed byte strings, a simple reference encoder
 * and seeded random data. The tests that pack data go through one helper, which sizes the buffer
 * from the bound function and trims it to the returned length. The decoder is tested by unpacking
 * what the encoder produced and by feeding it broken records that must give -1.
 */
#include "gd/packbits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace ktr::gd {
namespace {

std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& in) {
    // Eight spare bytes keep a small overrun of the bound inside the buffer, where the size checks
    // can report it. The 0xEE filling exposes bytes that were counted but not written.
    std::vector<std::uint8_t> out(PackBitsBound(in.size()) + 8, 0xEE);
    out.resize(PackBitsEncode(in, out.data()));
    return out;
}

TEST(PackBits, EncodesByTheRules) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* what;
        Bytes in;
        Bytes out;
    };
    const Bytes run300(300, 0x11);
    Bytes literal130(130);
    for (int i = 0; i < 130; ++i) literal130[i] = static_cast<std::uint8_t>(i);
    // 0x7F announces 128 literal bytes, 0x01 the remaining two. That makes 129 + 3 = 132 bytes, a
    // multiple of four, so no padding follows.
    Bytes literal130Out{0x7F};
    for (int i = 0; i < 128; ++i) literal130Out.push_back(literal130[i]);
    literal130Out.insert(literal130Out.end(), {0x01, 128, 129});
    const Case cases[] = {
        {"five encoded bytes are padded to eight", {1, 2, 3, 4}, {0x03, 1, 2, 3, 4, 0x80, 0x80, 0x80}},
        {"a 300-byte run is cut at 128, 128 and 44", run300, {0x81, 0x11, 0x81, 0x11, 0xD5, 0x11, 0x80, 0x80}},
        {"two equal bytes always form a run", {5, 7, 7, 9}, {0x00, 5, 0xFF, 7, 0x00, 9, 0x80, 0x80}},
        {"a literal is cut at 128 bytes", literal130, literal130Out},
        {"a cut run restarts with no previous byte", Bytes(129, 0), {0x81, 0, 0x00, 0}},
        {"empty input gives nothing", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Encode(c.in), c.out) << c.what;
}

// The encoder scans words at a time; it must choose exactly the runs and
// literals of the plain byte-by-byte rule, kept here.
std::vector<std::uint8_t> EncodeByteByByte(const std::vector<std::uint8_t>& in) {
    std::vector<std::uint8_t> out;
    std::size_t p = 0;
    const std::size_t end = in.size();
    while (p < end) {
        const std::size_t limit = std::min(end, p + 128);
        if (p + 1 < end && in[p + 1] == in[p]) {
            // The pair is already known, so the scan starts at the third byte.
            std::size_t q = p + 2;
            while (q < limit && in[q] == in[p]) ++q;
            // Lengths 2 to 128 give headers 0xFF to 0x81, so 0x80 is never a header and is free
            // for padding. A run of 44 gives 257 - 44 = 213, or 0xD5.
            out.insert(out.end(), {static_cast<std::uint8_t>(257 - (q - p)), in[p]});
            p = q;
            continue;
        }
        // A literal stops before the next equal pair. The look-ahead is checked against the end of
        // the input, not the limit, so a pair straddling the 128-byte cut still becomes a run.
        std::size_t q = p + 1;
        while (q < limit && !(q + 1 < end && in[q + 1] == in[q])) ++q;
        out.push_back(static_cast<std::uint8_t>(q - p - 1));
        out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(p), in.begin() + static_cast<std::ptrdiff_t>(q));
        p = q;
    }
    while (out.size() % 4 != 0) out.push_back(kPackBitsPad);
    return out;
}

TEST(PackBits, ChoosesAsTheByteByByteRule) {
    // The fixed seed repeats the same inputs, so a reported trial number can be reproduced.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 2000; ++trial) {
        // Runs and noisy stretches of every length around the word size and
        // the 128-byte cut, from a few values so that pairs turn up anywhere.
        std::vector<std::uint8_t> in;
        const int pieces = static_cast<int>(rng() % 12);
        for (int k = 0; k < pieces; ++k) {
            const std::size_t length = rng() % 4 == 0 ? 120 + rng() % 20 : rng() % 20;
            const auto value = static_cast<std::uint8_t>(rng() % 4);
            const bool run = rng() % 3 == 0;
            for (std::size_t i = 0; i < length; ++i)
                in.push_back(run || rng() % 2 == 0 ? value : static_cast<std::uint8_t>(rng() % (k % 3 == 0 ? 256 : 3)));
        }
        ASSERT_EQ(Encode(in), EncodeByteByByte(in)) << "trial " << trial << ", " << in.size() << " bytes";
    }
}

TEST(PackBits, RoundTripsRandomBands) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<std::uint8_t> in(rng() % 3000);
        // Mostly runs with some noise, like label plane-bands.
        for (auto& b : in) b = (rng() % 8 == 0) ? static_cast<std::uint8_t>(rng()) : 0;
        const auto packed = Encode(in);
        ASSERT_EQ(packed.size() % 4, 0u);
        // The output has exactly the input's size, so the decoder must produce nothing for the
        // padding.
        std::vector<std::uint8_t> back(in.size());
        ASSERT_EQ(PackBitsDecode(packed, back), static_cast<std::ptrdiff_t>(in.size()));
        ASSERT_EQ(back, in);
    }
}

TEST(PackBits, BoundHoldsForTheWorstPatterns) {
    // "x y y" costs a one-byte literal and a two-byte run: 300 bytes become 400.
    std::vector<std::uint8_t> xyy;
    for (int i = 0; i < 100; ++i) xyy.insert(xyy.end(), {0x01, 0x02, 0x02});
    EXPECT_EQ(Encode(xyy).size(), 400u);
    EXPECT_LE(400u, PackBitsBound(300));
    std::mt19937 rng(11);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::uint8_t> in;
        const std::size_t groups = rng() % 400;
        for (std::size_t g = 0; g < groups; ++g) {
            const auto x = static_cast<std::uint8_t>(rng() % 3);
            // x is 0 to 2 and the pair 5 to 7, so neighbouring groups never merge into longer
            // runs.
            in.insert(in.end(), {x, static_cast<std::uint8_t>(x + 5), static_cast<std::uint8_t>(x + 5)});
            if (rng() % 50 == 0) in.insert(in.end(), 127 + rng() % 4, 0x33); // runs cut near 128
        }
        // Up to two differing bytes vary the ending.
        for (std::size_t tail = rng() % 3; tail > 0; --tail) in.push_back(static_cast<std::uint8_t>(0x40 + tail));
        ASSERT_LE(Encode(in).size(), PackBitsBound(in.size())) << in.size();
    }
}

TEST(PackBits, DecodeRefusesMalformedData) {
    std::vector<std::uint8_t> out(4);
    // 0x05 announces six literal bytes but two follow.
    const std::vector<std::uint8_t> literalPastEnd{0x05, 1, 2};
    const std::vector<std::uint8_t> runWithoutValue{0xFE};
    // 0xF0 asks for 257 - 240 = 17 copies, more than the four bytes of output.
    const std::vector<std::uint8_t> overflow{0xF0, 9};
    EXPECT_EQ(PackBitsDecode(literalPastEnd, out), -1);
    EXPECT_EQ(PackBitsDecode(runWithoutValue, out), -1);
    EXPECT_EQ(PackBitsDecode(overflow, out), -1);
}

} // namespace
} // namespace ktr::gd
