// The paper preview's size picture: the stock drawn to scale, and its
// width and length texts.
#include <gtest/gtest.h>

#include <array>

#include "platform/dib_canvas.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/paper_preview.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

// Gives a printer and a sheet to the tests that draw or format texts. The shape and canvas tests
// call plain functions and need neither.
class PaperPreview : public SheetFixture {};

TEST(PaperShape, LabelWithAGapIsShrunkTopAndBottom) {
    PaperRecord label{};
    label.paperKind = kPaperKindLabelOnLiner;
    label.paperWidth = 500;
    label.paperLength = 300;
    label.labelGap = 30;
    // Half the control's width gives 100, and the height follows the stock: 100 x 330 / 500 = 66.
    // Centring leaves (200 - 100) / 2 = 50 on the left and (200 - 66) / 2 = 67 on top.
    const PaperShape shape = PaperShapeFor(label, {200, 200});
    // 500 wide by 330 long: landscape, half the control wide.
    EXPECT_EQ(shape.outer.width(), 100);
    EXPECT_EQ(shape.outer.height(), 66);
    EXPECT_EQ(shape.outer.left, 50);
    EXPECT_EQ(shape.outer.top, 67);
    // The gap takes its share of the height at either end: 66 x 30 / 330 = 6 rows. The sides have
    // no gap.
    EXPECT_EQ(shape.paper.top - shape.outer.top, 66 * 30 / 330);
    EXPECT_EQ(shape.outer.bottom - shape.paper.bottom, 66 * 30 / 330);
    EXPECT_EQ(shape.paper.left, shape.outer.left);
    EXPECT_EQ(shape.paper.right, shape.outer.right);

    PaperRecord tall = label;
    tall.paperKind = 130; // continuous: no gap drawn
    tall.paperWidth = 300;
    tall.paperLength = 600;
    // Taller than wide, so the height is halved instead: 50, with a width of 50 x 300 / 600 = 25.
    const PaperShape t = PaperShapeFor(tall, {200, 100});
    EXPECT_EQ(t.outer.height(), 50);
    EXPECT_EQ(t.outer.width(), 25);
    EXPECT_EQ(t.paper, t.outer);

    // A paper without a width gives an empty shape instead of a division by zero.
    tall.paperWidth = 0;
    EXPECT_EQ(PaperShapeFor(tall, {200, 100}).outer.width(), 0);
}

// Pictures put into a box keep their shape and sit in its middle; a
// halftoned picture shrunk to one pixel is the mean of its pixels.
TEST(CanvasPictures, FitCentredAndHalftoned) {
    struct Case {
        port::Size picture, box;
        port::Rect placed;
    };
    const Case cases[] = {
        {{64, 2}, {226, 110}, {0, 51, 226, 58}},  // wide: full width, 7 rows, 51 and 52 left over
        {{10, 100}, {200, 50}, {97, 0, 102, 50}}, // tall: full height, 5 columns
        {{20, 10}, {40, 20}, {0, 0, 40, 20}},     // the box's own shape
        {{0, 10}, {40, 20}, {}},
    };
    for (const Case& c : cases) {
        // A picture without a width gives an empty rectangle. The first case keeps its shape with
        // 2 x 226 / 64 = 7 rows.
        const port::Rect r = port::FitCentred(c.picture, c.box);
        EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
                  (std::array{c.placed.left, c.placed.top, c.placed.right, c.placed.bottom}))
            << c.picture.width << " x " << c.picture.height;
    }
    port::Dib picture = port::MakeDib(2, 2);
    picture.SetPixel(0, 0, {0, 0, 0});
    picture.SetPixel(1, 0, {255, 255, 255});
    picture.SetPixel(0, 1, {0, 0, 0});
    picture.SetPixel(1, 1, {255, 255, 255});
    port::Dib target = port::MakeDib(1, 1);
    port::DibCanvas canvas(target);
    canvas.HalftoneBitmap(picture, {0, 0, 1, 1});
    // Two black and two white pixels have a mean of 127.5, which is rounded up to 128.
    EXPECT_EQ(target.Pixel(0, 0).red, 128);
    canvas.StretchBitmap(picture, {0, 0, 1, 1});
    EXPECT_EQ(target.Pixel(0, 0).red, 0) << "plain stretching picks one pixel";
}

TEST_F(PaperPreview, DrawsShadowStockLabelAndShadedTexts) {
    ASSERT_EQ(StartDocumentSheet(), 1);
    DevMode dm = Default();
    dm.currentPaper.paperKind = kPaperKindLabelOnLiner;
    dm.currentPaper.paperWidth = 500;
    dm.currentPaper.paperLength = 300;
    dm.currentPaper.labelGap = 30;
    dm.currentPaper.leftLiner = 0;
    dm.currentPaper.rightLiner = 0;
    dm.inchUnits = 0;
    port::Dib dib = port::MakeDib(200, 200);
    port::DibCanvas canvas(dib);
    DrawPaperPreview(CurrentSheet()->resources, canvas, dm, 4);
    EXPECT_EQ(dib.Pixel(100, 100), kPreviewPaper);
    // The stock covers rows 67 to 133 as in the shape test, and its gap takes the first 6, so row
    // 68 shows stock and row 100 the label.
    EXPECT_EQ(dib.Pixel(100, 68), kPreviewStock) << "the gap above the label";
    EXPECT_EQ(dib.Pixel(151, 134), kPreviewShadow);
    ASSERT_EQ(canvas.texts().size(), 6u);
    EXPECT_EQ(canvas.texts()[2].text, u"50.0 mm");
    EXPECT_EQ(canvas.texts()[2].style.colour, kPreviewTextShade);
    EXPECT_EQ(canvas.texts()[3].anchor.y, 10);
    // Text 2 is the shade and text 3 the text over it, two pixels further left.
    EXPECT_EQ(canvas.texts()[2].anchor.x, canvas.texts()[3].anchor.x + 2);
    // The length shown is the label's own 300, without the gap of 30.
    EXPECT_EQ(canvas.texts()[5].text, u"30.0 mm");
    EXPECT_EQ(canvas.texts()[5].style.rotation, 270);
    EXPECT_EQ(canvas.texts()[5].anchor.x, 175);
}

TEST_F(PaperPreview, InchesWithTwoDecimalsAndTheLocalesMark) {
    ASSERT_EQ(StartDocumentSheet(), 1);
    // 1000 tenths of a millimetre / 254 = 3.937, shown with two decimals; millimetres get one.
    EXPECT_EQ(PaperLengthText(1000, true), u"3.94 in");
    headless::SetDecimalSeparator(u',');
    EXPECT_EQ(PaperLengthText(1000, false), u"100,0 mm");
    EXPECT_EQ(PaperPreviewControl(3), 1163u);
    EXPECT_EQ(PaperPictureControl(2), 1105u);
    // Position 3 has a preview control but no picture control, which is reported as 0.
    EXPECT_EQ(PaperPictureControl(3), 0u);
}

} // namespace
} // namespace ktr::test
