/*
 * Checks what the start of a document puts into the engine parameters of the command context: ink
 * duties, device flags, head shading offsets, colour substitutions and media codes. The tests
 * store printer data or change the job's record and device mode and then call Start, so such
 * changes must come first. Start opens the spool document and the context, and the test reads
 * engineParams while the context is still open. The line index test differs: it lets the fixture
 * print two whole pages and samples the context after each band.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gd/command_context.h"
#include "gd/tests/print_job_fixture.h"
#include "gd/zrt45gd.h"
#include "ui/core/printer_settings.h"

namespace ktr::gd::test {
namespace {

class ColourPathTest : public ::testing::Test {
protected:
    // The extent88 of 100 comes back as the engine's lineWidth, and the stride of 400 is 100 times
    // 4 bytes.
    void SetUp() override {
        job.record().bandLayout = kLayoutLines;
        job.record().extent88 = 100;
        job.record().extent92 = 8;
        job.record().sourceStride = 400;
    }

    // Opens a context and runs the start of document; the context stays
    // open for inspection until TearDown.
    CommandContext* Start(bool expectSuccess = true) {
        // These checks are EXPECT, since gtest's ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_NE(port::StartDocument(job.printer(), u"colour", u"RAW"), 0u);
        context_ = OpenCommandTransform(&job.record(), job.printer());
        EXPECT_NE(context_, nullptr);
        // After a failed start the context still has to be closed, so it is kept and returned in
        // both cases.
        EXPECT_EQ(ExecCommandTransform(context_, kChannelStartDocument, 0, 0), expectSuccess ? 1 : 0);
        return static_cast<CommandContext*>(context_);
    }

    // Closing must return 1 even when the start has failed; the result of the end channel is not
    // checked.
    void TearDown() override {
        if (context_ != nullptr) {
            ExecCommandTransform(context_, kChannelEndDocument, 0, 0);
            EXPECT_EQ(CloseCommandTransform(context_), 1);
        }
        port::EndDocument(job.printer());
    }

    PrinterSettings settings() { return PrinterSettings(job.printer()); }

    PrintJobFixture job;
    // Null means there is no context to close. TearDown does not reset it, so a test that calls
    // TearDown itself must do so.
    void* context_ = nullptr;
};

// Gives gtest a value it can compare and print as a whole; the array reference makes any other
// length a compile error.
std::vector<std::uint8_t> Duties(const std::uint8_t (&d)[4]) { return {d[0], d[1], d[2], d[3]}; }

// A value of four bytes fills the single-ink duties and leaves the mixed ones at 0; of eight
// bytes, the last four are the mixed duties.
TEST_F(ColourPathTest, DutyValuesOfFourAndEightBytes) {
    const std::uint8_t four[] = {10, 20, 30, 40};
    ASSERT_TRUE(settings().WriteBinary(pd::APGD_MCC4DUTYPARAM, four));
    auto* c = Start();
    EXPECT_EQ(Duties(c->engineParams.singleInkDuty), (std::vector<std::uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(Duties(c->engineParams.mixedInkDuty), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    TearDown();
    // Without this, the TearDown that gtest runs after a failed assertion below would close the
    // same context twice.
    context_ = nullptr;

    const std::uint8_t eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(settings().WriteBinary(pd::APGD_MCC4DUTYPARAM, eight));
    c = Start();
    EXPECT_EQ(Duties(c->engineParams.singleInkDuty), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(Duties(c->engineParams.mixedInkDuty), (std::vector<std::uint8_t>{5, 6, 7, 8}));
}

// The record is picked by the device mode's media number, here the second in the table.
// Percentages are scaled to 255 and cut down: 50 gives 127 (from 127.5) and 40 gives 102. The
// first four are single-ink, the last four mixed.
TEST_F(ColourPathTest, MediaDutiesOfMedia263) {
    MediaRecord media[2]{};
    media[0].mediaNumber = 1;
    media[1].mediaNumber = 263;
    const std::uint32_t percent[8] = {100, 100, 100, 100, 50, 40, 0, 100};
    std::memcpy(media[1].inkDuty, percent, sizeof percent);
    ASSERT_TRUE(settings().WriteMediaTable(media));
    ASSERT_TRUE(settings().WriteDword(pd::APGD_DWMCC4DEVFLAG, 0));
    job.devMode().mediaNumber = 263;
    auto* c = Start();
    EXPECT_EQ(Duties(c->engineParams.singleInkDuty), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Duties(c->engineParams.mixedInkDuty), (std::vector<std::uint8_t>{127, 102, 0, 255}));
    EXPECT_EQ(c->engineParams.deviceFlags, 0xC00u);
}

// With stored flags of 0x10 the media's 100 percent is ignored: the duty stays 0 instead of 255,
// and the flags arrive unchanged instead of as 0xC00.
TEST_F(ColourPathTest, MediaDutiesOnlyWithoutDeviceFlags) {
    MediaRecord media{};
    media.mediaNumber = 263;
    media.inkDuty[0] = 100;
    ASSERT_TRUE(settings().WriteMediaTable({&media, 1}));
    ASSERT_TRUE(settings().WriteDword(pd::APGD_DWMCC4DEVFLAG, 0x10));
    job.devMode().mediaNumber = 263;
    auto* c = Start();
    EXPECT_EQ(c->engineParams.singleInkDuty[0], 0);
    EXPECT_EQ(c->engineParams.deviceFlags, 0x10u);
}

// The registration bytes are signed and 30 is added to each: 0xFF is -1 and gives 29, 0x80 is -128
// and gives -98. A left margin of 13 adds nothing for this paper kind.
TEST_F(ColourPathTest, HeadShadingOffsetsForKind8WithMinimumMargin) {
    const std::uint8_t registration[12] = {1, 0xFF, 5, 0x80};
    ASSERT_TRUE(settings().WriteBinary(pd::APUI_REGPOSITION, registration));
    job.devMode().colourBlock.substitutionOn = 0x4;
    job.record().paper.paperKind = 8;
    job.record().paper.leftMargin = 13;
    auto* c = Start();
    EXPECT_EQ(c->engineParams.headShadingOffset[0], 31);
    EXPECT_EQ(c->engineParams.headShadingOffset[1], 29);
    EXPECT_EQ(c->engineParams.headShadingOffset[2], 35);
    EXPECT_EQ(c->engineParams.headShadingOffset[3], -128 + 30);
    EXPECT_NE(c->engineParams.headShadingData, nullptr);
}

// Margins are in tenths of a millimetre, so 127 less the minimum of 27 leaves 100. The rounding up
// matters: with 393 in place of 394 the result would be 235, not 236.
TEST_F(ColourPathTest, HeadShadingOffsetsAddTheMarginBeyondTheMinimum) {
    const std::uint8_t registration[12] = {};
    ASSERT_TRUE(settings().WriteBinary(pd::APUI_REGPOSITION, registration));
    job.devMode().colourBlock.substitutionOn = 0x4;
    job.devMode().dmPrintQuality = 600;
    job.record().paper.paperKind = 1;
    job.record().paper.leftMargin = 127; // 10 mm beyond the 2.7 mm minimum
    auto* c = Start();
    // d = 600 * ceil(100 * 1000 / 254) / 1000 = 600 * 394 / 1000 = 236
    EXPECT_EQ(c->engineParams.headShadingOffset[0], 236 + 30);
}

// The start must succeed with both extents at 0 and pass the width on as 0.
TEST_F(ColourPathTest, EngineStartsBeforeTheBandGeometryIsKnown) {
    job.record().extent88 = 0;
    job.record().extent92 = 0;
    auto* c = Start();
    EXPECT_EQ(c->engineParams.lineWidth, 0u);
}

// The start channel must return 0 and leave no engine library in the record. TearDown then closes
// the context of the failed start.
TEST_F(ColourPathTest, MissingRegistrationFailsAndUnloads) {
    ASSERT_TRUE(settings().Delete(pd::APUI_REGPOSITION));
    Start(false);
    EXPECT_EQ(job.record().engineLibrary, nullptr);
}

// The 16 bytes make two entries of 8 bytes; the source colour checked in the second one comes from
// the run of 9s after its leading 0x11.
TEST_F(ColourPathTest, ReceiptColoursAreHandedToTheEngine) {
    const std::uint8_t entries[16] = {0x11, 1, 2, 3, 4, 5, 6, 1, 0x11, 9, 9, 9, 0, 0, 0, 2};
    ASSERT_TRUE(settings().WriteBinary(pd::APGD_RECEIPTCOL, entries));
    auto* c = Start();
    EXPECT_EQ(c->engineParams.substitutionCount, 2u);
    ASSERT_NE(c->engineParams.substitutionTable, nullptr);
    EXPECT_EQ(c->engineParams.substitutionTable[1].source[0], 9);
}

// Compares the engine's copy of the colour block with the job's own. A temporary media code
// reaches the engine alone, a permanent one is also written back to the device mode; the matching
// mode is put back in each case.
TEST_F(ColourPathTest, MediaCodeAndMatchingSubstitutions) {
    struct Case {
        std::int32_t media, target, matching, vivid;
        std::int16_t resolution;
        std::int32_t engineMedia, keptMedia, engineMatching, substitution;
    };
    const Case cases[] = {
        {1001, 0, 6, 0, 600, 1, 1001, 6, 1},              // temporary
        {5, 0, 6, 0, 600, 1, 5, 6, 1},                    // temporary
        {257, 0, 6, 0, 1200, 0x1020001, 0x1020001, 6, 1}, // permanent, fine mode
        {261, 0, 6, 0, 600, 0x1010005, 0x1010005, 6, 1},  // permanent, half resolution
        {2, 5, 0, 0, 600, 2, 2, 2, 1},                    // target 4 with bit 0
        {2, 9, 0, 0, 600, 2, 2, 1, 1},                    // target 8 with bit 0
        {2, 8, 0, 0, 600, 2, 2, 0, 1},                    // no bit 0: unchanged
        {2, 0, 6, 1, 600, 2, 2, 6, 0},                    // vivid clears substitution
    };
    for (const auto& k : cases) {
        // A reference into the job's device mode, so the checks after Start see what was written
        // back. The fields are set again for each case because a permanent media code would
        // otherwise carry over.
        ColourBlock& block = job.devMode().colourBlock;
        block.mediaCode = k.media;
        block.targetFlags = k.target;
        block.matchingMode = k.matching;
        block.vivid = k.vivid;
        block.substitutionOn = 1;
        job.devMode().dmYResolution = k.resolution;
        auto* c = Start();
        EXPECT_EQ(c->engineParams.colour.mediaCode, k.engineMedia) << k.media;
        EXPECT_EQ(block.mediaCode, k.keptMedia) << k.media;
        EXPECT_EQ(c->engineParams.colour.matchingMode, k.engineMatching) << k.target;
        EXPECT_EQ(block.matchingMode, k.matching) << "restored after the copy";
        // Vivid clears bit 0 in the engine's copy, while the job's own value stays 1.
        EXPECT_EQ(c->engineParams.colour.substitutionOn & 1, k.substitution) << k.vivid;
        EXPECT_EQ(block.substitutionOn, 1);
        EXPECT_EQ(c->engineParams.lineWidth, 100u);
        EXPECT_EQ(c->engineParams.inputFormat, 1u);
        TearDown();
        context_ = nullptr;
    }
}

// A skipped white band must move the index as a printed one does. With 20 lines in bands of 8 the
// last band has 4, which gives 8, 16 and 20.
TEST_F(ColourPathTest, LineIndexCountsConvertedAndSkippedLines) {
    job.devMode().currentPaper.topMargin = 0;
    job.devMode().currentPaper.bottomMargin = 0;
    BandSpec spec{.pixels = 16, .pageLines = 20, .bandLines = 8};
    spec.fill = [](std::uint32_t band, std::uint32_t, std::uint8_t* bits) {
        if (band != 2) bits[0] = 0; // bands 1 and 3 have ink, band 2 is white
    };
    std::vector<std::uint32_t> indexes;
    spec.afterBand = [&](void* context, std::uint32_t) {
        indexes.push_back(static_cast<CommandContext*>(context)->engineParams.lineIndex);
    };
    ASSERT_FALSE(job.Run(spec, 2).empty());
    // The second page starts again from 0.
    EXPECT_EQ(indexes, (std::vector<std::uint32_t>{8, 16, 20, 8, 16, 20}));
}

} // namespace
} // namespace ktr::gd::test
