/*
 * Checks the printer command builders by running them through a live model handle and comparing
 * the bytes they write. A helper calls a builder with a large buffer and trims the result to the
 * reported length; the bytes then go to small readers written separately from the builders, which
 * must land exactly on the end of the command. The page set-up tests start from a device mode
 * filled with a preset paper, and the parameter-block tests from raw 128-byte arrays. Refusals are
 * tested by calling the builders directly and expecting 0.
 */
#include <cstring>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "outside/di/tests/di_fixture.h"
#include "ui/core/records.h"

namespace ktr::difm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// How a reader of stored streams walks one record: the bytes it skips for
// the record that starts at `p` (for "f" and "F" the header, the data
// length is returned separately).
struct Record {
    std::size_t headerAndBody = 0;
    // Bytes of raster data that follow the command in a stream. The builders write the header
    // alone, so this part is not in their output.
    std::size_t rasterData = 0;
};
// Gives nothing for input that does not start with ESC and a letter. Past that, reads go through
// at(), so a truncated command throws and fails the test instead of reading beyond the end.
std::optional<Record> ReadRecord(const Bytes& s) {
    if (s.size() < 2 || s[0] != 27 || s[1] == 0) return std::nullopt;
    auto le16 = [&](std::size_t at) { return static_cast<std::size_t>(s.at(at) | (s.at(at + 1) << 8)); };
    switch (s[1]) {
    // The 32-bit length is joined from two little-endian halves. For 70000 the bytes are 70 11 01
    // 00 in hex: 0x1170 is 4464, plus 1 shifted by 16, which is 65536.
    case 'F': return Record{8, static_cast<std::size_t>(le16(2) | (le16(4) << 16))};
    case 'f': return Record{4, le16(2)};
    // This command has a block count where others have a byte length, so its size is known only
    // after walking the blocks. Two blocks with 4 and 2 data bytes end at 4 + 8 + 6 = 18.
    case 'm': {
        std::size_t at = 4;
        for (std::size_t n = le16(2); n > 0; --n) {
            const std::size_t length = (s.at(at + 2) << 8) | s.at(at + 3);
            at += 4 + length;
        }
        return Record{at, 0};
    }
    case 'K':
    case 's': return Record{8, 0};
    default: return Record{4 + le16(2), 0};
    }
}

class Escapes : public test::ModelTest {
protected:
    // Takes a callable that receives capacity, buffer and length pointer, so one helper serves
    // builders with different extra parameters. The 0xEE fill makes a byte that the builder
    // skipped stand out from a written zero.
    template <typename F>
    Bytes Run(F call) {
        Bytes out(kCommandBufferBytes, 0xEE);
        // Starts at a value larger than the buffer, so a builder that succeeds without setting the
        // length yields a vector of the wrong size.
        std::uint32_t length = 0xFFFF;
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_EQ(call(static_cast<std::uint32_t>(out.size()), out.data(), &length), 1);
        out.resize(length);
        return out;
    }
    // Fails below the command's own size and succeeds at exactly that size.
    template <typename F>
    void ExpectCapacityLimit(F call) {
        // The size comes from a run with ample room, so the check needs no table of expected
        // sizes. The second buffer has exactly that many bytes, and the final comparison shows
        // that a tight fit does not change the content.
        const Bytes full = Run(call);
        Bytes out(full.size());
        std::uint32_t length = 0;
        EXPECT_EQ(call(static_cast<std::uint32_t>(full.size() - 1), out.data(), &length), 0);
        EXPECT_EQ(call(static_cast<std::uint32_t>(full.size()), out.data(), &length), 1);
        EXPECT_EQ(length, full.size());
        EXPECT_EQ(out, full);
    }
};

