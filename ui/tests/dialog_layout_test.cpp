// Rescaling 96-dpi designs to the screen, page icons, the sheet frame, and
// pasting bitmaps.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/posix/headless/headless_dialog.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "rd/resource_ids.h"
#include "tests/support/bin_dir.h"
#include "ui/paper/cut_page.h"
#include "ui/paper/dialog_layout.h"
#include "ui/paper/paste_bitmap.h"

namespace ktr {
namespace {

// Checks how 96-dpi designs are scaled to a screen, how a property sheet's frame is fitted around
// its page, and how one bitmap is pasted into another. The resolution is passed to the layout
// calls as a pair, so the tests can try several without a real screen. Headless dialogs stand in
// for windows and record the resulting rectangles, sizes and icons. The icons come from a resource
// library that is loaded on first use and then shared by the tests through a static handle.
port::LibraryHandle Resources() {
    static port::LibraryHandle library = port::LoadLibraryFrom(FromUtf8(ktr::test::BinDirText()), u"ZRT45RD");
    return library;
}

TEST(ScaleToScreen, RoundsToNearest) {
    EXPECT_EQ(ScaleToScreen(96, 590), 590);
    EXPECT_EQ(ScaleToScreen(120, 590), 738); // 737.5
    EXPECT_EQ(ScaleToScreen(144, 362), 543);
    // The exact value is -3.75. Adding a half and truncating, which works for positive values,
    // would give -3, so negative values need their own rounding.
    EXPECT_EQ(ScaleToScreen(120, -3), -4);
}

TEST(DialogLayoutAt, DesignResolutionMovesNothingButLoadsIconsAtHalfSize) {
    // The handle stays null for the whole run if the load fails, since the static is initialised
    // once.
    ASSERT_NE(Resources(), nullptr);
    headless::HeadlessDialog page(CutPageTemplate());
    const port::Rect before = page.ControlRect(cut::kDefaults);
    // The starting value -9 is a marker: finding 0 afterwards proves that the call wrote its
    // status.
    std::int32_t status = -9;
    EXPECT_TRUE(ApplyPageLayout({96, 96}, &page, &CutPageLayout(), &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(page.windowSize(), (port::Size{590, 362}));
    EXPECT_EQ(page.ControlRect(cut::kDefaults), before);
    EXPECT_TRUE(LoadLayoutIcons({96, 96}, Resources(), &page, &CutPageLayout(), &status));
    // The icon images are 64 pixels wide for a 192-dpi screen, so at 96 dpi they load as 64 × 96 /
    // 192 = 32.
    EXPECT_EQ(port::IconSize(page.State(cut::kLabelModeIcon)->icon), (port::Size{32, 32}));
    EXPECT_TRUE(ReleaseLayoutIcons(&page, &CutPageLayout(), &status));
    // Release also clears the control's icon, so the page is not left holding a handle to a
    // released icon.
    EXPECT_EQ(page.State(cut::kLabelModeIcon)->icon, nullptr);
}

TEST(DialogLayoutAt, HundredTwentyDpiScalesPagesDialogsAndIcons) {
    headless::HeadlessDialog page(CutPageTemplate());
    std::int32_t status = -9;
    EXPECT_TRUE(ApplyPageLayout({120, 120}, &page, &CutPageLayout(), &status));
    // Both sides land on a half and round up: 590 × 1.25 = 737.5 and 362 × 1.25 = 452.5.
    EXPECT_EQ(page.windowSize(), (port::Size{738, 453}));
    EXPECT_EQ(page.ControlRect(cut::kDefaults), (port::RectAt(600, 403, 113, 30)));
    EXPECT_TRUE(LoadLayoutIcons({120, 120}, Resources(), &page, &CutPageLayout(), &status));
    EXPECT_EQ(port::IconSize(page.State(cut::kPageModeIcon)->icon), (port::Size{40, 40})); // 64 × 120 / 192
    ReleaseLayoutIcons(&page, &CutPageLayout(), &status);

    // A modal dialog adds its frame, drawn at the screen's resolution
    // already, to the scaled client size: its client area is the design
    // size scaled, 738 x 453.
    headless::HeadlessDialog dialog(CutPageTemplate(), nullptr, true);
    EXPECT_TRUE(ApplyDialogLayout({120, 120}, &dialog, &CutPageLayout(), &status));
    EXPECT_EQ(dialog.windowSize(), (port::Size{738 + headless::HeadlessDialog::kFrame.width,
                                               453 + headless::HeadlessDialog::kFrame.height}));
}

TEST(DialogLayoutAt, LargeIconsFallBackToTheSystemSize) {
    headless::HeadlessDialog page(CutPageTemplate());
    std::int32_t status = -9;
    // 64 × 300 / 192 = 100: too large for the layout.
    EXPECT_TRUE(LoadLayoutIcons({300, 300}, Resources(), &page, &CutPageLayout(), &status));
    // The fallback counts as success: the call returns true and the icon has the system's size.
    EXPECT_EQ(port::IconSize(page.State(cut::kLabelModeIcon)->icon), port::DefaultIconSize());
    // The icons are released before the same page loads its next set, so each load is paired with
    // a release.
    ReleaseLayoutIcons(&page, &CutPageLayout(), &status);
    // 64 × 297 / 192 = 99 is still accepted, which places the limit between 99 and 100 pixels.
    EXPECT_TRUE(LoadLayoutIcons({297, 297}, Resources(), &page, &CutPageLayout(), &status));
    EXPECT_EQ(port::IconSize(page.State(cut::kLabelModeIcon)->icon), (port::Size{99, 99}));
    ReleaseLayoutIcons(&page, &CutPageLayout(), &status);
}

// A sheet frame with its tab control and buttons where the template put
// them at 120 dpi; the tab control's client area as wide as `tabWidth`.
std::unique_ptr<headless::HeadlessDialog> Frame(std::int32_t tabWidth, std::int32_t tabHeight) {
    // The last argument makes this a modal dialog with a window frame, which is why the width
    // check below adds kFrame to the client size.
    auto frame = std::make_unique<headless::HeadlessDialog>(port::Size{610, 432}, nullptr, true);
    frame->AddControl(kFrameTab, port::ControlKind::Group, port::RectAt(0, 0, tabWidth, tabHeight));
    for (auto id : {kFrameOk, kFrameCancel, kFrameApply, kFrameHelp}) {
        // The buttons start with empty rectangles, so a test can tell one that was placed from one
        // that was left alone.
        frame->AddControl(id, port::ControlKind::Button, {});
    }
    return frame;
}

TEST(SheetFrame, DesignResolutionLeavesTheFrame) {
    auto frame = Frame(100, 100);
    std::int32_t status = -9;
    EXPECT_TRUE(FitSheetFrame({96, 96}, frame.get(), &kPaperPageFrame, &status));
    // At 96 dpi the call succeeds without placing anything: the OK button still has its empty
    // rectangle.
    EXPECT_EQ(frame->ControlRect(kFrameOk), port::Rect{});
}

TEST(SheetFrame, AWiderTabControlMovesTheButtons) {
    // The paper page's tab control is 598 by 389 design pixels, which gives 748 by 486 at 120 dpi.
    // A tab control of exactly that size adds no growth, so the buttons go to their plain scaled
    // places.
    const std::int32_t tabWidth = ScaleToScreen(120, 604 - 6), tabHeight = ScaleToScreen(120, 396 - 7);
    std::int32_t status = -9;
    auto exact = Frame(tabWidth, tabHeight);
    ASSERT_TRUE(FitSheetFrame({120, 120}, exact.get(), &kPaperPageFrame, &status));
    EXPECT_EQ(exact->ControlRect(kFrameOk), port::RectAt(ScaleToScreen(120, 286), ScaleToScreen(120, 402),
                                                         ScaleToScreen(120, 75), ScaleToScreen(120, 23)));

    // 20 screen pixels more at 120 dpi are 16 design pixels: the frame grows
    // by what the tab control has more on the screen, not by more.
    auto wider = Frame(tabWidth + 20, tabHeight);
    ASSERT_TRUE(FitSheetFrame({120, 120}, wider.get(), &kPaperPageFrame, &status));
    EXPECT_EQ(status, 0);
    // The four buttons shift by the same 16 design pixels and keep their width. OK moves from 286
    // to 302, which is 377.5 on the screen and rounds to 378.
    for (auto [id, left] : {std::pair{kFrameOk, 286}, {kFrameCancel, 367}, {kFrameApply, 448}, {kFrameHelp, 529}}) {
        EXPECT_EQ(wider->ControlRect(id).left, ScaleToScreen(120, left + 16)) << id;
        EXPECT_EQ(wider->ControlRect(id).width(), ScaleToScreen(120, 75)) << id;
    }
    EXPECT_EQ(wider->ControlRect(kFrameTab).width(), ScaleToScreen(120, 598 + 16));
    // The two width checks agree: 614 × 1.25 = 767.5 rounds to 768, and 748 + 20 is 768 as well.
    EXPECT_EQ(wider->ControlRect(kFrameTab).width(), tabWidth + 20);
    EXPECT_EQ(wider->windowSize().width, ScaleToScreen(120, 610 + 16) + headless::HeadlessDialog::kFrame.width);
    // The extra width must not leak into the height, so the window is as high as the one fitted
    // without growth.
    EXPECT_EQ(wider->windowSize().height, exact->windowSize().height);
}

// The document sheet at 144 dpi: the paper page fits the frame (610 x 432,
// tab control 6,7 - 604,396), then the utility page, whose own frame is
// 487 x 393 (tab control 6,7 - 481,357, OK 163,363 - 238,386), fits it
// again when its tab is first shown. The sheet keeps its size and its
// buttons stay under the tab control, where the paper page put them.
TEST(SheetFrame, TheUtilityPageKeepsThePaperPagesFrame) {
    constexpr std::int32_t dpi = 144;
    auto frame = Frame(0, 0);
    std::int32_t status = -9;
    // The rectangles are given by their edges, not as position and size: OK runs from 286 to 361
    // and is 75 wide. The tab control comes first, then OK, Cancel, Apply and Help.
    const SheetFrameLayout paper{610,
                                 432,
                                 {6, 7, 604, 396},
                                 {286, 402, 361, 425},
                                 {367, 402, 442, 425},
                                 {448, 402, 523, 425},
                                 {529, 402, 604, 425}};
    const SheetFrameLayout utility{487,
                                   393,
                                   {6, 7, 481, 357},
                                   {163, 363, 238, 386},
                                   {244, 363, 319, 386},
                                   {325, 363, 400, 386},
                                   {406, 363, 481, 386}};
    ASSERT_TRUE(FitSheetFrame({dpi, dpi}, frame.get(), &paper, &status));
    const port::Size window = frame->windowSize();
    const port::Rect ok = frame->ControlRect(kFrameOk), help = frame->ControlRect(kFrameHelp);
    // The tab control is already larger than the utility page asks for, by 598 - 475 = 123 across
    // and 389 - 350 = 39 down in design pixels. Adding that to the utility layout gives the paper
    // page's frame again: OK at 163 + 123 = 286 and 363 + 39 = 402, and a client size of 610 by
    // 432.
    ASSERT_TRUE(FitSheetFrame({dpi, dpi}, frame.get(), &utility, &status));
    EXPECT_EQ(status, 0);
    // A design pixel is 1.5 screen pixels here, so converting the tab control's size to design
    // pixels and back can shift an edge slightly; the tolerance of 2 allows for that.
    EXPECT_NEAR(frame->windowSize().width, window.width, 2);
    EXPECT_NEAR(frame->windowSize().height, window.height, 2);
    EXPECT_NEAR(frame->ControlRect(kFrameOk).left, ok.left, 2);
    EXPECT_NEAR(frame->ControlRect(kFrameOk).top, ok.top, 2);
    EXPECT_NEAR(frame->ControlRect(kFrameHelp).right, help.right, 2);
    // Comparing the two fits alone would pass if both were wrong in the same way, so the first one
    // is also checked against the design.
    EXPECT_EQ(ok, port::RectAt(ScaleToScreen(dpi, 286), ScaleToScreen(dpi, 402), ScaleToScreen(dpi, 75),
                               ScaleToScreen(dpi, 23)));
}

port::Dib Paletted(std::int32_t width, std::int32_t height, std::uint16_t bpp) {
    port::Dib dib;
    dib.width = width;
    dib.height = height;
    dib.bitsPerPixel = bpp;
    dib.colourTable = {{0, 0, 0}, {10, 20, 30}};
    // Stride depends on the width and depth set above, so the bits are sized last. Filling them
    // with 1 makes every pixel of an 8-bit bitmap use the second colour, 10, 20, 30.
    dib.bits.assign(static_cast<std::size_t>(dib.Stride()) * height, 1);
    return dib;
}

TEST(PasteBitmapInto, RefusesWhatItCannotPaste) {
    port::Dib target = port::MakeDib(10, 10);
    const port::Dib untouched = target;
    std::int32_t status = 0;
    // At 4 by 4 the bitmap would fit, so the status -5 comes from its depth of 16 bits alone.
    EXPECT_FALSE(PasteBitmap(Paletted(4, 4, 16), target, 0, 0, &status));
    EXPECT_EQ(status, -5);
    EXPECT_FALSE(PasteBitmap(port::MakeDib(7, 4), target, 4, 0, &status)); // one pixel too wide
    EXPECT_EQ(status, -4);
    // The same bound applies downwards: 4 + 7 = 11 rows do not fit into 10.
    EXPECT_FALSE(PasteBitmap(port::MakeDib(4, 7), target, 0, 4, &status));
    EXPECT_EQ(status, -4);
    // The checks come before any copying, so three refusals leave the target's bits unchanged
    // instead of partly overwritten.
    EXPECT_EQ(target.bits, untouched.bits);
}

TEST(PasteBitmapInto, CopiesRowsFromTheTopAtXY) {
    port::Dib target = port::MakeDib(10, 10);
    std::int32_t status = -9;
    // Two rows from row 8 end exactly at the target's last row, 9, so this also shows that
    // touching the edge is allowed.
    ASSERT_TRUE(PasteBitmap(Paletted(3, 2, 8), target, 6, 8, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(target.Pixel(6, 8), (port::Colour{10, 20, 30})) << "through the colour table";
    EXPECT_EQ(target.Pixel(8, 9), (port::Colour{10, 20, 30}));
    // The neighbours to the left and above keep their initial colour, which shows that the paste
    // starts exactly at 6, 8.
    EXPECT_EQ(target.Pixel(5, 8), (port::Colour{}));
    EXPECT_EQ(target.Pixel(6, 7), (port::Colour{}));

    port::Dib source = port::MakeDib(2, 2);
    // Different colours in opposite corners expose a vertical flip: with the rows reversed,
    // neither would be found at its own position.
    source.SetPixel(0, 0, {1, 2, 3});
    source.SetPixel(1, 1, {4, 5, 6});
    ASSERT_TRUE(PasteBitmap(source, target, 0, 0, &status));
    EXPECT_EQ(target.Pixel(0, 0), (port::Colour{1, 2, 3}));
    EXPECT_EQ(target.Pixel(1, 1), (port::Colour{4, 5, 6}));
}

} // namespace
} // namespace ktr
