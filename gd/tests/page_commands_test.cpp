// The commands of a page and a job, checked with literal values: margin
// feeds, long skips, the job start and end, copies, the short and long
// raster header, the peaks of a page printed turned, plane counts the page
// start refuses, and a job whose colour engine is gone after the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "gd/command_context.h"
#include "gd/stream/stream_fields.h"
#include "gd/stream/stream_reader.h"
#include "gd/tests/print_job_fixture.h"
#include "gd/zrt45gd.h"
#include "ui/core/printer_settings.h"

namespace ktr::gd::test {
namespace {

class PageCommandsTest : public ::testing::Test {
protected:
    // A 1-bit job at 1200 dpi on a paper without margins.
    void SetUp() override {
        DevMode& dm = job.devMode();
        dm.monoBands = 1;
        dm.colourBlock.planeCount = 1;
        dm.dmPrintQuality = 1200;
        dm.dmYResolution = 1200;
        dm.currentPaper.topMargin = 0;
        dm.currentPaper.bottomMargin = 0;
    }
    PrintJobFixture job;
};

std::uint32_t Be32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 | std::uint32_t{d[at + 2]} << 8 | d[at + 3];
}

TEST_F(PageCommandsTest, MarginFeedsOfABlankPage) {
    // 10 mm margins at 1200 dpi: the top feed rounds up and takes 60
    // thousandths of an inch off (1200 * 394 / 1000 - 72 = 400 lines), the
    // bottom one rounds down and takes 59 (1200 * 393 / 1000 - 70 = 401).
    job.devMode().currentPaper.topMargin = 100;
    job.devMode().currentPaper.bottomMargin = 100;
    const BandSpec spec{.pixels = 200, .pageLines = 40, .bandLines = 40};
    const auto records = SplitStream(job.Run(spec));
    ASSERT_EQ(Letters(records), "Kbpnueueuemss");
    // 200 pixels are 256 dots, 32 bytes a line.
    EXPECT_EQ(Be32(records[4].data, 8), 32u * 400);
    EXPECT_EQ(records[5].data, (std::vector<std::uint8_t>{0x01, 0x90})); // 400
    EXPECT_EQ(Be32(records[6].data, 8), 32u * 40);
    EXPECT_EQ(records[7].data, (std::vector<std::uint8_t>{0, 40})); // the whole page
    EXPECT_EQ(Be32(records[8].data, 8), 32u * 401);
    EXPECT_EQ(records[9].data, (std::vector<std::uint8_t>{0x01, 0x91})); // 401

    // A margin of exactly 1.5 mm is not fed.
    job.devMode().currentPaper.topMargin = 15;
    job.devMode().currentPaper.bottomMargin = 15;
    EXPECT_EQ(Letters(SplitStream(job.Run(spec))), "Kbpnuemss");
}

TEST_F(PageCommandsTest, SkipsAboveSixteenBitsAreSplit) {
    const BandSpec spec{.pixels = 64, .pageLines = 70000, .bandLines = 70000};
    const auto records = SplitStream(job.Run(spec));
    ASSERT_EQ(Letters(records), "Kbpnueemss");
    EXPECT_EQ(records[5].data, (std::vector<std::uint8_t>{0xFF, 0xFF})); // 65535
    EXPECT_EQ(records[6].data, (std::vector<std::uint8_t>{0x11, 0x71})); // 4465
}

TEST_F(PageCommandsTest, JobStartCopiesAndJobEnd) {
    struct Case {
        const char* what;
        std::uint64_t startFlags;
        std::int16_t copies;
        std::uint32_t jobEndValue, cutControl, cutFlags;
        const char* letters;
        std::vector<std::uint8_t> copiesData, jobEnd;
    };
    const Case cases[] = {
        {"plain", 0, 1, 0, 0, 3, "Kbpnuemss", {0, 1}, {0, 0, 2, 0}},
        {"copies and the low 16 bits of the end value",
         0,
         7,
         0x12345678,
         0,
         3,
         "Kbpnuemss",
         {0, 7},
         {0x56, 0x78, 2, 0}},
        {"cutter marks the job end", 0, 1, 9, 1, 0x2, "Kbpnuemss", {0, 1}, {0, 9, 2, 0x04}},
        {"cutter without the mark", 0, 1, 9, 1, 0x1, "Kbpnuemss", {0, 1}, {0, 9, 2, 0}},
        {"mark without the cutter", 0, 1, 9, 0, 0x2, "Kbpnuemss", {0, 1}, {0, 9, 2, 0}},
        {"start commands already sent", kStartCommandsSent, 1, 0, 0, 3, "pnuemss", {0, 1}, {0, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        job.record().startFlags = c.startFlags;
        job.devMode().dmCopies = c.copies;
        job.devMode().jobEndValue = c.jobEndValue;
        job.devMode().cutControl = c.cutControl;
        job.devMode().cutFlags = c.cutFlags;
        const auto records = SplitStream(job.Run({.pixels = 64, .pageLines = 8, .bandLines = 8}));
        ASSERT_EQ(Letters(records), c.letters) << c.what;
        const std::size_t n = c.startFlags ? 1 : 3;
        EXPECT_EQ(records[n].data, c.copiesData) << c.what;
        EXPECT_EQ(records.back().data, c.jobEnd) << c.what;
    }
}

TEST_F(PageCommandsTest, ShortAndLongRasterHeaders) {
    // Alternating bytes never form a run: n bytes pack into n + n / 128
    // (rounded up) bytes. 8128 lines of 8 bytes pack into 65532 bytes, the
    // longest a short header announces; one line more into 65541, padded
    // to 65544, which needs the long header.
    struct Case {
        std::uint32_t lines;
        char letter;
        std::size_t padded, padding;
    };
    for (const Case& c : {Case{8128, 'f', 65532, 0}, Case{8129, 'F', 65544, 3}}) {
        BandSpec spec{.pixels = 64, .pageLines = c.lines, .bandLines = c.lines};
        spec.fill = [](std::uint32_t, std::uint32_t lines, std::uint8_t* bits) {
            for (std::size_t i = 0; i < std::size_t{lines} * 8; ++i) bits[i] = i % 2 ? 0x55 : 0xAA;
        };
        const auto records = SplitStream(job.Run(spec));
        ASSERT_EQ(Letters(records), std::string("Kbpnu") + c.letter + "mss") << c.lines;
        ASSERT_EQ(records[5].data.size(), c.padded) << c.lines;
        const std::vector<std::uint8_t> tail(records[5].data.end() - 4, records[5].data.end());
        EXPECT_EQ(std::count(tail.begin(), tail.end(), 0x80), static_cast<std::ptrdiff_t>(c.padding)) << c.lines;
    }
}

TEST_F(PageCommandsTest, PeaksOfAPageTurnedBy180DegreesAreReversedOverThePrintableWidth) {
    ASSERT_TRUE(PrinterSettings(job.printer()).WriteDword(pd::APGD_DWPEAKDOTCNTBLOCKNUM, 40));
    DevMode& dm = job.devMode();
    dm.colourBlock.planeCount = 4;
    // Kind 1, left margin 3 mm: the image starts at head column 118; the
    // printable width of 50 mm ends in block 19 of 128 columns.
    dm.currentPaper.paperKind = 1;
    dm.currentPaper.leftMargin = 30;
    dm.currentPaper.printableWidth = 500;
    // Cyan dots: pixel 0 once (column 118, block 0), pixel 300 twice
    // (column 418, block 3), pixel 2600 once (column 2718, block 21).
    BandSpec spec{.pixels = 2624, .pageLines = 2, .bandLines = 2};
    spec.fill = [](std::uint32_t, std::uint32_t, std::uint8_t* bits) {
        constexpr std::size_t kRow = 2624 / 8; // cyan rows come first
        auto dot = [&](std::size_t row, std::size_t x) {
            bits[row * kRow + x / 8] &= static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
        };
        dot(0, 0);
        dot(0, 300);
        dot(1, 300);
        dot(0, 2600);
    };
    auto cyanPeaks = [&](std::uint32_t rotate) {
        dm.rotate180 = rotate;
        const auto bytes = job.Run(spec);
        // The page end's peaks, read back from its "m" record.
        std::vector<std::uint32_t> peaks;
        stream::Reader reader(bytes);
        stream::Record r;
        while (reader.Next(r) == stream::Reader::Step::Record) {
            std::vector<stream::SettingBlock> blocks;
            stream::PagePeaks page;
            stream::Error error;
            if (r.letter != 'm' || !stream::DecodeBlocks(r, blocks, error)) continue;
            if (stream::DecodePagePeaks(blocks, page, error) && !page.slots.empty()) peaks = page.slots[0].values;
        }
        EXPECT_EQ(reader.error().message, "");
        return peaks;
    };
    std::vector<std::uint32_t> upright(40, 0), turned(40, 0);
    upright[0] = 1;
    upright[3] = 2;
    upright[21] = 1;
    turned[19] = 1;
    turned[16] = 2;
    turned[21] = 1; // outside the printable width: not moved
    EXPECT_EQ(cyanPeaks(0), upright);
    EXPECT_EQ(cyanPeaks(1), turned);
}

TEST_F(PageCommandsTest, PageStartRefusesPlaneCountsTheBandCannotHold) {
    struct Case {
        std::int32_t planes;
        std::int32_t pageStart;
    };
    const Case cases[] = {{1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 0}, {6, 1}};
    for (const auto& c : cases) {
        job.devMode().colourBlock.planeCount = 4; // the engine starts with four
        BandSpec spec{.pixels = 64, .pageLines = 8, .bandLines = 8};
        int result = -1;
        spec.afterStart = [&](void* context) {
            job.devMode().colourBlock.planeCount = c.planes;
            result = ExecCommandTransform(context, kChannelStartPage, 0, 0);
            job.devMode().colourBlock.planeCount = 4;
        };
        job.Run(spec);
        EXPECT_EQ(result, c.pageStart) << c.planes << " planes";
    }
}

// An engine whose reset closes the old handle and returns none.
Mcc4CloseFn closeEngine = nullptr;
Mcc4Context* ResetToNothing(Mcc4Context* handle, Mcc4Params*) {
    if (handle != nullptr) closeEngine(handle);
    return nullptr;
}

TEST_F(PageCommandsTest, AnEngineGoneAtPageStartFailsOnlyALineThatNeedsIt) {
    struct Case {
        const char* what;
        bool clearReset; // else a reset that returns no engine
        std::uint32_t monoBands;
        bool prints;
    };
    const Case cases[] = {
        {"1-bit job, no reset entry", true, 1, true},
        {"1-bit job, reset gives no engine", false, 1, true},
        {"colour job, reset gives no engine", false, 0, false},
    };
    for (const auto& c : cases) {
        job.devMode().monoBands = c.monoBands;
        BandSpec spec{.pixels = 64, .pageLines = 8, .bandLines = 8};
        spec.fill = [&](std::uint32_t, std::uint32_t, std::uint8_t* bits) {
            bits[0] = 0; // ink in either path
        };
        int pageStart = -1;
        spec.afterStart = [&](void* context) {
            closeEngine = job.record().mcc4Close;
            job.record().mcc4Reset = c.clearReset ? nullptr : &ResetToNothing;
            pageStart = ExecCommandTransform(context, kChannelStartPage, 0, 0);
        };
        const auto stream = job.Run(spec);
        EXPECT_EQ(pageStart, 1) << c.what;
        EXPECT_EQ(!stream.empty(), c.prints) << c.what;
    }
}

TEST_F(PageCommandsTest, AnEngineThatCannotBeHadFailsTheStartAndStaysUnloaded) {
    const std::string empty = ::testing::TempDir() + "/no-engine";
    std::filesystem::create_directories(empty);
    struct Case {
        const char* what;
        std::string folder;
    };
    const Case cases[] = {
        {"no engine library in the driver folder", empty},
        {"an engine without MCC4Reset", KTR_STUB_NORESET_DRIVER_DIR},
    };
    for (const auto& c : cases) {
        setenv("KTR_DRIVER_DIR", c.folder.c_str(), 1);
        ASSERT_NE(port::StartDocument(job.printer(), u"engine", u"RAW"), 0u);
        void* context = OpenCommandTransform(&job.record(), job.printer());
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(ExecCommandTransform(context, kChannelStartDocument, 0, 0), 0) << c.what;
        EXPECT_EQ(job.record().engineLibrary, nullptr) << c.what;
        EXPECT_EQ(job.record().mcc4Init, nullptr) << c.what;
        EXPECT_EQ(CloseCommandTransform(context), 1) << c.what;
        port::EndDocument(job.printer());
    }
    setenv("KTR_DRIVER_DIR", KTR_STUB_DRIVER_DIR, 1);
}

TEST_F(PageCommandsTest, AFailingEngineCloseFailsTheEndAndKeepsTheContext) {
    ASSERT_NE(port::StartDocument(job.printer(), u"close", u"RAW"), 0u);
    void* context = OpenCommandTransform(&job.record(), job.printer());
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(ExecCommandTransform(context, kChannelStartDocument, 0, 0), 1);
    setenv("KTR_STUB_CLOSE_FAILS", "1", 1);
    EXPECT_EQ(ExecCommandTransform(context, kChannelEndDocument, 0, 0), 0);
    EXPECT_NE(job.record().engineLibrary, nullptr) << "nothing more is released";
    EXPECT_EQ(CloseCommandTransform(context), 0) << "the context stays allocated";
    unsetenv("KTR_STUB_CLOSE_FAILS");
    EXPECT_EQ(CloseCommandTransform(context), 1);
    EXPECT_EQ(job.record().engineLibrary, nullptr);
    port::EndDocument(job.printer());
}

} // namespace
} // namespace ktr::gd::test