// The expected bytes also pin the byte order. The length after the letter is little-endian, while
// parameters such as 258 (1, 2) and 300 (1, 44) are big-endian; the raster lengths of "f" and "F"
// are little-endian again.
TEST_F(Escapes, FixedCommandsAreByteExactAndFramed) {
    const std::uint8_t block5[5] = {3, 0, 0, 1, 1};
    const struct {
        const char* what;
        Bytes bytes;
        Bytes expected;
    } cases[] = {
        {"K", Run([&](auto c, auto o, auto l) { return DifmGetEsc_K(handle_, c, o, l); }), {27, 'K', 4, 0, 0, 1, 0, 0}},
        {"b",
         Run([&](auto c, auto o, auto l) { return DifmGetEsc_b(handle_, c, o, l, 1); }),
         {27, 'b', 4, 0, 1, 1, 0, 0}},
        {"n", Run([&](auto c, auto o, auto l) { return DifmGetEsc_n(handle_, c, o, l, 258); }), {27, 'n', 2, 0, 1, 2}},
        {"e", Run([&](auto c, auto o, auto l) { return DifmGetEsc_e(handle_, c, o, l, 300); }), {27, 'e', 2, 0, 1, 44}},
        {"E", Run([&](auto c, auto o, auto l) { return DifmGetEsc_E(handle_, c, o, l, 3); }), {27, 'E', 2, 0, 0, 3}},
        {"s page end",
         Run([&](auto c, auto o, auto l) { return DifmGetEsc_s(handle_, c, o, l, 0x1234, 1); }),
         {27, 's', 4, 0, 0x12, 0x34, 1, 0}},
        {"s job end",
         Run([&](auto c, auto o, auto l) { return DifmGetEsc_s(handle_, c, o, l, 7, 2); }),
         {27, 's', 4, 0, 0, 7, 2, 0}},
        {"c",
         Run([&](auto c, auto o, auto l) { return DifmGetEsc_c(handle_, c, o, l, 13); }),
         {27, 'c', 4, 0, 0, 0, 0, 13}},
        {"z",
         Run([&](auto c, auto o, auto l) { return DifmGetEsc_z(handle_, c, o, l, block5); }),
         {27, 'z', 5, 0, 3, 0, 0, 1, 1}},
        {"u four planes",
         Run([&](auto c, auto o, auto l) { return DifmGetEsc_u(handle_, c, o, l, 0x12345, 3); }),
         {27, 'u', 12, 0, 'C', 'M', 'Y', 'K', 0, 0, 0, 0, 0x00, 0x01, 0x23, 0x45}},
        {"f",
         Run([&](auto c, auto o, auto l) { return DifmGetEsc_f(handle_, c, o, l, 65535); }),
         {27, 'f', 0xFF, 0xFF}},
        {"F",
         Run([&](auto c, auto o, auto l) { return DifmGetEsc_F(handle_, c, o, l, 70000); }),
         {27, 'F', 0x70, 0x11, 0x01, 0x00, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.bytes, c.expected);
        const auto record = ReadRecord(c.bytes);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->headerAndBody, c.bytes.size()) << "a reader skips exactly the command";
    }
    // Picks "f" and "F" by their position in the list above, so a case inserted before them shifts
    // these two indices.
    EXPECT_EQ(ReadRecord(cases[10].bytes)->rasterData, 65535u);
    EXPECT_EQ(ReadRecord(cases[11].bytes)->rasterData, 70000u);
}

TEST_F(Escapes, BandFormatLettersByPlaneCode) {
    const struct {
        std::uint32_t code;
        const char* letters;
    } cases[] = {{1, "K"}, {2, "KN"}, {3, "CMYK"}, {4, "CMYKN"}, {5, "CMYKcm"}, {6, "CMYKcmN"}};
    for (const auto& c : cases) {
        const Bytes u = Run([&](auto cap, auto o, auto l) { return DifmGetEsc_u(handle_, cap, o, l, 64, c.code); });
        // 4 header bytes, 8 plane letters and a 4-byte number; the size stays the same however
        // many planes are named.
        ASSERT_EQ(u.size(), 16u);
        // One byte longer than the letter field, so the copy is still terminated if the eight
        // letters are all used.
        char letters[9] = {};
        std::memcpy(letters, u.data() + 4, 8);
        EXPECT_STREQ(letters, c.letters);
        for (std::size_t i = std::strlen(c.letters); i < 8; ++i) EXPECT_EQ(u[4 + i], 0) << "unused planes are zero";
    }
    std::uint8_t out[32];
    std::uint32_t length = 0;
    // Plane codes run from 1 to 6; these two calls sit just outside either end.
    EXPECT_EQ(DifmGetEsc_u(handle_, sizeof out, out, &length, 64, 0), 0);
    EXPECT_EQ(DifmGetEsc_u(handle_, sizeof out, out, &length, 64, 7), 0);
}

