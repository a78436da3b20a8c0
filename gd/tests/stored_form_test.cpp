// Stored forms in the command stream: registering a job into a form file.
// The file is read back with the stream reader, and its counter blocks are
// checked against the dots of the records before them, counted here by
// decoding each record.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "gd/packbits.h"
#include "gd/stream/form_walk.h"
#include "gd/stream/stream_fields.h"
#include "gd/stream/stream_reader.h"
#include "gd/tests/print_job_fixture.h"

namespace ktr::gd::test {
namespace {

// Clears the whole field first, so nothing of a longer earlier text remains, and cuts the text to
// leave a terminator: "Labels" in a field of 4 becomes "Lab". chars must be at least 1, as chars -
// 1 would wrap at 0.
void SetText(char16_t* field, std::size_t chars, std::u16string_view text) {
    std::fill(field, field + chars, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), chars - 1), field);
}

class StoredFormTest : public ::testing::Test {
protected:
    StoredFormTest() {
        DevMode& dm = job.devMode();
        // Selects the source with one bit per dot and separate planes, which InkedSpec fills
        // directly.
        dm.monoBands = 1;
        dm.colourBlock.planeCount = 4;
        PaperRecord& paper = dm.currentPaper;
        paper.paperKind = 1; // the start column is the left margin alone
        paper.leftMargin = 0;
        paper.topMargin = paper.bottomMargin = 0;
        formPath_ = std::filesystem::path(job.portPath()).parent_path() / "labels.ofe";
    }

    // Only prepares the device mode; the form file is written by the job that follows, so this
    // must come before Run.
    void Register(std::u16string_view name, std::uint32_t formPage) {
        DevMode& dm = job.devMode();
        dm.formMode = kFormOn | kFormRegister;
        dm.formPage = formPage;
        SetText(dm.formName, std::size(dm.formName), name);
        SetText(dm.formPath, std::size(dm.formPath), formPath_.u16string());
    }

    // Three bands of 8 lines, the middle one blank; ink drawn at random.
    BandSpec InkedSpec() {
        BandSpec spec;
        spec.pixels = 64;
        spec.pageLines = 24;
        spec.bandLines = 8;
        spec.fill = [this](std::uint32_t band, std::uint32_t lines, std::uint8_t* bits) {
            if (band == 2) return;
            // 8 bytes per line in each of 4 planes, 256 bytes for a band of 8 lines. Set bits are
            // white, and OR-ing two random values sets about three in four, so roughly a quarter
            // of the dots are ink. The fixed seed repeats the same pattern in every run.
            for (std::size_t i = 0; i < 4 * 8 * lines; ++i) bits[i] = static_cast<std::uint8_t>(rng_() | rng_());
        };
        return spec;
    }

    std::vector<std::uint8_t> FormBytes() {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_EQ(stream::ReadFormFile(formPath_, bytes, error), stream::FormFileRead::Ok) << error;
        return bytes;
    }

    PrintJobFixture job;
    std::filesystem::path formPath_;
    std::mt19937 rng_{5};
};

TEST_F(StoredFormTest, RegistrationWritesTheJobIntoTheFormFile) {
    Register(u"Two pages", 0);
    const auto spooled = job.Run(InkedSpec(), 2);
    // Run also returns nothing when a channel fails, so it is the checks on the file below that
    // show the job went through.
    EXPECT_TRUE(spooled.empty()) << "nothing of a registration reaches the printer";
    const auto bytes = FormBytes();
    ASSERT_GE(bytes.size(), 76u);
    const std::uint8_t head[8] = {0x92, 0, 0x8C, 0, 0x99, 0, 0x8C, 0};
    EXPECT_TRUE(std::equal(head, head + 8, bytes.begin()));
    EXPECT_EQ(stream::Le32(bytes.data() + 72), 5124u);

    const stream::FormWalk walk = stream::WalkFormFile(bytes);
    ASSERT_TRUE(walk.valid) << walk.error.Text();
    EXPECT_EQ(walk.name, u"Two pages");
    ASSERT_EQ(walk.pages.size(), 2u);
    EXPECT_EQ(walk.pages[0].number, 0u);
    EXPECT_EQ(walk.pages[1].number, 1u);

    // Blank bands are fed one by one: the blank middle band's feed comes
    // before the last band's format.
    stream::Reader reader(bytes);
    stream::Record r;
    std::string letters;
    while (reader.Next(r) == stream::Reader::Step::Record) letters += static_cast<char>(r.letter);
    // Each page reads p, n, then u with four f records, one per plane, for the first band, e for
    // the blank one, u and four f for the last, and m, s to close. The final s ends the document.
    EXPECT_EQ(letters, "Kbpnuffffeuffffmspnuffffeuffffmss");
}

