// The layout page driven through the headless host.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/resources.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/layout_page.h"
#include "ui/paper/print_speed.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

using namespace layout_page;

// Open prepares the working settings before the page is created, because the controls take their
// first positions from them. paperOptionA carries two things: the speed in its low bits and the
// automatic choice in its top bit. The default arguments give one page per sheet, medium 1 and a
// fixed speed of 10.
class LayoutPage : public SheetFixture {
protected:
    headless::HeadlessDialog& Open(std::uint32_t pages = 1, std::int32_t mediaCode = 1, std::uint32_t option = 10) {
        // The layout setting is in the store before the sheet is started.
        EXPECT_TRUE(settings().WriteDword(pd::APUI_DWPRINTLAYOUT, 1));
        EXPECT_EQ(StartDocumentSheet(), 1);
        DevMode& dm = Working();
        dm.pagesPerSide = pages;
        dm.colourBlock.mediaCode = mediaCode;
        dm.paperOptionA = option;
        return OpenPage(kTemplate);
    }
    DevMode& Working() { return CurrentSheet()->working; }
};

TEST(PrintSpeed, PositionsAndTexts) {
    // The index is the slider position. Steps are even up to 10 and then widen, so position 5 is
    // speed 10 and position 6 is already 12.
    const std::uint32_t values[] = {5, 6, 7, 8, 9, 10, 12, 16, 20};
    for (std::int32_t p = 0; p <= 8; ++p) {
        EXPECT_EQ(SpeedOfPosition(p), values[p]);
        EXPECT_EQ(PositionOfSpeed(values[p]), p);
    }
    // A speed can have a text without being in the table above: 15 lies between 12 and 16. Speed
    // 11 has neither, and gives an empty result.
    EXPECT_EQ(SpeedText(15), 4965u) << "no slider position, but a text";
    EXPECT_EQ(SpeedText(20), 4967u);
    EXPECT_FALSE(SpeedText(11));
}

// The eight icon controls hold their icons from the resource library once
// the page is up, at half their natural size at 96 dpi.
TEST_F(LayoutPage, TheIconControlsShowTheirIcons) {
    auto& page = Open();
    for (port::ControlId id : {1262u, 1198u, 1184u, 1185u, 1244u, 1245u, 1246u, 1247u}) {
        // Both pointers are checked before use, so a missing control or icon ends the test with
        // its number instead of a crash.
        ASSERT_NE(page.State(id), nullptr) << id;
        ASSERT_NE(page.State(id)->icon, nullptr) << "icon control " << id << " is empty";
        EXPECT_EQ(port::IconSize(page.State(id)->icon), (port::Size{32, 32})) << id;
    }
}

TEST_F(LayoutPage, TheSliderAndTheAutomaticChoice) {
    auto& page = Open();
    EXPECT_FALSE(page.IsShown(kPages)) << "pages per sheet are hidden";
    EXPECT_FALSE(page.IsEnabled(kBorder));
    // Positions 0 to 8 are the nine speeds of the table.
    EXPECT_EQ(page.State(kSpeed)->high, 8);
    EXPECT_EQ(page.Position(kSpeed), 5);
    EXPECT_EQ(page.Text(kSpeedText), u"10 cm/s ");
    ASSERT_TRUE(page.ScrollTo(kSpeed, 6));
    EXPECT_EQ(Working().paperOptionA, 12u);
    EXPECT_EQ(page.Text(kSpeedText), u"12 cm/s ");
    EXPECT_TRUE(page.changed());
    EXPECT_EQ(page.Text(kSettingsName), u"Current Settings");
    ASSERT_TRUE(page.Click(kAutomatic));
    // The automatic choice sets the top bit and leaves 12 in the low bits. That is how clearing
    // the box below gets the old speed back.
    EXPECT_EQ(Working().paperOptionA, 0x80000000u | 12);
    EXPECT_FALSE(page.IsEnabled(kSpeed));
    // The slow icon has a second version for the automatic state, and the two trade places.
    EXPECT_TRUE(page.IsShown(kAutoSlowIcon));
    EXPECT_FALSE(page.IsShown(kSlowIcon));
    ASSERT_TRUE(page.Click(kAutomatic));
    EXPECT_EQ(Working().paperOptionA, 12u);
}

TEST_F(LayoutPage, SlowMediaLimitsTheSlider) {
    // Opens with medium 2, the automatic bit set and speed 20, a combination the slider cannot
    // show for this medium.
    auto& page = Open(1, 2, 0x80000000u | 20);
    // Position 5 is speed 10, the highest this medium allows.
    EXPECT_EQ(page.State(kSpeed)->high, 5);
    EXPECT_FALSE(page.IsChecked(kAutomatic));
    EXPECT_FALSE(page.IsEnabled(kAutomatic));
    EXPECT_EQ(page.Position(kSpeed), 5) << "a value above 10 shows at position 5";
    // Opening the page changes what is shown, not what is stored: bit and speed survive until the
    // user moves something.
    EXPECT_EQ(Working().paperOptionA, 0x80000000u | 20) << "only the check box is cleared";
}

TEST_F(LayoutPage, TheHiddenPagesPerSheetListIsFilled) {
    auto& page = Open(4);
    const auto* list = page.State(kPages);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->shown);
    ASSERT_EQ(list->items.size(), 6u);
    // The six texts are numbered in sequence, 4929 to 4934, in the order of the list.
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(list->items[i], LoadUiText(4929 + i)) << i;
    // The list holds positions, not page counts: four pages per sheet is the third item.
    EXPECT_EQ(list->selected, 2) << "4 pages per sheet";
}

TEST_F(LayoutPage, PageOrderOnlyWithOnePagePerSheet) {
    auto& four = Open(4);
    EXPECT_FALSE(four.IsEnabled(kNormalOrder));
    EXPECT_FALSE(four.IsEnabled(kReverseOrder));
    // Open starts a sheet of its own, so the first page and its sheet are ended before the second
    // call.
    four.Close();
    DestroySheet();
    auto& one = Open(1);
    ASSERT_TRUE(one.Click(kReverseOrder));
    EXPECT_EQ(Working().pageOrder, 1u);
    ASSERT_TRUE(one.Click(kDefaults));
    EXPECT_EQ(Working().pageOrder, Default().pageOrder);
    EXPECT_EQ(Working().paperOptionA, Default().paperOptionA);
}

TEST_F(LayoutPage, ThePictureDrawsTheBorderGrid) {
    auto& page = Open(4);
    // The border is set after the page is open. The picture reads the working settings when it is
    // painted, so no control has to be touched.
    Working().pageBorder = 1;
    const std::filesystem::path folder = KTR_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(page.PaintPng(kPicture, (folder / "layout-page-picture.png").string()));
    const auto gridPixels = [&] {
        const port::Dib picture = page.Paint(kPicture);
        std::int32_t n = 0;
        for (std::int32_t y = 0; y < picture.height; ++y) {
            // Only pixels of exactly the grid colour count, so page and background do not add to
            // the sum.
            for (std::int32_t x = 0; x < picture.width; ++x) n += picture.Pixel(x, y) == kGrid ? 1 : 0;
        }
        return n;
    };
    // A frame and one line each way, one pixel wide, inside 90 % of the page.
    const std::int32_t withBorder = gridPixels();
    EXPECT_GT(withBorder, 400);
    Working().pageBorder = 0;
    // Zero without the border also proves that nothing else in the picture uses the grid colour,
    // so the count above was the grid alone.
    EXPECT_EQ(gridPixels(), 0);
}

} // namespace
} // namespace ktr::test