TEST_F(Escapes, InvalidParametersAndBuffersFail) {
    std::uint8_t out[64];
    std::uint32_t length = 0;
    // The first value that no longer fits: 65535 is accepted in the byte-exact test above.
    EXPECT_EQ(DifmGetEsc_f(handle_, sizeof out, out, &length, 65536), 0) << "f carries 16-bit lengths";
    EXPECT_EQ(DifmGetEsc_b(handle_, sizeof out, out, &length, 3), 0);
    EXPECT_EQ(DifmGetEsc_n(handle_, sizeof out, out, &length, 0), 0);
    EXPECT_EQ(DifmGetEsc_s(handle_, sizeof out, out, &length, 1, 0), 0);
    EXPECT_EQ(DifmGetEsc_s(handle_, sizeof out, out, &length, 1, 3), 0);
    EXPECT_EQ(DifmGetEsc_z(handle_, sizeof out, out, &length, nullptr), 0);
    EXPECT_EQ(DifmGetEsc_m(handle_, sizeof out, out, &length, nullptr), 0);
    EXPECT_EQ(DifmGetEsc_p(handle_, sizeof out, out, &length, nullptr, 1), 0);
    EXPECT_EQ(DifmGetEsc_K(handle_, sizeof out, nullptr, &length), 0);
    EXPECT_EQ(DifmGetEsc_K(handle_, sizeof out, out, nullptr), 0);
    // Relies on the number after the fixture's handle not being live itself.
    EXPECT_EQ(DifmGetEsc_K(handle_ + 1, sizeof out, out, &length), 0);
}

TEST_F(Escapes, EveryCommandRespectsTheCapacity) {
    const std::uint8_t block5[5] = {1, 0, 0, 1, 1};
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_K(handle_, c, o, l); });
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_b(handle_, c, o, l, 1); });
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_n(handle_, c, o, l, 1); });
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_u(handle_, c, o, l, 8, 5); });
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_e(handle_, c, o, l, 1); });
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_E(handle_, c, o, l, 1); });
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_f(handle_, c, o, l, 8); });
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_F(handle_, c, o, l, 8); });
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_s(handle_, c, o, l, 1, 1); });
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_c(handle_, c, o, l, 2); });
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_z(handle_, c, o, l, block5); });

    // A zeroed device mode is enough once the signature and the private size are set, since the
    // builder checks just these two. The zero resolution counts as 600 dpi.
    DevMode dm{};
    std::memcpy(dm.signature, kDevModeSignature, sizeof kDevModeSignature);
    dm.dmDriverExtra = kPrivateDevModeSize;
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_p(handle_, c, o, l, &dm, 1); });

    std::uint8_t setting[128] = {};
    // The smallest useful setting block: a count of 1 and one single-byte request at 120. It gives
    // 2 + 2 + 4 + 1 = 9 bytes, and the capacity check then runs at 8 and 9.
    setting[0] = 1;
    setting[120] = 1;
    ExpectCapacityLimit([&](auto c, auto o, auto l) { return DifmGetEsc_m(handle_, c, o, l, setting); });
}

// ---------------------------------------------------------------------------
// Page set-up

