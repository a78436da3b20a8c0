/*
 * Checks the stream reader, page assembly, raster decoding, the preview and the dump against small
 * jobs built in memory. StreamBuilder writes the bytes, ReadPages or DumpStream reads them, and
 * the tests compare the pages, text lines or Error that come back. The plain, form, cut, reuse and
 * dump tests share OnePageJob, so a record added or removed there shifts the counts and indexes
 * they expect. Faults come in two groups: framing errors, which stop the Reader itself, and
 * well-framed records that cannot be laid out as a page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gd/stream/page_planes.h"
#include "gd/stream/page_preview.h"
#include "gd/stream/raster_decode.h"
#include "gd/stream/stream_dump.h"
#include "gd/stream/stream_reader.h"
#include "gd/stream/tests/stream_builder.h"

namespace ktr::stream {
namespace {

using test::StreamBuilder;

constexpr std::uint32_t kLineBytes = 8; // 64 dots

// A plane-band of `lines` lines where line i holds `first + i` in every byte.
std::vector<std::uint8_t> Band(std::uint32_t lines, std::uint8_t first) {
    std::vector<std::uint8_t> band(std::size_t{lines} * kLineBytes);
    for (std::uint32_t i = 0; i < lines; ++i) {
        // The value grows by one a line, so a band put at the wrong line shows: Band(3, 0x10)
        // holds eight bytes each of 0x10, 0x11 and 0x12.
        std::fill_n(band.begin() + i * kLineBytes, kLineBytes, static_cast<std::uint8_t>(first + i));
    }
    return band;
}

// One page of 64 x 6 dots in two bands: a blank line, a 3-line band where
// magenta and yellow are skipped, then a 2-line band with every plane.
StreamBuilder OnePageJob(StreamBuilder b = {}) {
    // The builder comes by value, so a caller that passes a form header must use the returned
    // copy. 60 printed dots are stored as lines of 64, which makes kLineBytes the right line size
    // here.
    b.JobStart().PrintSetup(1).PageSetup(60, 6).Copies(2);
    b.BandFormat("CMYK", 3 * kLineBytes).SkipLines(1);
    b.Raster(Band(3, 0x10)).SkipPlanes(2).Raster(Band(3, 0x40), true);
    b.BandFormat("CMYK", 2 * kLineBytes);
    b.Raster(Band(2, 0x81)).Raster(Band(2, 0x91)).Raster(Band(2, 0xA1)).Raster(Band(2, 0xB1));
    b.Peaks({{0, {3, 0}}, {1, {2, 0}}, {2, {1, 1}}, {3, {4, 2}}}, 2);
    b.End(1, 1, 0x06).End(0, 2, 0x04);
    return b;
}

// Returns no pages on failure, even if some were delivered before the fault, so a test that checks
// the count also catches the error.
std::vector<PageBitmaps> Pages(const std::vector<std::uint8_t>& bytes, Error& error,
                               const PageReadOptions& options = {}) {
    std::vector<PageBitmaps> pages;
    if (!ReadPages(
            bytes,
            [&](PageBitmaps& p) {
                pages.push_back(std::move(p));
                return true;
            },
            error, options)) {
        pages.clear();
    }
    return pages;
}

// `y` must be below page.lines, since the slice is not checked, whereas at() throws for a plane
// index out of range, a negative one included once it is cast.
std::vector<std::uint8_t> Line(const PageBitmaps& page, char plane, std::uint32_t y) {
    const auto& bits = page.planes.at(static_cast<std::size_t>(page.PlaneIndex(plane))).bits;
    return {bits.begin() + y * page.bytesPerLine, bits.begin() + (y + 1) * page.bytesPerLine};
}

std::vector<std::uint8_t> Filled(std::uint8_t value) { return std::vector<std::uint8_t>(kLineBytes, value); }

// The expected numbers follow from OnePageJob: one skipped line plus bands of 3 and 2 lines make 6
// lines, and 2 raster records in the first band plus 4 in the second make 6 records. Skips do not
// count as raster records.
TEST(StreamPages, RasterRecordsAndSkipsFillThePlanesInTurn) {
    Error error;
    const auto pages = Pages(OnePageJob().bytes, error);
    ASSERT_EQ(pages.size(), 1u) << error.Text();
    const PageBitmaps& page = pages[0];
    EXPECT_EQ(page.width, 64u);
    EXPECT_EQ(page.lines, 6u);
    EXPECT_EQ(page.rasterRecords, 6u);
    ASSERT_EQ(page.planes.size(), 4u);
    EXPECT_EQ(page.setup.printedLength, 6);
    EXPECT_EQ(page.end.value, 1);
    EXPECT_EQ(page.end.flags, 0x06);

    for (char plane : std::string("CMYK")) EXPECT_EQ(Line(page, plane, 0), Filled(0)) << plane;
    EXPECT_EQ(Line(page, 'C', 1), Filled(0x10));
    EXPECT_EQ(Line(page, 'C', 3), Filled(0x12));
    EXPECT_EQ(Line(page, 'M', 2), Filled(0)); // skipped plane-bands are blank
    EXPECT_EQ(Line(page, 'Y', 3), Filled(0));
    EXPECT_EQ(Line(page, 'K', 1), Filled(0x40));
    EXPECT_EQ(Line(page, 'C', 4), Filled(0x81));
    EXPECT_EQ(Line(page, 'M', 5), Filled(0x92));
    EXPECT_EQ(Line(page, 'Y', 4), Filled(0xA1));
    EXPECT_EQ(Line(page, 'K', 5), Filled(0xB2));
    EXPECT_TRUE(page.Dot(0, 3, 1)); // 0x10: the fourth dot from the left
    EXPECT_FALSE(page.Dot(0, 2, 1));

    ASSERT_TRUE(page.peaks.has_value());
    EXPECT_EQ(page.peaks->planes, 4u);
    EXPECT_EQ(page.peaks->blocks, 2u);
    ASSERT_EQ(page.peaks->slots.size(), 4u);
    EXPECT_EQ(page.peaks->slots[3].values, (std::vector<std::uint32_t>{4, 2}));
}

TEST(StreamPages, FormFileReadsLikeThePlainStream) {
    StreamBuilder form;
    form.FormHeader(u"Shelf label");
    // The copy handed to OnePageJob keeps counterBlocks set, so each of the six raster records is
    // followed by 10248 counter bytes, which must not be taken for raster data or for the next
    // command.
    form = OnePageJob(form);
    Reader reader(form.bytes);
    ASSERT_TRUE(reader.form().has_value());
    EXPECT_EQ(reader.form()->name, u"Shelf label");
    EXPECT_EQ(reader.form()->counters, 5124u);

    Error error;
    const auto fromForm = Pages(form.bytes, error);
    ASSERT_EQ(fromForm.size(), 1u) << error.Text();
    const auto plain = Pages(OnePageJob().bytes, error);
    ASSERT_EQ(plain.size(), 1u);
    for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(fromForm[0].planes[p].bits, plain[0].planes[p].bits);
}

TEST(StreamPages, SeveralPagesComeInOrderAndTheCallerMayStop) {
    StreamBuilder b;
    b.JobStart().PrintSetup(1);
    for (std::uint16_t page = 1; page <= 3; ++page) {
        b.PageSetup(64, 2, 1200, 3, page).Copies(1).BandFormat("K", 2 * kLineBytes);
        b.Raster(Band(2, static_cast<std::uint8_t>(page))).Peaks({{3, {1}}}, 1).End(0, 1);
    }
    b.End(0, 2);
    Error error;
    const auto pages = Pages(b.bytes, error);
    ASSERT_EQ(pages.size(), 3u) << error.Text();
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].number, i + 1);
        EXPECT_EQ(pages[i].setup.storedPage, i + 1);
        EXPECT_EQ(pages[i].setup.Dpi(), 1200u);
        EXPECT_EQ(Line(pages[i], 'K', 0), Filled(static_cast<std::uint8_t>(i + 1)));
    }
    int seen = 0;
    // Stopping is not a failure: the callback returns true for page 1 and false for page 2, page 3
    // is not delivered, and ReadPages still returns true.
    EXPECT_TRUE(ReadPages(
        b.bytes, [&](PageBitmaps&) { return ++seen < 2; }, error));
    EXPECT_EQ(seen, 2);
}

TEST(RasterDecode, EveryCompressionMode) {
    struct Case {
        std::uint8_t mode;
        std::vector<std::uint8_t> in;
        std::vector<std::uint8_t> out;
    };
    // A control byte below 0x80 is a literal of that many units plus one, one above 0x80 is a run
    // of 257 minus it, and 0x80 gives nothing. In mode 1, 0xFE repeats 7 three times and 0x01
    // copies two bytes. Modes 2 and 4 count in 4-byte units, so 0xFF in mode 2 writes eight 9s.
    const std::vector<Case> cases = {
        {0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {1, {0xFE, 7, 0x01, 1, 2, 0x80}, {7, 7, 7, 1, 2}},
        // Lengths in 4-byte units: a literal of one unit, a run of two units of one byte.
        {2, {0x00, 1, 2, 3, 4, 0xFF, 9, 0x80}, {1, 2, 3, 4, 9, 9, 9, 9, 9, 9, 9, 9}},
        // Runs repeat a 4-byte group.
        {4, {0xFF, 1, 2, 3, 4, 0x00, 5, 6, 7, 8}, {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out(64);
        const auto n = DecodeRaster(c.mode, c.in, out);
        ASSERT_EQ(n, static_cast<std::ptrdiff_t>(c.out.size())) << "mode " << int(c.mode);
        out.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(out, c.out) << "mode " << int(c.mode);
    }
    std::vector<std::uint8_t> small(4);
    // 0x01 asks for two units, 8 bytes, but only three follow; the result is -1 and not a shorter
    // count.
    const std::vector<std::uint8_t> cutLiteral = {0x01, 1, 2, 3};
    EXPECT_EQ(DecodeRaster(2, cutLiteral, small), -1);
    // In mode 4 this asks for three copies of a 4-byte group with one byte of it present. Mode 3
    // is refused as unknown.
    const std::vector<std::uint8_t> longRun = {0xFE, 1};
    EXPECT_EQ(DecodeRaster(4, longRun, small), -1);
    EXPECT_EQ(DecodeRaster(3, longRun, small), -1);
    EXPECT_FALSE(KnownCompression(3));
}

// `message` is only part of the expected text, while `offset` must match exactly. As a rule it is
// the start of the faulty record, but it is the place of the field itself for a zero letter (17)
// or zero counters (72), and the end of the data when something should have followed.
struct Malformed {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t offset;
    const char* message;
};

std::vector<Malformed> MalformedStreams() {
    // Job start and print set-up take 8 bytes each, so whatever `with` appends begins at offset
    // 16.
    auto job = [] { return StreamBuilder().JobStart().PrintSetup(1).bytes; };
    auto with = [&](std::initializer_list<std::uint8_t> tail) {
        auto b = job();
        b.insert(b.end(), tail);
        return b;
    };
    std::vector<std::uint8_t> formCut = {0x92, 0, 0x8C, 0, 0x99, 0, 0x8C, 0, 'x'};
    StreamBuilder zeroCounters;
    zeroCounters.FormHeader(u"f", 0);
    StreamBuilder cutCounters;
    // The raster record starts at 84, after 76 bytes of form header and 8 of job start. Its data
    // is whole and only the last counter byte is missing, so the fault must be put down to the
    // counter block.
    cutCounters.FormHeader(u"f").JobStart().RasterData({0x80, 0x80, 0x80, 0x80});
    cutCounters.bytes.resize(cutCounters.bytes.size() - 1);
    std::vector<std::uint8_t> withoutJobEnd = OnePageJob().bytes;
    withoutJobEnd.resize(withoutJobEnd.size() - 8);
    const std::size_t jobEndAt = withoutJobEnd.size();
    return {
        {"empty", {}, 0, "no command"},
        {"only a job start", StreamBuilder().JobStart().bytes, 8, "after the job start (no job end)"},
        {"cut before the job end", withoutJobEnd, jobEndAt, "without its job end"},
        {"print set-up without a job end", job(), 16, "without its job end"},
        {"not ESC", with({'x'}), 16, "expected ESC"},
        {"zero letter", with({27, 0, 0, 0}), 17, "letter is zero"},
        {"lone ESC", with({27}), 16, "cut short after ESC"},
        {"short header", with({27, 'e', 2}), 16, "header cut short"},
        {"short data", with({27, 'e', 2, 0, 0}), 16, "data cut short"},
        {"short F header", with({27, 'F', 4, 0, 0, 0}), 16, "\"F\" header cut short"},
        {"short F data", with({27, 'F', 4, 0, 0, 0, 0, 0, 1, 2}), 16, "data cut short"},
        {"short s", with({27, 's', 4, 0, 0, 0, 1}), 16, "command cut short"},
        {"short m header", with({27, 'm', 1}), 16, "\"m\" header cut short"},
        {"short m block", with({27, 'm', 1, 0, 0x10, 0x04, 0}), 16, "block 1 header cut short"},
        {"short m data", with({27, 'm', 1, 0, 0x10, 0x04, 0, 4, 1, 2}), 16, "block 1 data cut short"},
        {"form header cut", formCut, 9, "form file header cut short"},
        {"form counters 0", zeroCounters.bytes, 72, "column counters"},
        {"form counter block cut", cutCounters.bytes, 84, "counter block"},
    };
}

TEST(StreamReader, MalformedStreamsStopAtTheFaultyRecord) {
    for (const auto& c : MalformedStreams()) {
        Reader reader(c.bytes);
        Record r;
        Reader::Step step;
        std::size_t records = 0;
        while ((step = reader.Next(r)) == Reader::Step::Record) ++records;
        ASSERT_EQ(step, Reader::Step::Failed) << c.name;
        EXPECT_EQ(reader.error().offset, c.offset) << c.name << ": " << reader.error().Text();
        EXPECT_NE(reader.error().message.find(c.message), std::string::npos) << c.name << ": " << reader.error().Text();
        EXPECT_EQ(reader.Next(r), Reader::Step::Failed) << c.name << ": a failed reader stays failed";

        Error error;
        EXPECT_FALSE(ReadPages(
            c.bytes, [](PageBitmaps&) { return true; }, error))
            << c.name;
        EXPECT_EQ(error.offset, c.offset) << c.name;
        std::size_t lines = 0;
        EXPECT_FALSE(DumpStream(
            c.bytes, [&](const std::string&) { ++lines; }, error))
            << c.name;
        EXPECT_EQ(error.offset, c.offset) << c.name;
    }
}

TEST(StreamReader, EveryCutOfAStreamIsReadSafely) {
    StreamBuilder form;
    form.FormHeader(u"cut");
    const std::vector<std::uint8_t> plain = OnePageJob().bytes;
    const std::vector<std::uint8_t> formFile = OnePageJob(form).bytes;
    for (const auto* stream : {&plain, &formFile}) {
        const auto& full = *stream;
        // Every cut of the plain stream; the form file's long counter blocks in steps.
        const std::size_t step = stream == &formFile ? 37 : 1;
        // Single steps up to 300 cover the form header, the set-up records and the start of the
        // first counter block; after that, steps of 37 go through the six counter blocks, 61488
        // bytes in all.
        for (std::size_t n = 0; n < full.size(); n += n < 300 ? 1 : step) {
            // The cut is copied, so the rest of the stream does not lie behind it and a read past
            // the end cannot find valid bytes.
            const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            Error error;
            const bool pages = ReadPages(
                cut, [](PageBitmaps&) { return true; }, error);
            if (!pages) {
                EXPECT_LE(error.offset, n) << error.Text();
            }
            const bool dumped = DumpStream(
                cut, [](const std::string&) {}, error);
            if (!dumped) {
                EXPECT_LE(error.offset, n) << error.Text();
            }
            // No cut reads as whole: every one stops before the job end.
            EXPECT_FALSE(pages) << "cut at " << n;
            EXPECT_FALSE(dumped) << "cut at " << n;
        }
        Error error;
        EXPECT_TRUE(ReadPages(
            full, [](PageBitmaps&) { return true; }, error))
            << error.Text();
        EXPECT_TRUE(DumpStream(
            full, [](const std::string&) {}, error))
            << error.Text();
    }
}

TEST(StreamReader, SettingCommandsAreWholeWithoutAJobEnd) {
    const std::vector<std::uint8_t> utilityCode = StreamBuilder().JobStart().Short('c', {0, 2}).bytes;
    // After 'm' the bytes 1, 0 count blocks, so Raw is used in place of Short, which would write a
    // byte length. The block has id 0x10 0x04 and two bytes of data.
    const std::vector<std::uint8_t> setting =
        StreamBuilder().JobStart().Raw({27, 'm', 1, 0, 0x10, 0x04, 0, 2, 1, 2}).bytes;
    for (const auto* bytes : {&utilityCode, &setting}) {
        Error error;
        std::size_t lines = 0;
        EXPECT_TRUE(DumpStream(
            *bytes, [&](const std::string&) { ++lines; }, error))
            << error.Text();
        // One line for the job start and one for the command. A print set-up in its place would
        // call for a job end.
        EXPECT_EQ(lines, 2u);
        EXPECT_TRUE(ReadPages(
            *bytes, [](PageBitmaps&) { return true; }, error))
            << error.Text();
    }
}

// The offset is not listed because it need only lie within the stream. `stream` is a whole
// builder, not its bytes, so that a loop can add records before reading it.
struct BadPage {
    const char* name;
    StreamBuilder stream;
    const char* message;
};

TEST(StreamPages, ReusedPlaneMemoryComesBackBlank) {
    // A dense page leaves its planes in the spare memory; the next page,
    // all skips, must not see any of its dots.
    std::vector<PlaneBitmap> spare;
    PageReadOptions options;
    options.spare = &spare;
    Error error;
    std::vector<std::vector<std::uint8_t>> dense;
    ASSERT_TRUE(ReadPages(
        OnePageJob().bytes,
        [&](PageBitmaps& p) {
            for (const auto& plane : p.planes) dense.push_back(plane.bits);
            return true;
        },
        error, options))
        << error.Text();
    const auto plain = Pages(OnePageJob().bytes, error);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(dense.size(), 4u);
    for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(dense[p], plain[0].planes[p].bits);
    ASSERT_EQ(spare.size(), 4u);
    // The next page is expected to take its first plane from the back of `spare`. The address is
    // only compared, and it can hold because both pages need 6 lines of 8 bytes, 48 bytes a plane,
    // so the buffer need not grow.
    const auto* reused = spare.back().bits.data();

    StreamBuilder blank;
    blank.JobStart().PrintSetup(1).PageSetup(60, 6).BandFormat("CMYK", 6 * kLineBytes).SkipLines(6);
    blank.End(0, 1).End(0, 2);
    bool sameMemory = false;
    ASSERT_TRUE(ReadPages(
        blank.bytes,
        [&](PageBitmaps& p) {
            EXPECT_EQ(p.lines, 6u);
            sameMemory = p.planes[0].bits.data() == reused;
            for (const auto& plane : p.planes) {
                EXPECT_EQ(plane.bits, std::vector<std::uint8_t>(6 * kLineBytes, 0)) << plane.letter;
            }
            return true;
        },
        error, options))
        << error.Text();
    EXPECT_TRUE(sameMemory);
    EXPECT_EQ(spare.size(), 4u);
}

TEST(StreamPages, StreamsThatCannotBeLaidOutAreRefused) {
    // The page is open but has no band format yet; the cases add the records that make it fail.
    // The chained calls return a reference to this temporary, which lives long enough to be copied
    // into the case.
    auto page = [] {
        StreamBuilder b;
        b.JobStart().PrintSetup(1).PageSetup(64, 4);
        return b;
    };
    std::vector<BadPage> cases;
    cases.push_back({"raster outside a page", StreamBuilder().JobStart().Raster(Band(1, 1)), "outside a page"});
    cases.push_back({"raster before band format", page().Raster(Band(1, 1)), "before any band format"});
    cases.push_back({"skip before band format", page().SkipLines(2), "before any band format"});
    cases.push_back({"raster of the wrong size", page().BandFormat("K", 16).Raster(Band(1, 1)), "give 8 bytes"});
    cases.push_back({"raster too large", page().BandFormat("K", 8).Raster(Band(2, 1)), "larger than"});
    cases.push_back({"unknown compression", StreamBuilder().JobStart().PrintSetup(3), "compression mode 3"});
    cases.push_back({"band of part lines", page().BandFormat("K", 12), "whole number"});
    cases.push_back(
        {"band format changes planes", page().BandFormat("K", 8).BandFormat("CMYK", 8), "changes the planes"});
    cases.push_back({"no page end", page().BandFormat("K", 8).Raster(Band(1, 1)), "no page end"});
    cases.push_back({"second page start", page().BandFormat("K", 8).PageSetup(64, 4), "has no page end"});
    cases.push_back({"planes of different length", page().BandFormat("CM", 8).Raster(Band(1, 1)).End(0, 1),
                     "end at different lines"});
    cases.push_back({"job end inside a page", page().End(0, 2), "job end inside page 1"});
    cases.push_back({"short page set-up", StreamBuilder().JobStart().Short('p', {0, 3, 0, 1}), "needs 32"});
    cases.push_back({"band format without planes", page().BandFormat("", 8), "names no plane"});
    for (auto& c : cases) {
        Error error;
        EXPECT_FALSE(ReadPages(
            c.stream.bytes, [](PageBitmaps&) { return true; }, error))
            << c.name;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.name << ": " << error.Text();
        EXPECT_LE(error.offset, c.stream.bytes.size()) << c.name;
    }
}

TEST(StreamPages, APageMayNotAskForUnboundedMemory) {
    auto page = [](std::uint16_t width, std::uint16_t length) {
        StreamBuilder b;
        b.JobStart().PrintSetup(1).PageSetup(width, length);
        return b;
    };
    // 5120 dots are 640 bytes a line.
    std::vector<BadPage> cases;
    // 5125 dots round up to 5184, or 648 bytes a line, so the band format fits and only the width
    // is at fault.
    cases.push_back({"wider than the head", page(5125, 100).BandFormat("K", 648), "5125 dots wide; the head has 5124"});
    // The skip would call for 16000 lines of 8184 bytes in four planes, 523,776,000 bytes, from a
    // stream of 94 bytes once the loop has added the two ends.
    cases.push_back({"94-byte bomb", page(65472, 100).BandFormat("CMYK", 8184).SkipLines(16000), "65472 dots wide"});
    cases.push_back({"printed length beyond the longest page", page(64, 19372), "19372 dots long; at most 19371"});
    // Each skip is allowed by itself; together they reach 19372, one line too many. The limit
    // holds for the running total, whatever printed length the set-up gave.
    cases.push_back({"skips past the longest page",
                     page(5120, 100).BandFormat("K", 640).SkipLines(19000).SkipLines(372), "runs past 19371 lines"});
    cases.push_back({"plane-bands past the longest page",
                     page(64, 100).BandFormat("CM", 8 * 19371).SkipPlanes(2).SkipPlanes(1), "runs past 19371 lines"});
    cases.push_back(
        {"one plane-band longer than the page", page(64, 100).BandFormat("K", 8 * 19372).SkipPlanes(1), "runs past"});
    for (auto& c : cases) {
        // Page end and job end are added so that a missing end cannot be the reason for the
        // refusal.
        c.stream.End(0, 1).End(0, 2);
        Error error;
        EXPECT_FALSE(ReadPages(
            c.stream.bytes, [](PageBitmaps&) { return true; }, error))
            << c.name;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.name << ": " << error.Text();
    }

    // The longest page and the widest head fit.
    StreamBuilder longest = page(5124, 19371).BandFormat("K", 648).SkipLines(19371).End(0, 1).End(0, 2);
    Error error;
    std::uint32_t lines = 0;
    EXPECT_TRUE(ReadPages(
        longest.bytes,
        [&](PageBitmaps& p) {
            lines = p.lines;
            return true;
        },
        error))
        << error.Text();
    EXPECT_EQ(lines, 19371u);

    StreamBuilder b = page(5120, 100).BandFormat("CMYK", 640);
    b.SkipLines(1000).End(0, 1).End(0, 2);
    PageReadOptions options;
    // 1000 lines of 640 bytes in four planes are 2,560,000 bytes, over this limit of 1,048,576
    // though far below the longest page.
    options.maxPageBytes = 1 << 20;
    EXPECT_FALSE(ReadPages(
        b.bytes, [](PageBitmaps&) { return true; }, error, options));
    EXPECT_NE(error.message.find("needs more than 1048576 bytes"), std::string::npos) << error.Text();
}

TEST(StreamPreview, DotColoursFollowTheInkCombination) {
    struct Case {
        bool c, m, y, k;
        DotColour colour;
    };
    // Not a channel by channel mix: the lower values of cyan and magenta would give 0, 0, 128, but
    // the pair is expected as 0, 0, 255. Black covers the other inks. The table has the eight
    // combinations without black, black alone and all four.
    const Case cases[] = {
        {false, false, false, false, {255, 255, 255}}, {true, false, false, false, {0, 200, 255}},
        {false, true, false, false, {255, 0, 128}},    {false, false, true, false, {255, 255, 0}},
        {true, true, false, false, {0, 0, 255}},       {true, false, true, false, {0, 255, 0}},
        {false, true, true, false, {255, 0, 0}},       {true, true, true, false, {0, 128, 0}},
        {false, false, false, true, {0, 0, 0}},        {true, true, true, true, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const DotColour got = ColourOfDot(c.c, c.m, c.y, c.k, false, false);
        EXPECT_EQ(got.red, c.colour.red) << c.c << c.m << c.y << c.k;
        EXPECT_EQ(got.green, c.colour.green) << c.c << c.m << c.y << c.k;
        EXPECT_EQ(got.blue, c.colour.blue) << c.c << c.m << c.y << c.k;
    }
}

TEST(StreamPreview, PictureHasThePrintedLengthAndTheRoundedWidth) {
    StreamBuilder b;
    b.JobStart().PrintSetup(1).PageSetup(1000, 3).BandFormat("CMYK", 128 * 2).SkipPlanes(4);
    std::vector<std::uint8_t> black(128 * 2, 0);
    black[0] = 0x80;       // dot (0, 0)
    black[128 + 1] = 0x40; // dot (9, 1)
    std::vector<std::uint8_t> cyan(128 * 2, 0);
    cyan[0] = 0x40; // dot (1, 0)
    b.Raster(cyan).SkipPlanes(2).Raster(black).End(0, 1).End(0, 2);
    Error error;
    const auto pages = Pages(b.bytes, error);
    ASSERT_EQ(pages.size(), 1u) << error.Text();
    EXPECT_EQ(pages[0].lines, 4u); // one line more than printed: it is cut
    port::Image image;
    std::string why;
    ASSERT_TRUE(RenderPreview(pages[0], image, why)) << why;
    EXPECT_EQ(image.width, 1024u);
    EXPECT_EQ(image.height, 3u);
    auto px = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(px(0, 2), (std::vector<int>{0, 0, 0})); // line 2 of the page is band line 0
    EXPECT_EQ(px(1, 2), (std::vector<int>{0, 200, 255}));
    EXPECT_EQ(px(0, 0), (std::vector<int>{255, 255, 255}));

    PageSetup utility;
    utility.format = 2;
    // 970 dots round up to a multiple of 32 in format 2, 31 x 32 = 992, and of 64 in format 3, 16
    // x 64 = 1024.
    utility.printedWidth = 970;
    EXPECT_EQ(utility.ImageWidth(), 992u);
    utility.format = 3;
    EXPECT_EQ(utility.ImageWidth(), 1024u);
}

TEST(StreamDump, OneLinePerCommandWithItsFields) {
    std::vector<std::string> lines;
    Error error;
    ASSERT_TRUE(DumpStream(
        OnePageJob().bytes, [&](const std::string& l) { lines.push_back(l); }, error))
        << error.Text();
    // One line for each record of OnePageJob: 6 up to the skipped line, 3 for the first band, 5
    // for the second with its band format, then peaks, page end and job end.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "00000000  K  job start: kind 0, version 1");
    EXPECT_EQ(lines[1], "00000008  b  print set-up: compression 1 (PackBits)");
    EXPECT_NE(lines[2].find("p  page set-up: page 1, paper kind 0, format 3, 600 dpi"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("printed 60 x 6 (lines of 64 dots)"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("n  copies 2"), std::string::npos);
    EXPECT_NE(lines[4].find("u  band format: planes CMYK, 24 bytes per plane-band (3 lines of 8 bytes)"),
              std::string::npos)
        << lines[4];
    EXPECT_NE(lines[5].find("e  skip 1 blank lines"), std::string::npos);
    EXPECT_NE(lines[6].find("f  raster"), std::string::npos);
    EXPECT_NE(lines[6].find("plane C"), std::string::npos);
    EXPECT_NE(lines[7].find("E  skip 2 blank plane-bands (MY)"), std::string::npos) << lines[7];
    EXPECT_NE(lines[8].find("F  raster"), std::string::npos);
    EXPECT_NE(lines[8].find("plane K"), std::string::npos);
    EXPECT_NE(lines[13].find("plane K"), std::string::npos);
    EXPECT_NE(lines[14].find("m  page end peaks: 4 planes, 2 blocks; slot 0 max 3 (block 0) in 1 blocks"),
              std::string::npos)
        << lines[14];
    EXPECT_NE(lines[15].find("s  end: value 1, phase 1 (page end), flags 0x06 (cut, mark ends)"), std::string::npos)
        << lines[15];
    EXPECT_NE(lines[16].find("phase 2 (job end)"), std::string::npos);

    StreamBuilder form;
    form.FormHeader(u"Shelf");
    lines.clear();
    ASSERT_TRUE(DumpStream(
        OnePageJob(form).bytes, [&](const std::string& l) { lines.push_back(l); }, error));
    EXPECT_EQ(lines[0], "00000000  form file \"Shelf\", 5124 column counters per raster record");
    // 0x4c is 76, the length of the form header: offsets count from the start of the file, not of
    // the job.
    EXPECT_EQ(lines[1].substr(0, 8), "0000004c");
    // The header line shifts the records by one, so index 7 is the cyan raster that was at 6.
    EXPECT_NE(lines[7].find("counter block of 5124 columns, 0 dots"), std::string::npos) << lines[7];
}

} // namespace
} // namespace ktr::stream