TEST_F(StoredFormTest, EveryCounterBlockHoldsTheDotsOfItsRecord) {
    Register(u"Counts", 0x10005);
    // Set after the fixture has zeroed the margins and before the job reads them.
    job.devMode().currentPaper.leftMargin = 27; // a start column other than 0
    ASSERT_TRUE(job.Run(InkedSpec(), 1).empty());
    const auto bytes = FormBytes();
    stream::Reader reader(bytes);
    stream::Record r;
    // Both values carry over from one record to the next: p sets the start column and u the band
    // size, and the raster records after them are decoded with these.
    std::uint32_t planeBandBytes = 0;
    std::uint32_t start = 0;
    int records = 0;
    while (reader.Next(r) == stream::Reader::Step::Record) {
        stream::Error error;
        if (r.letter == 'p') {
            stream::PageSetup setup;
            ASSERT_TRUE(stream::DecodePageSetup(r, setup, error));
            EXPECT_EQ(setup.storedPage, 5u) << "the low 16 bits of formPage";
            // The start column: 2.7 mm at the page's resolution, less 20 thousandths of an inch.
            const std::uint32_t dpi = setup.Dpi();
            // At 1200 dpi: (27000 + 253) / 254 = 107, 1200 * 107 / 1000 = 128, less 24 gives
            // column 104. Each division drops its remainder, so the order of the steps matters.
            start = dpi * ((27 * 1000 + 253) / 254) / 1000 - dpi * 20 / 1000;
        } else if (r.letter == 'u') {
            stream::BandFormat format;
            ASSERT_TRUE(stream::DecodeBandFormat(r, format, error));
            planeBandBytes = format.planeBandBytes;
        } else if (r.IsRaster()) {
            // One 16-bit counter for each of the 5124 columns.
            ASSERT_EQ(r.counters.size(), 10248u);
            std::vector<std::uint8_t> band(planeBandBytes);
            ASSERT_EQ(PackBitsDecode(r.data, band), static_cast<std::ptrdiff_t>(planeBandBytes));
            std::vector<std::uint32_t> expected(5124);
            // The 64 pixels of InkedSpec; the two must change together.
            const std::size_t bytesPerLine = 8;
            for (std::size_t i = 0; i < band.size(); ++i) {
                for (int bit = 0; bit < 8; ++bit) {
                    // The highest bit is the leftmost dot. With start 104, byte 9 is the second
                    // byte of the second line, and its bit 3 falls in column 104 + 8 + 3 = 115.
                    // All lines of a band add to the same columns.
                    const std::size_t column = start + (i % bytesPerLine) * 8 + bit;
                    if ((band[i] & (0x80 >> bit)) && column < 5124) ++expected[column];
                }
            }
            for (std::size_t column = 0; column < 5124; ++column) {
                ASSERT_EQ(stream::Le16(r.counters.data() + 2 * column), expected[column])
                    << "record at " << r.offset << ", column " << column;
            }
            ++records;
        }
    }
    // Two inked bands of four planes each; the blank band has no raster record.
    EXPECT_EQ(records, 8);
    EXPECT_GT(start, 0u);
}

TEST_F(StoredFormTest, RegistrationRefusedAtTheJobStart) {
    Register(u"Nowhere", 0);
    const auto missing = (formPath_.parent_path() / "no-such-folder" / "x.ofe").u16string();
    // Replaces the path that Register has just set with one in a folder that does not exist.
    SetText(job.devMode().formPath, std::size(job.devMode().formPath), missing);
    EXPECT_TRUE(job.Run(InkedSpec(), 1).empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// A form file that takes the head but no more (a full disk): the job fails
// at the first write that does not go in, and nothing goes to the spooler.
TEST_F(StoredFormTest, AFailedWriteToTheFormFileFailsTheJobAndSpoolsNothing) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", formPath_);
    Register(u"Full", 0);
    BandSpec spec = InkedSpec();
    int bandsDone = 0;
    spec.afterBand = [&](void*, std::uint32_t) { ++bandsDone; };
    EXPECT_TRUE(job.Run(spec, 2).empty());
    EXPECT_LT(bandsDone, 6) << "the job went on after the write failed";
    EXPECT_TRUE(job.PortOutput().empty());
}

} // namespace
} // namespace ktr::gd::test