class PageSetup : public Escapes {
protected:
    // Builds a record the set-up command accepts. The command takes its lengths from the embedded
    // paper record and its resolution from dmYResolution, so a test that changes dmPaperSize or
    // dmPrintQuality alone would see no difference in the output.
    DevMode DeviceMode(std::uint32_t paper, std::int16_t dpi) {
        DevMode dm{};
        std::memcpy(dm.dmDeviceName, kModelName, sizeof kModelName);
        dm.dmSize = kPublicDevModeSize;
        dm.dmDriverExtra = kPrivateDevModeSize;
        std::memcpy(dm.signature, kDevModeSignature, sizeof kDevModeSignature);
        EXPECT_EQ(DifmGetPaperInfo(handle_, &dm.currentPaper, paper), 1);
        dm.dmPaperSize = static_cast<std::int16_t>(paper);
        dm.dmPrintQuality = dpi;
        dm.dmYResolution = dpi;
        dm.colourBlock.planeCount = 4;
        dm.colourBlock.mediaCode = 1;
        return dm;
    }
    // Offsets count from the start of the data, as in the command's layout table; the 4 added here
    // steps over the command header.
    static unsigned Be16(const Bytes& b, std::size_t dataOffset) {
        return (b.at(4 + dataOffset) << 8) | b.at(4 + dataOffset + 1);
    }
};

TEST_F(PageSetup, FieldsInDotsAtTheReadersOffsets) {
    // Paper 301: die-cut 100 x 50 mm, margins 1.5 mm, gap 3.0, liners 1.5.
    DevMode dm = DeviceMode(301, 600);
    dm.cutControl = 1;
    const Bytes p = Run([&](auto c, auto o, auto l) { return DifmGetEsc_p(handle_, c, o, l, &dm, 1); });
    // 4 header bytes and 36 data bytes. Later checks index the vector directly, so a wrong size
    // has to stop the test here.
    ASSERT_EQ(p.size(), 40u);
    EXPECT_EQ(p[0], 27);
    EXPECT_EQ(p[1], 'p');
    EXPECT_EQ(ReadRecord(p)->headerAndBody, p.size());
    EXPECT_EQ(p[4 + 0], 0) << "paper kind";
    EXPECT_EQ(p[4 + 1], 3) << "print set-up format";
    // Half the divisor is added before dividing by 254, which rounds to the nearest dot: (500 x
    // 600 + 127) / 254 gives 1181. The printed length uses 500 - 15 - 15 = 470, hence 1110.
    EXPECT_EQ(Be16(p, 2), 1181u) << "500 at 600 dpi";
    EXPECT_EQ(Be16(p, 4), 2362u) << "1000";
    EXPECT_EQ(Be16(p, 6), 35u) << "top 15";
    EXPECT_EQ(Be16(p, 8), 1110u) << "printed length 470";
    EXPECT_EQ(Be16(p, 10), 35u) << "left 15";
    EXPECT_EQ(Be16(p, 12), 2291u) << "printed width 970";
    // Four planes set the colour bit and the cutter setting adds 8, giving 9. The fine and turned
    // bits stay clear at 600 dpi without rotation.
    EXPECT_EQ(p[4 + 19], 0x1 | 0x8) << "colour, cutter";
    EXPECT_EQ(Be16(p, 20), 71u) << "gap 30";
    EXPECT_EQ(p[4 + 24], 1) << "liners at the sides";
    EXPECT_EQ(p[4 + 25], 0) << "has a gap";
    // Absolute positions here: bytes 32 and 33 are data offsets 28 and 29, after the 4-byte
    // header.
    EXPECT_EQ(p[32], 0) << "stored page number";
    EXPECT_EQ(p[33], 0);
    EXPECT_EQ(Be16(p, 30), 600u);
    EXPECT_EQ(p[4 + 32], 4) << "planes";
    EXPECT_EQ(p[4 + 33], 1) << "print job";
}

