/*
 * Checks how a device mode is recognised as the driver's own and how a caller's record is copied
 * in without passing its end. Recognition needs the exact extra size, the full signature and all
 * 1384 bytes, while the copy also takes shorter records and leaves the rest zero.
 */
#include "ui/core/records.h"

#include <gtest/gtest.h>

#include <vector>

namespace ktr {
namespace {

// The smallest record that is recognised; each test spoils or shortens a fresh one, so a rejection
// has a single cause.
DevMode SignedRecord() {
    DevMode dm{};
    dm.dmSize = kPublicDevModeSize;
    dm.dmDriverExtra = kPrivateDevModeSize;
    std::memcpy(dm.signature, kDevModeSignature, sizeof dm.signature);
    return dm;
}

TEST(DevModeRecognition, AcceptsExtraAndFullSignature) { EXPECT_TRUE(IsDriverDevMode(SignedRecord())); }

TEST(DevModeRecognition, RejectsAnyDifference) {
    struct Case {
        const char* what;
        void (*spoil)(DevMode&);
    };
    const Case cases[] = {
        {"terminator of the signature", [](DevMode& dm) { dm.signature[5] = u'X'; }},
        {"first character", [](DevMode& dm) { dm.signature[0] = u'z'; }},
        {"driver extra", [](DevMode& dm) { dm.dmDriverExtra = 1163; }},
    };
    for (const auto& c : cases) {
        DevMode dm = SignedRecord();
        c.spoil(dm);
        EXPECT_FALSE(IsDriverDevMode(dm)) << c.what;
    }
}

TEST(DevModeRecognition, ARecordCutShortIsNotOne) {
    const DevMode dm = SignedRecord();
    const auto bytes = BytesOf(dm);
    // The last size is one byte short of the whole record, 220 + 1164 = 1384.
    for (std::size_t size : {0u, 231u, 232u, 300u, 1383u}) {
        EXPECT_FALSE(IsDriverDevMode(bytes.first(size))) << size;
    }
    EXPECT_TRUE(IsDriverDevMode(bytes.first(1384)));
}

TEST(DevModeCopy, TakesAtMostSizePlusExtraAndNeverMoreThan1384) {
    std::vector<std::uint8_t> source(2000, 0xAB);
    // Stores the low byte first: 1164 is 0x048C and becomes 8C 04.
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        source[at] = static_cast<std::uint8_t>(v & 0xFF);
        source[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    struct Case {
        std::uint16_t size, extra;
        std::size_t available, expected;
    };
    const Case cases[] = {
        {220, 1164, 2000, 1384}, // the record itself
        {220, 2000, 2000, 1384}, // claims more than a record: cut at 1384
        {220, 100, 2000, 320},   // shorter record: only what it declares
        {220, 1164, 500, 500},   // caller has fewer bytes than declared
        {220, 1164, 7, 0},       // too short to declare a size
    };
    for (const auto& c : cases) {
        // Bytes 68 and 70 are where dmSize and dmDriverExtra lie in the public record.
        put16(68, c.size);
        put16(70, c.extra);
        DevMode out{};
        // The smallest of three numbers wins: declared size plus extra, bytes available and 1384.
        // With 7 bytes the size field at 68 is out of reach, so nothing is copied.
        const auto n = CopyDevModeIn(std::span(source).first(c.available), out);
        EXPECT_EQ(n, c.expected);
        const auto bytes = BytesOf(out);
        // The first byte after the copy must still be zero; a full record has no such byte.
        if (c.expected < kDevModeSize) {
            EXPECT_EQ(bytes[c.expected], 0);
        }
        // An empty copy has no last byte, and the index would wrap around.
        if (c.expected > 0) {
            EXPECT_EQ(bytes[c.expected - 1], 0xAB);
        }
    }
    // Nothing to copy, not even a pointer.
    DevMode out{};
    EXPECT_EQ(CopyDevModeIn({}, out), 0u);
    EXPECT_EQ(DevModeCopySize({}), 0u);
}

} // namespace
} // namespace ktr
