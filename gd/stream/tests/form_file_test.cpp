// Form files as the stored-form settings read them: the validity walk, the
// information text and the first-page preview with its codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "gd/stream/form_information.h"
#include "gd/stream/form_preview.h"
#include "gd/stream/form_walk.h"
#include "gd/stream/tests/stream_builder.h"

namespace ktr::stream::test {
namespace {

// One page of 64 x 2 dots, CMYK, one band of 2 lines; the first line holds
// cyan, magenta, yellow, black, blue (C+M) and dark green (C+M+Y) dots.
StreamBuilder OnePage(std::uint8_t compression = 1, bool form = true) {
    StreamBuilder s;
    if (form) s.FormHeader(u"Sample");
    // 64 dots take 8 bytes a line, so 2 lines make the 16 bytes per plane given to the band
    // format.
    s.JobStart().PrintSetup(compression).PageSetup(64, 2).Copies(1).BandFormat("CMYK", 16);
    // The top bit is the leftmost dot. Cyan 0x8C sets dots 0, 4 and 5, magenta 0x4C sets 1, 4 and
    // 5, yellow 0x24 sets 2 and 5, black 0x10 sets 3. The other bytes are zero, so the second line
    // stays blank.
    const std::uint8_t c[16] = {0x80 | 0x08 | 0x04}, m[16] = {0x40 | 0x08 | 0x04}, y[16] = {0x20 | 0x04},
                       k[16] = {0x10};
    // Planes must go out in the order the band format names them, one raster record each.
    for (const std::uint8_t* plane : {c, m, y, k}) {
        const std::vector<std::uint8_t> band(plane, plane + 16);
        if (compression == 1) {
            s.Raster(band);
        } else if (compression == 0) {
            s.RasterData(band);
        } else if (compression == 2) {
            std::vector<std::uint8_t> data{3}; // a literal of (3 + 1) x 4 bytes
            data.insert(data.end(), band.begin(), band.end());
            s.RasterData(data);
        } else {
            // Mode 4: the first group literally, then a run of the zero group.
            std::vector<std::uint8_t> data{0, band[0], 0, 0, 0, 0xFE, 0, 0, 0, 0};
            // The control byte 0 announces one literal group of 4 bytes; 0xFE is -2, a run of 3
            // groups, or 12 bytes. Together they fill the 16-byte band. Mode 3 takes this branch
            // as well, and the code test below expects it to be refused for its mode.
            s.RasterData(data);
        }
    }
    // Phase 1 ends the page and phase 2 the job; both are needed for a whole stream.
    s.End(0, 1).End(0, 2);
    return s;
}

TEST(FormWalk, ValidFormsAndWhereOthersStop) {
    const auto valid = WalkFormFile(OnePage().bytes);
    EXPECT_TRUE(valid.valid) << valid.error.Text();
    EXPECT_EQ(valid.name, u"Sample");
    ASSERT_EQ(valid.pages.size(), 1u);
    // One band in four planes gives four raster records.
    EXPECT_EQ(valid.rasterRecords, 4u);
    ASSERT_TRUE(valid.firstPage);
    EXPECT_EQ(valid.firstPage->printedWidth, 64u);

    auto bad76 = OnePage().bytes;
    // Offset 76 is where a command begins, so replacing its ESC with 0x1C must stop the walk
    // exactly there.
    bad76[76] = 0x1C;
    auto noJobEnd = OnePage().bytes;
    // The job end is the last 8 bytes. Without it the stream stops after its page end, and the
    // error is placed at the new end of the data.
    noJobEnd.resize(noJobEnd.size() - 8);
    auto cutCounters = OnePage().bytes;
    cutCounters.resize(200);
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t offset;
    } cases[] = {
        {"a byte other than ESC at offset 76", bad76, 76},
        {"a page end but no job end", noJobEnd, noJobEnd.size()},
        {"a counter block cut short", cutCounters, 0},
        {"a command stream without the head", OnePage(1, false).bytes, 0},
    };
    for (const auto& k : cases) {
        const FormWalk walk = WalkFormFile(k.bytes);
        EXPECT_FALSE(walk.valid) << k.what;
        // A zero offset in the table means the position is not compared; those cases still have to
        // fail with a message.
        if (k.offset != 0) {
            EXPECT_EQ(walk.error.offset, k.offset) << k.what;
        }
        EXPECT_FALSE(walk.error.message.empty()) << k.what;
    }
    // Not valid, but its page can still be shown.
    EXPECT_TRUE(RenderFormPreview(noJobEnd).rendered);
}

TEST(FormPreview, InkColoursInEveryCompressionMode) {
    // The same page is encoded in each supported mode, so the expected colours do not depend on
    // the mode.
    for (const std::uint8_t mode : std::initializer_list<std::uint8_t>{0, 1, 2, 4}) {
        SCOPED_TRACE(int{mode});
        const FormPreview p = RenderFormPreview(OnePage(mode).bytes);
        ASSERT_TRUE(p.rendered) << p.error;
        EXPECT_EQ(p.image.width, 64u);
        EXPECT_EQ(p.image.height, 2u);
        auto at = [&](std::size_t x, std::size_t y) {
            // Pixels are three bytes each, red first, in rows of 64: dot (1, 0) starts at byte 3
            // and dot (0, 1) at byte 192.
            const std::uint8_t* px = p.image.pixels.data() + (y * 64 + x) * 3;
            return std::vector<int>{px[0], px[1], px[2]};
        };
        EXPECT_EQ(at(0, 0), (std::vector<int>{0, 200, 255})); // cyan
        EXPECT_EQ(at(1, 0), (std::vector<int>{255, 0, 128})); // magenta
        EXPECT_EQ(at(2, 0), (std::vector<int>{255, 255, 0})); // yellow
        EXPECT_EQ(at(3, 0), (std::vector<int>{0, 0, 0}));     // black
        if (mode != 4) {
            EXPECT_EQ(at(4, 0), (std::vector<int>{0, 0, 255})); // cyan and magenta
            EXPECT_EQ(at(5, 0), (std::vector<int>{0, 128, 0})); // all three
        }
        // Dot 6 has no bit in any plane and must show as white paper.
        EXPECT_EQ(at(6, 0), (std::vector<int>{255, 255, 255}));
    }
}

TEST(FormPreview, CodesOfPagesThatCannotBeShown) {
    StreamBuilder noPageEnd;
    // The job end follows the page set-up directly, so no page is ever closed.
    noPageEnd.FormHeader(u"x").JobStart().PrintSetup(1).PageSetup(64, 2).End(0, 2);
    StreamBuilder noJobStart;
    // Both ends are present here, which leaves the absent job start as the reason for the code.
    noJobStart.FormHeader(u"x").PrintSetup(1).PageSetup(64, 2).End(0, 1).End(0, 2);
    const struct {
        std::vector<std::uint8_t> bytes;
        FormPreviewCode code;
    } cases[] = {
        {OnePage(3).bytes, FormPreviewCode::UnsupportedCompression},
        {noPageEnd.bytes, FormPreviewCode::NoPageEnd},
        {noJobStart.bytes, FormPreviewCode::NoJobStart},
    };
    for (const auto& k : cases) {
        const FormPreview p = RenderFormPreview(k.bytes);
        EXPECT_FALSE(p.rendered);
        EXPECT_EQ(p.code, k.code);
    }
    // The explicit path type selects the overload that opens a file, rather than the one that
    // takes bytes.
    EXPECT_EQ(RenderFormPreview(std::filesystem::path()).code, FormPreviewCode::EmptyPath);
    EXPECT_EQ(RenderFormPreview(std::filesystem::path("/no/such/form.ofe")).code, FormPreviewCode::NotFound);

    // Format 3 rounds the printed width up to 64 dots.
    StreamBuilder wide;
    // The rounding is (1000 + 63) / 64 = 16 units, or 1024 dots, which is 128 bytes for a line of
    // the one plane. The skip covers the page's single line, so no raster record is needed.
    wide.FormHeader(u"w").JobStart().PrintSetup(1).PageSetup(1000, 1).BandFormat("K", 128).SkipLines(1).End(0, 1).End(
        0, 2);
    const FormPreview p = RenderFormPreview(wide.bytes);
    ASSERT_TRUE(p.rendered) << p.error;
    EXPECT_EQ(p.image.width, 1024u);
}

TEST(FormInformation, PaperTypesAndLengths) {
    PageSetup s;
    // Side liners change the text for kinds 0 and 3, and the no-gap flag changes it again for kind
    // 3. Kinds 2 and 7 share a text.
    const struct {
        std::uint8_t kind, liners, noGap;
        std::uint32_t text;
    } kinds[] = {
        {0, 0, 0, 4777}, {0, 1, 0, 4778}, {1, 0, 0, 4779},  {2, 0, 0, 4793},  {7, 0, 0, 4793},  {3, 0, 0, 4780},
        {3, 1, 0, 4781}, {3, 1, 1, 4782}, {16, 0, 0, 4788}, {17, 0, 0, 4790}, {19, 0, 0, 4789}, {9, 0, 0, 4794},
    };
    // Each row sets all three fields, so nothing carries over from the row before.
    for (const auto& k : kinds) {
        s.paperKind = k.kind;
        s.sideLiners = k.liners;
        s.noGap = k.noGap;
        EXPECT_EQ(PaperTypeText(s), k.text) << int{k.kind};
    }

    // Clears the values left by the last row of the table before the lengths are set.
    s = {};
    s.paperKind = 1;
    s.storedPage = 0x1A;
    s.paperWidth = 1181; // 50.0 mm, 1.97 in at 600 dpi
    s.paperLength = 600;
    s.topMargin = 35;
    s.leftMargin = 0;
    s.printedWidth = 1116;
    s.printedLength = 2400;
    s.resolution = 600;
    // Stands in for the text table: each identifier prints as itself in angle brackets, so the
    // expected strings show which texts are used and in what order. The two unit texts have to be
    // real number formats because the lengths are printed through them.
    auto text = [](std::uint32_t id) -> std::u16string {
        if (id == kTextMillimetres) return u"%.1f mm\r\n";
        if (id == kTextInches) return u"%.2f in\r\n";
        const std::string n = "<" + std::to_string(id) + ">";
        return {n.begin(), n.end()};
    };
    // Lengths are dots / 600 x 25.4: the top margin of 35 dots gives 1.48, shown as 1.5 mm, and
    // 2400 dots give 101.6 mm. The stored page 0x1A prints as four hex digits.
    EXPECT_EQ(FormInformationText(s, false, text),
              u"<4795>001a\r\n<4798><4779>\r\n<4796>50.0 mm\r\n<4797>25.4 mm\r\n<4799>1.5 mm\r\n<4800>0.0 mm\r\n"
              u"<4801>47.2 mm\r\n<4802>101.6 mm\r\n<4805><4806>\r\n");
    // The same dots at twice the resolution are half as long: 1181 / 1200 gives 0.98 in and 600 /
    // 1200 gives 0.50 in.
    s.resolution = 1200;
    EXPECT_EQ(FormInformationText(s, true, text),
              u"<4795>001a\r\n<4798><4779>\r\n<4796>0.98 in\r\n<4797>0.50 in\r\n<4799>0.03 in\r\n<4800>0.00 in\r\n"
              u"<4801>0.93 in\r\n<4802>2.00 in\r\n<4805><4807>\r\n");
}

} // namespace
} // namespace ktr::stream::test