TEST_F(PageSetup, FineModeUtilityJobAndRefusals) {
    // A continuous paper has a gap of 0, which is what turns on the "no gap or mark" byte checked
    // below.
    DevMode dm = DeviceMode(309, 1200);
    const Bytes p = Run([&](auto c, auto o, auto l) { return DifmGetEsc_p(handle_, c, o, l, &dm, 2); });
    EXPECT_EQ(p[4 + 0], 2);
    EXPECT_EQ(p[4 + 1], 2) << "utility set-up format";
    EXPECT_EQ(Be16(p, 30), 1200u);
    // (1000 x 1200 + 127) / 254 gives 4724, one less than a naive round-up would suggest.
    EXPECT_EQ(Be16(p, 4), 4724u) << "100 mm at 1200 dpi";
    EXPECT_EQ(p[4 + 25], 1) << "continuous: no gap";
    EXPECT_EQ(p[4 + 19] & 0x2, 0x2) << "fine";

    dm.dmYResolution = 300; // anything but fine prints at 600
    const Bytes half = Run([&](auto c, auto o, auto l) { return DifmGetEsc_p(handle_, c, o, l, &dm, 1); });
    EXPECT_EQ(Be16(half, 30), 600u);

    std::uint8_t out[64];
    std::uint32_t length = 0;
    // The record is still valid at this point, so the refusal can come only from the kind. The
    // signature is spoiled afterwards, because from then on the builder refuses this device mode
    // whatever the other arguments are.
    EXPECT_EQ(DifmGetEsc_p(handle_, sizeof out, out, &length, &dm, 3), 0) << "kind 1 or 2 only";
    dm.signature[5] = u'X';
    EXPECT_EQ(DifmGetEsc_p(handle_, sizeof out, out, &length, &dm, 1), 0) << "not this driver's record";
}

// ---------------------------------------------------------------------------
// Parameter blocks

struct Block {
    unsigned id;
    Bytes data;
};
// Splits an "m" command into its blocks so that tests can compare identifiers and data separately.
// The count is little-endian but the block headers are big-endian. The closing check catches bytes
// left over after the last counted block.
std::vector<Block> Blocks(const Bytes& m) {
    std::vector<Block> blocks;
    std::size_t at = 4;
    for (unsigned n = m.at(2) | (m.at(3) << 8); n > 0; --n) {
        const unsigned id = (m.at(at) << 8) | m.at(at + 1);
        const std::size_t length = (m.at(at + 2) << 8) | m.at(at + 3);
        blocks.push_back({id, Bytes(m.begin() + at + 4, m.begin() + at + 4 + length)});
        at += 4 + length;
    }
    EXPECT_EQ(at, m.size());
    return blocks;
}

std::uint32_t Be32(const Bytes& b, std::size_t at) {
    // The top byte is widened before the shift: a byte of 0x80 or more, promoted to int and
    // shifted by 24, would not fit a signed 32-bit value.
    return (std::uint32_t{b.at(at)} << 24) | (b.at(at + 1) << 16) | (b.at(at + 2) << 8) | b.at(at + 3);
}

// Holds the addresses of the peak tables, not their values, so the vectors passed in must outlive
// the builder call.
struct PageEndBlock {
    std::uint8_t bytes[128] = {};
    PageEndBlock(std::uint16_t peakBlocks, std::uint8_t planes, const std::uint32_t* peaks,
                 const std::uint32_t* extra = nullptr) {
        bytes[0] = 1;
        // This mark selects the page-end path; with another value the same 128 bytes would be read
        // as setting groups.
        bytes[36] = 2;
        std::memcpy(bytes + 38, &peakBlocks, 2);
        std::memcpy(bytes + 40, &peaks, sizeof peaks);
        std::memcpy(bytes + 72, &extra, sizeof extra);
        // The flag follows the pointer, so a block made here is consistent; a test that wants a
        // mismatch has to change the bytes afterwards.
        const std::uint32_t flag = extra != nullptr ? 1 : 0;
        std::memcpy(bytes + 80, &flag, 4);
        bytes[84] = planes;
    }
};

