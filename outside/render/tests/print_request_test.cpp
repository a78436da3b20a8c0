/*
 * Checks how a print request becomes a device mode: what an empty request yields, where each given
 * value lands, and which values are refused. Most tests go through the fixture's JobDevMode; the
 * refusals call BuildJobDevMode directly to read its error. The last test prints two pages to see
 * the cutter settings arrive in the output.
 */
#include <gtest/gtest.h>

#include "outside/render/tests/render_fixture.h"
#include "platform/text.h"

namespace ktr::render::test {
namespace {

using PrintRequestTest = RenderFixture;

TEST_F(PrintRequestTest, DefaultsComeFromTheModelAndAPaperFromTheTable) {
    DevMode dm = JobDevMode({});
    EXPECT_TRUE(IsDriverDevMode(dm));
    // Follows the build's own default, so the test holds whichever way that constant is set.
    EXPECT_EQ(dm.monoBands, kOneBitBandsByDefault ? 1u : 0u);
    EXPECT_EQ(dm.colourBlock.planeCount, 4);

    PrintRequest request;
    request.paper = 305;
    request.resolution = 1200;
    request.copies = 3;
    request.landscape = true;
    request.blackOnly = true;
    request.oneBitBands = false;
    request.cutControl = 1;
    request.cutValue = 2;
    request.cutInterval = 4;
    request.cutFlags = 0x20;
    dm = JobDevMode(request);
    EXPECT_EQ(dm.currentPaper.paperNumber, 305u);
    EXPECT_EQ(dm.dmPaperSize, 305);
    // A label on a liner is as wide as the label and its liners, as long
    // as the label and its gap.
    EXPECT_EQ(dm.dmPaperWidth, 1000 + 30 + 30);
    EXPECT_EQ(dm.dmPaperLength, 600 + 30);
    EXPECT_EQ(FieldText(dm.dmFormName), FieldText(dm.currentPaper.paperName));
    EXPECT_EQ(dm.dmYResolution, 1200);
    // The one requested resolution has to appear in both fields.
    EXPECT_EQ(dm.dmPrintQuality, 1200);
    EXPECT_EQ(dm.dmCopies, 3);
    EXPECT_EQ(dm.dmOrientation, 2);
    EXPECT_EQ(dm.colourBlock.planeCount, 1);
    // Black only and one-bit bands are separate choices: one plane, yet no one-bit bands.
    EXPECT_EQ(dm.monoBands, 0u);
    EXPECT_EQ(dm.cutControl, 1u);
    EXPECT_EQ(dm.cutValue, 2u);
    EXPECT_EQ(dm.cutInterval, 4u);
    EXPECT_EQ(dm.cutFlags, 0x20u);
}

TEST_F(PrintRequestTest, ThePrintersOwnDeviceModeIsTheStart) {
    DevMode own = JobDevMode({});
    own.dmCopies = 7;
    own.colourBlock.planeCount = 1;
    // Stored in the printer itself; the empty request below must then leave the 7 copies and the
    // single plane as they are.
    ASSERT_TRUE(port::SetPrinterDevMode(printer(), BytesOf(own))) << port::LastError();
    const DevMode dm = JobDevMode({});
    EXPECT_EQ(dm.dmCopies, 7);
    EXPECT_EQ(dm.colourBlock.planeCount, 1);
}

TEST_F(PrintRequestTest, ValuesOutOfRangeAreRefused) {
    struct Case {
        const char* name;
        PrintRequest request;
        const char* message;
    };
    std::vector<Case> cases(5);
    cases[0] = {"unknown paper", {}, "paper 999 is not in the printer's paper table"};
    cases[0].request.paper = 999;
    cases[1] = {"resolution", {}, "resolution must be 600 or 1200"};
    cases[1].request.resolution = 300;
    cases[2] = {"no copies", {}, "copies must be from 1 to"};
    // Zero and -1 test the lower limit, 100000 the upper one.
    cases[2].request.copies = 0;
    cases[3] = {"too many copies", {}, "copies must be from 1 to"};
    cases[3].request.copies = 100000;
    cases[4] = {"negative copies", {}, "copies must be from 1 to"};
    cases[4].request.copies = -1;
    for (const auto& c : cases) {
        DevMode dm{};
        std::string error;
        EXPECT_FALSE(BuildJobDevMode(printer(), c.request, dm, error)) << c.name;
        // Only a part of the message is compared; for copies it ends before the upper limit, so
        // that number is not fixed here.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// The cutter fields reach the page ends: cut after every page.
TEST_F(PrintRequestTest, CutterFieldsReachThePageEnds) {
    PrintRequest request;
    request.paper = 300;
    request.cutControl = 1;
    request.cutFlags = 0x110; // cut every page
    const DevMode dm = JobDevMode(request);
    // Two pages, so that a page end in the middle of the document is checked as well as the last
    // one.
    const auto pages = Pages(Print({Cells(20, 20, 4, 1), Cells(20, 20, 4, 2)}, dm, {}));
    ASSERT_EQ(pages.size(), 2u);
    // Looks at the one bit only, leaving the other flags of the page end open.
    for (const auto& page : pages) EXPECT_EQ(page.end.flags & 0x2, 0x2) << page.number;
}

} // namespace
} // namespace ktr::render::test
