#include <gtest/gtest.h>

#include <cstring>

#include "gd/command_context.h"
#include "gd/packbits.h"
#include "gd/page_geometry.h"
#include "gd/record_kind.h"
#include "gd/tests/print_job_fixture.h"
#include "gd/zrt45gd.h"
#include "ui/core/printer_settings.h"

namespace ktr::gd::test {
namespace {

class CommandTransformTest : public ::testing::Test {
protected:
    // The renderer hands 1-bit bands of `planes` planes and the page has no
    // top or bottom margin, so that band lines are page lines.
    void OneBitBandsWithoutMargins(std::int32_t planes) {
        job.devMode().monoBands = 1;
        job.devMode().colourBlock.planeCount = planes;
        job.devMode().currentPaper.topMargin = 0;
        job.devMode().currentPaper.bottomMargin = 0;
    }

    PrintJobFixture job;
};

TEST_F(CommandTransformTest, OpenRefusesMissingOrForeignRecords) {
    // As large as a real record, so that looking for a mark anywhere inside it stays within the
    // buffer.
    std::vector<std::uint8_t> foreign(sizeof(DeviceRecord), 0x41);
    EXPECT_EQ(OpenCommandTransform(nullptr, job.printer()), nullptr);
    EXPECT_EQ(OpenCommandTransform(&job.record(), nullptr), nullptr);
    EXPECT_EQ(OpenCommandTransform(foreign.data(), job.printer()), nullptr);
}

// Both marks can be present at once, so the order of the checks decides: the signature at offset
// 220 is tried before the tag at the start. The signature's terminator is part of the comparison,
// and with both marks broken the record is unknown.
TEST_F(CommandTransformTest, DeviceModeSignatureWinsOverTheDeviceRecordTag) {
    std::vector<std::uint8_t> record(sizeof(DeviceRecord));
    std::memcpy(record.data(), kDeviceRecordTag, sizeof kDeviceRecordTag);
    EXPECT_EQ(ClassifyRecord(record.data()), RecordKind::DeviceRecord);
    // The same record carrying the signature at offset 220 is a device mode.
    std::memcpy(record.data() + 220, kDevModeSignature, sizeof kDevModeSignature);
    EXPECT_EQ(ClassifyRecord(record.data()), RecordKind::DevMode);
    record[220 + 10] = 'X'; // the terminator differs
    EXPECT_EQ(ClassifyRecord(record.data()), RecordKind::DeviceRecord);
    record[0] = 'a';
    EXPECT_EQ(ClassifyRecord(record.data()), RecordKind::Unknown);
}

// A context opened on a bare device mode answers the start and end channels with 1 and refuses
// bands, while one opened on a device record has the record to work with. Unassigned channels
// return 0 in both modes.
TEST_F(CommandTransformTest, ChannelTableOfEachMode) {
    void* onDevMode = OpenCommandTransform(&job.devMode(), job.printer());
    ASSERT_NE(onDevMode, nullptr);
    // Nothing is written in device-mode mode: no spool document is open,
    // so any write would fail the channel.
    EXPECT_EQ(ExecCommandTransform(onDevMode, kChannelStartDocument, 0, 0), 1);
    EXPECT_EQ(ExecCommandTransform(onDevMode, kChannelStartPage, 0, 0), 1);
    EXPECT_EQ(ExecCommandTransform(onDevMode, kChannelBand, 0, 0), 0);
    EXPECT_EQ(ExecCommandTransform(onDevMode, kChannelEndDocument, 0, 0), 1);
    for (std::uint32_t channel : {0u, 5u, 6u, 7u, 8u, 9u, 61u, 1000u}) {
        EXPECT_EQ(ExecCommandTransform(onDevMode, channel, 0, 0), 0) << channel;
    }
    EXPECT_EQ(CloseCommandTransform(onDevMode), 1);

    void* onRecord = OpenCommandTransform(&job.record(), job.printer());
    ASSERT_NE(onRecord, nullptr);
    auto* c = static_cast<CommandContext*>(onRecord);
    // The context points at the caller's record and at the device mode inside it, not at copies,
    // so the record must outlive the context.
    EXPECT_EQ(c->device, &job.record());
    EXPECT_EQ(c->devMode, &job.record().devMode);
    for (std::uint32_t channel : {0u, 5u, 9u}) EXPECT_EQ(ExecCommandTransform(onRecord, channel, 0, 0), 0);
    EXPECT_EQ(CloseCommandTransform(onRecord), 1);
}

TEST_F(CommandTransformTest, StartUpValuesFromPrinterData) {
    const PrinterSettings settings(job.printer());
    struct Case {
        std::int16_t resolution;
        std::uint32_t blocks;
        std::uint32_t width;
    };
    // A count past what the head's columns can be split into is the
    // default's: 0x10000000 blocks once made a job allocate gigabytes.
    for (const auto& k :
         {Case{600, 40, 64}, Case{1200, 40, 128}, Case{1200, 20, 256}, Case{600, 2562, 1}, Case{1200, 2562, 2},
          Case{600, 2563, 64}, Case{1200, 0x10000000, 128}, Case{600, 0xFFFFFFFF, 64}}) {
        ASSERT_TRUE(settings.WriteDword(pd::APGD_DWPEAKDOTCNTBLOCKNUM, k.blocks));
        job.devMode().dmYResolution = k.resolution;
        void* context = OpenCommandTransform(&job.record(), job.printer());
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(static_cast<CommandContext*>(context)->peakBlockWidth, k.width) << k.resolution << " " << k.blocks;
        EXPECT_EQ(static_cast<CommandContext*>(context)->geometry.headColumns, kHeadColumns);
        CloseCommandTransform(context);
    }
    // Unreadable values fall back: raster skip on, block skip off, 40 blocks.
    for (auto name : {pd::APGD_BRASTERSKIPFLAG, pd::APGD_BBLOCKSKIPFLAG, pd::APGD_DWPEAKDOTCNTBLOCKNUM}) {
        ASSERT_TRUE(settings.Delete(name));
    }
    void* context = OpenCommandTransform(&job.record(), job.printer());
    ASSERT_NE(context, nullptr);
    const auto* c = static_cast<CommandContext*>(context);
    EXPECT_EQ(c->rasterSkip, 1u);
    EXPECT_EQ(c->blockSkip, 0u);
    EXPECT_EQ(c->peakBlocks, 40u);
    CloseCommandTransform(context);
}

TEST_F(CommandTransformTest, BlankBandsAccumulateAndFlushBeforeInk) {
    OneBitBandsWithoutMargins(1);
    BandSpec spec{.pixels = 64, .pageLines = 30, .bandLines = 8};
    spec.fill = [](std::uint32_t band, std::uint32_t, std::uint8_t* bits) {
        if (band == 3) bits[0] = 0x7F; // one dot at pixel 0 of the band's first line
    };
    const auto records = SplitStream(job.Run(spec));
    // Bands 1 and 2 blank (16 lines pending), band 3 prints, band 4 (6
    // lines, blank) is the last: skip written, then the page end.
    EXPECT_EQ(Letters(records), "Kbpnuefuemss");
    EXPECT_EQ(records[5].data, (std::vector<std::uint8_t>{0, 16}));
    EXPECT_EQ(records[8].data, (std::vector<std::uint8_t>{0, 6}));
}

// No fill is given, so the page is blank, yet with both skips off each of the 4 planes is sent for
// each of the 2 bands: 8 rasters and no E record.
TEST_F(CommandTransformTest, BlockSkipOffSendsEveryPlaneBand) {
    const PrinterSettings settings(job.printer());
    ASSERT_TRUE(settings.WriteDword(pd::APGD_BBLOCKSKIPFLAG, 0));
    ASSERT_TRUE(settings.WriteDword(pd::APGD_BRASTERSKIPFLAG, 0));
    job.devMode().monoBands = 1;
    job.devMode().colourBlock.planeCount = 4;
    const BandSpec spec{.pixels = 64, .pageLines = 16, .bandLines = 8};
    const auto records = SplitStream(job.Run(spec));
    int rasters = 0;
    for (const auto& r : records) {
        rasters += r.letter == 'f';
        EXPECT_NE(r.letter, 'E');
    }
    EXPECT_EQ(rasters, 4 * 2);
}

TEST_F(CommandTransformTest, BlankPlaneBandsAreCountedAndAnnounced) {
    const PrinterSettings settings(job.printer());
    ASSERT_TRUE(settings.WriteDword(pd::APGD_BBLOCKSKIPFLAG, 1));
    OneBitBandsWithoutMargins(4);
    BandSpec spec{.pixels = 64, .pageLines = 8, .bandLines = 8};
    // Only the magenta plane (plane 1) has a dot: planes are 8 rows of 8 bytes.
    spec.fill = [](std::uint32_t, std::uint32_t, std::uint8_t* bits) { bits[1 * 8 * 8] = 0x7F; };
    const auto records = SplitStream(job.Run(spec));
    // Cyan skipped and announced before magenta; yellow and black skipped
    // and flushed by the last plane of the last band.
    EXPECT_EQ(Letters(records), "KbpnuEfEmss");
    EXPECT_EQ(records[5].data, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(records[7].data, (std::vector<std::uint8_t>{0, 2}));
}

TEST_F(CommandTransformTest, MonoBandIsInvertedAndPacked) {
    OneBitBandsWithoutMargins(1);
    BandSpec spec{.pixels = 70, .pageLines = 3, .bandLines = 3};
    spec.fill = [](std::uint32_t, std::uint32_t, std::uint8_t* bits) {
        // Row 1 (4-byte rows rounded from 70 pixels to 12 bytes): pixels 0-7 black.
        bits[12] = 0x00;
    };
    const auto records = SplitStream(job.Run(spec));
    ASSERT_EQ(Letters(records), "Kbpnufmss");
    // Band format: B = 128 / 8 = 16 bytes per line, 3 lines.
    const auto& u = records[4].data;
    ASSERT_GE(u.size(), 12u);
    EXPECT_EQ((u[8] << 24 | u[9] << 16 | u[10] << 8 | u[11]), 48);
    std::vector<std::uint8_t> plane(48);
    ASSERT_EQ(PackBitsDecode(records[5].data, plane), 48);
    std::vector<std::uint8_t> expected(48, 0);
    expected[16] = 0xFF;
    EXPECT_EQ(plane, expected);
}

// Sends one page in four forms, as 32-bit pixels or 1-bit planes and upright or rotated, and
// expects the same stream byte for byte.
TEST_F(CommandTransformTest, RotatedBandsMatchTheLineLayout) {
    job.devMode().colourBlock.planeCount = 4;
    job.devMode().currentPaper.topMargin = 0;
    job.devMode().currentPaper.bottomMargin = 0;
    // A 37 x 21 page in bands of 8 lines, a diagonal of cyan and a block of black.
    auto ink = [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        if (x == y) return 0x00FFFF00u;           // R=0: cyan
        if (x > 30 && y > 15) return 0x00000000u; // black
        return 0xFFFFFFFFu;
    };
    auto run = [&](bool rotated, bool mono) {
        job.devMode().monoBands = mono ? 1 : 0;
        BandSpec spec{.pixels = 37, .pageLines = 21, .bandLines = 8, .rotated = rotated};
        spec.fill = [&, rotated, mono](std::uint32_t band, std::uint32_t lines, std::uint8_t* bits) {
            // A rotated band keeps rows of 8 pixels even at the page end, where 21 lines leave a
            // band of 5. Its 1-bit rows take 4 bytes, against 8 for the upright 37 pixels.
            const std::uint32_t rowPixels = rotated ? 8 : 37;
            const std::uint32_t rowBytes = (rowPixels + 31) / 32 * 4;
            const std::uint32_t rows = rotated ? 37 : 8;
            for (std::uint32_t j = 0; j < lines; ++j) {
                const std::uint32_t y = (band - 1) * 8 + j;
                for (std::uint32_t x = 0; x < 37; ++x) {
                    const std::uint32_t pixel = ink(x, y);
                    // Rotated: row = page column x, column = lines - 1 - j.
                    const std::uint32_t row = rotated ? x : j;
                    // The band's first line goes to the last used column: column 7 in a full band,
                    // column 4 in the last one of 5 lines.
                    const std::uint32_t col = rotated ? lines - 1 - j : x;
                    if (!mono) {
                        std::memcpy(bits + 4 * (std::size_t{row} * rowPixels + col), &pixel, 4);
                        continue;
                    }
                    // Splits the pixel into planes by hand, as no colour engine does it for 1-bit
                    // bands: cyan goes to plane 0 and black to plane 3.
                    const bool c = pixel == 0x00FFFF00u, k = pixel == 0;
                    for (std::uint32_t p = 0; p < 4; ++p) {
                        if ((p == 0 && c) || (p == 3 && k)) {
                            // Planes are spaced by the full row count even when the band is short.
                            // Bits are only cleared here, so the buffer has to start out white.
                            bits[p * rowBytes * rows + row * rowBytes + col / 8] &=
                                static_cast<std::uint8_t>(~(0x80u >> (col % 8)));
                        }
                    }
                }
            }
        };
        return job.Run(spec);
    };
    const auto lines = run(false, false);
    // Without this check, four failed runs with empty output would compare as equal.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(run(true, false), lines);
    EXPECT_EQ(run(false, true), lines);
    EXPECT_EQ(run(true, true), lines);
}

} // namespace
} // namespace ktr::gd::test