TEST_F(Escapes, PageEndCarriesThePeakValuesOfEachPlane) {
    constexpr std::uint16_t kBlocks = 40;
    std::vector<std::uint32_t> peaks(6 * kBlocks);
    // Distinct values make a swapped plane or block visible. Plane 2, block 5 is index 85 and so
    // 85007, which also needs more than 16 bits and exercises the upper bytes.
    for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<std::uint32_t>(i * 1000 + 7);

    PageEndBlock four(kBlocks, 4, peaks.data());
    const Bytes m = Run([&](auto c, auto o, auto l) { return DifmGetEsc_m(handle_, c, o, l, four.bytes); });
    EXPECT_EQ(ReadRecord(m)->headerAndBody, m.size());
    const auto blocks = Blocks(m);
    // One header block and one block per plane. The header data hold the plane count 4, no extra
    // plane, and 40 as a big-endian 16-bit value.
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].id, 0x0001u);
    EXPECT_EQ(blocks[0].data, (Bytes{4, 0, 0, 40}));
    for (unsigned plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(blocks[1 + plane].id, 0x0100u | plane);
        ASSERT_EQ(blocks[1 + plane].data.size(), 4u * kBlocks);
        for (unsigned b = 0; b < kBlocks; ++b)
            EXPECT_EQ(Be32(blocks[1 + plane].data, 4 * b), peaks[plane * kBlocks + b]);
    }

    // A one-plane job counts into the black slot.
    PageEndBlock one(kBlocks, 1, peaks.data());
    const auto single = Blocks(Run([&](auto c, auto o, auto l) { return DifmGetEsc_m(handle_, c, o, l, one.bytes); }));
    ASSERT_EQ(single.size(), 2u);
    EXPECT_EQ(single[1].id, 0x0103u);
    // The values must come from the fourth row of the table, index 3 x 40 = 120 and so 120007,
    // although the block reports a single plane.
    EXPECT_EQ(Be32(single[1].data, 0), peaks[3 * kBlocks]);

    // The stored-form extra plane follows the others.
    std::vector<std::uint32_t> extra(kBlocks, 99);
    PageEndBlock withExtra(kBlocks, 6, peaks.data(), extra.data());
    const auto all =
        Blocks(Run([&](auto c, auto o, auto l) { return DifmGetEsc_m(handle_, c, o, l, withExtra.bytes); }));
    // The header block, six planes and the extra one. The extra plane's identifier continues the
    // slot numbering at 6, and its last value, at byte 156, shows that the full row was sent.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0].data[1], 1);
    EXPECT_EQ(all[7].id, 0x0106u);
    EXPECT_EQ(Be32(all[7].data, 4 * 39), 99u);
}

// Each block differs from an acceptable one in a single point, so a refusal can be traced to one
// check.
TEST_F(Escapes, PageEndRefusesBrokenBlocksAndOversizedTables) {
    std::vector<std::uint32_t> peaks(6 * 2000);
    std::uint8_t out[kCommandBufferBytes];
    std::uint32_t length = 0;
    PageEndBlock noPointer(40, 4, nullptr);
    EXPECT_EQ(DifmGetEsc_m(handle_, sizeof out, out, &length, noPointer.bytes), 0);
    PageEndBlock noBlocks(0, 4, peaks.data());
    EXPECT_EQ(DifmGetEsc_m(handle_, sizeof out, out, &length, noBlocks.bytes), 0);
    PageEndBlock tooManyPlanes(40, 7, peaks.data());
    EXPECT_EQ(DifmGetEsc_m(handle_, sizeof out, out, &length, tooManyPlanes.bytes), 0);
    PageEndBlock extraWithoutPointer(40, 4, peaks.data());
    extraWithoutPointer.bytes[80] = 1;
    EXPECT_EQ(DifmGetEsc_m(handle_, sizeof out, out, &length, extraWithoutPointer.bytes), 0);
    // 2000 values per plane pass the 16-bit block length limit of 16383, so this refusal comes
    // from the buffer capacity. The table has room for six planes of 2000, enough for the values
    // the builder reads.
    PageEndBlock huge(2000, 4, peaks.data()); // 32 KB of values: does not fit the 4096-byte buffer
    EXPECT_EQ(DifmGetEsc_m(handle_, sizeof out, out, &length, huge.bytes), 0);
}

// A group is sent when its switch bytes are not zero, and its identifier is 0x1000 plus the switch
// offset: 4 gives 0x1004 and 56 (0x38) gives 0x1038. Blocks follow the order of the builder's
// group table.
TEST_F(Escapes, SettingBlocksBecomeOneBlockPerGroup) {
    auto put32 = [](std::uint8_t* b, std::size_t at, std::uint32_t v) { std::memcpy(b + at, &v, 4); };
    // Sleep timer job: count 2; +4 = 1; +8 = the timer; +56 = 1.
    std::uint8_t sleep[128] = {};
    sleep[0] = 2;
    put32(sleep, 4, 1);
    put32(sleep, 8, 0xF0000004);
    put32(sleep, 56, 1);
    const Bytes m = Run([&](auto c, auto o, auto l) { return DifmGetEsc_m(handle_, c, o, l, sleep); });
    EXPECT_EQ(ReadRecord(m)->headerAndBody, m.size());
    auto blocks = Blocks(m);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].id, 0x1004u);
    EXPECT_EQ(blocks[0].data, (Bytes{0xF0, 0x00, 0x00, 0x04}));
    EXPECT_EQ(blocks[1].id, 0x1038u);
    // The job parameter bytes at 64 and 65 were left at zero. They are sent all the same, because
    // the switch at 56 decides, not the data.
    EXPECT_EQ(blocks[1].data, (Bytes{0, 0}));

    // Head registration: the paper type and the positions in block order,
    // the unsent bytes stay zero.
    std::uint8_t reg[128] = {};
    reg[0] = 2;
    put32(reg, 12, 1);
    const std::uint8_t values[13] = {5, 1, 2, 3, 4, 0, 0, 0, 0, 9, 6, 7, 8};
    std::memcpy(reg + 16, values, sizeof values);
    put32(reg, 56, 1);
    blocks = Blocks(Run([&](auto c, auto o, auto l) { return DifmGetEsc_m(handle_, c, o, l, reg); }));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].id, 0x100Cu);
    // The 13 bytes are separate one-byte fields, so they keep their order; no byte swap applies as
    // it does for wider values.
    EXPECT_EQ(blocks[0].data, Bytes(values, values + 13));

    // Special settings send their three bytes even when zero.
    std::uint8_t special[128] = {};
    special[0] = 2;
    put32(special, 48, 1);
    // Sets one of the three bytes. The other two, at 121 and 127, have no switch of their own and
    // travel just with this group.
    special[52] = 0x90;
    put32(special, 56, 1);
    blocks = Blocks(Run([&](auto c, auto o, auto l) { return DifmGetEsc_m(handle_, c, o, l, special); }));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].id, 0x1030u);
    EXPECT_EQ(blocks[0].data, (Bytes{0x90, 0, 0}));

    // A factory adjustment code and a single-byte request.
    std::uint8_t code[128] = {};
    code[0] = 1;
    code[94] = 0x01;
    code[95] = 0x72;
    blocks = Blocks(Run([&](auto c, auto o, auto l) { return DifmGetEsc_m(handle_, c, o, l, code); }));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].id, 0x105Eu);
    // The code is its own switch: the two bytes at 94 are both tested and sent. They are read
    // little-endian as 0x7201 and written big-endian, which swaps them.
    EXPECT_EQ(blocks[0].data, (Bytes{0x72, 0x01}));

    std::uint8_t out[256];
    std::uint32_t length = 0;
    std::uint8_t empty[128] = {};
    // The declared count is valid, so the refusal comes from finding no group to send.
    empty[0] = 1;
    EXPECT_EQ(DifmGetEsc_m(handle_, sizeof out, out, &length, empty), 0) << "nothing to send";
    // This block was accepted earlier with a count of 2, so the count alone causes the next two
    // refusals. The builder checks that it lies between 1 and 3 but does not compare it with the
    // number of blocks it sends.
    sleep[0] = 0;
    EXPECT_EQ(DifmGetEsc_m(handle_, sizeof out, out, &length, sleep), 0) << "count 0";
    sleep[0] = 4;
    EXPECT_EQ(DifmGetEsc_m(handle_, sizeof out, out, &length, sleep), 0) << "count above 3";
}

} // namespace
} // namespace ktr::difm
