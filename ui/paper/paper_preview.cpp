/*
 * Draws two views of the current paper from a device mode: a scaled outline with its name and
 * measurements, and a composed picture with an illustration chosen by paper kind and aspect. The
 * outline's geometry is worked out apart from the drawing, which then paints from back to front.
 * View numbers start at 1 and select both the control id and the background bitmap. Nothing is
 * kept between calls, so each drawing follows the device mode it is given.
 */
#include "ui/paper/paper_preview.h"

#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "rd/resource_ids.h"
#include "ui/core/numeric_edit.h"
#include "ui/core/page_services.h"
#include "ui/core/screen_dpi.h"
#include "ui/paper/dialog_layout.h"
#include "ui/paper/paste_bitmap.h"

namespace ktr {

namespace {

// Indexed by view - 1, so the order is the view numbering: view 2 gives 1103, the paper page's own
// size preview.
constexpr port::ControlId kPreviewControls[] = {1077, 1103, 1163, 1300, 1299};
constexpr port::ControlId kPictureControls[] = {1078, 1105};
// Added to the rectangle as it is, while the text offsets below go through ScaleToScreen first.
constexpr std::int32_t kShadowOffset = 3;
constexpr std::int32_t kTextShadeOffset = 2;
constexpr std::int32_t kNameAboveBottom = 20;
constexpr std::int32_t kWidthBelowTop = 10;
constexpr std::int32_t kLengthLeftOfRight = 25;
constexpr std::int32_t kLengthRotation = 270;
// Kinds from this value up are treated as continuous stock when the picture is chosen.
constexpr std::uint32_t kFirstContinuousKind = 128;
// Both positions are pixels of the unstretched base picture, so they need no scaling for screen
// resolution.
constexpr port::Point kLabelIllustrationAt{18, 47};
constexpr port::Point kContinuousIllustrationAt{4, 70};
// Aspect limits of the illustrations: at most 0.9 is tall, at least 1.1 wide.
constexpr double kTallAspect = 0.9;
constexpr double kWideAspect = 1.1;

// Kinds whose gap and liners belong to the stock drawn around the label.
bool HasGapAndLiners(std::uint32_t kind) { return kind == 0 || kind == kPaperKindLabelOnLiner || kind == 16; }

// The shade goes first, so the black text lands on top of it. Both axes use the horizontal
// resolution, which keeps the offset diagonal.
void ShadedText(port::Canvas& canvas, std::u16string_view text, port::Point at, std::int32_t rotation) {
    const std::int32_t shade = ScaleToScreen(CurrentScreenDpi().x, kTextShadeOffset);
    port::TextStyle style;
    style.align = port::TextAlign::Centre;
    style.rotation = rotation;
    style.colour = kPreviewTextShade;
    canvas.Text(text, {at.x + shade, at.y + shade}, style);
    style.colour = {0, 0, 0};
    canvas.Text(text, at, style);
}

} // namespace

// A view outside 1 to 5 gives 0 instead of reading past the table.
port::ControlId PaperPreviewControl(std::int32_t view) {
    return view >= 1 && view <= 5 ? kPreviewControls[view - 1] : 0;
}

port::ControlId PaperPictureControl(std::int32_t view) {
    return view >= 1 && view <= 2 ? kPictureControls[view - 1] : 0;
}

// Fits the stock into the canvas, centred, with its longer side at half the matching extent. On a
// 200 by 200 canvas, a label 1000 wide and 500 long with liners of 20 and a gap of 100 counts as
// 1040 by 600. It is drawn 100 by 57 at left 50, top 71.
PaperShape PaperShapeFor(const PaperRecord& paper, port::Size extent) {
    const bool stock = HasGapAndLiners(paper.paperKind);
    const std::int64_t width = paper.paperWidth + (stock ? paper.leftLiner + paper.rightLiner : 0);
    const std::int64_t length = paper.paperLength + (stock ? paper.labelGap : 0);
    // The zero tests protect the divisions below. The empty shape tells DrawPaperPreview to paint
    // no paper.
    if (paper.paperWidth == 0 || paper.paperLength == 0 || width == 0 || length == 0) return {};
    std::int64_t drawnWidth = 0, drawnHeight = 0;
    if (width < length) {
        drawnHeight = extent.height / 2;
        // The product is 64-bit and the division rounds down, so a very long strip can reach width
        // 0: at drawn height 75, 100 by 10000 gives 7500 / 10000 = 0, and the caller then skips
        // it.
        drawnWidth = drawnHeight * width / length;
    } else {
        drawnWidth = extent.width / 2;
        drawnHeight = drawnWidth * length / width;
    }
    const auto left = static_cast<std::int32_t>((extent.width - drawnWidth) / 2);
    const auto top = static_cast<std::int32_t>((extent.height - drawnHeight) / 2);
    PaperShape shape;
    shape.outer =
        port::RectAt(left, top, static_cast<std::int32_t>(drawnWidth), static_cast<std::int32_t>(drawnHeight));
    shape.paper = shape.outer;
    if (stock) {
        // One share comes off the top and one off the bottom. With a drawn height of 57, gap 100
        // and length 500, that is 5700 / 600 = 9.
        const auto gapShare =
            static_cast<std::int32_t>(drawnHeight * paper.labelGap / (paper.labelGap + paper.paperLength));
        shape.paper.top += gapShare;
        shape.paper.bottom -= gapShare;
        shape.paper.left += static_cast<std::int32_t>(drawnWidth * paper.leftLiner / width);
        shape.paper.right -= static_cast<std::int32_t>(drawnWidth * paper.rightLiner / width);
    }
    return shape;
}

std::u16string PaperLengthText(std::uint32_t tenths, bool inches) {
    const char16_t separator = port::DecimalSeparator();
    if (inches) {
        // Converts tenths of a millimetre to hundredths of an inch, and adding 127, half of 254,
        // rounds to nearest. 1000 gives 100127 / 254 = 394, or 3.94 inches. Widening before the
        // multiplication prevents 32-bit overflow.
        const auto hundredths = static_cast<std::int32_t>((static_cast<std::int64_t>(tenths) * 100 + 127) / 254);
        return FormatDecimal(hundredths, 2, separator) + u" " + LoadUiText(kTextUnitInch);
    }
    return FormatDecimal(static_cast<std::int32_t>(tenths), 1, separator) + u" " + LoadUiText(kTextUnitMillimetre);
}

void DrawPaperPreview(port::LibraryHandle resources, port::Canvas& canvas, const DevMode& dm, std::int32_t view) {
    const port::Size extent = canvas.Extent();
    const std::uint32_t background =
        (view == 2 || view == 3) ? rd::kBitmapPreviewBackgroundSmall : rd::kBitmapPreviewBackground;
    // Without the bitmap the drawing simply goes on over whatever the canvas already holds.
    if (auto bitmap = port::LoadBitmapResource(resources, background)) {
        canvas.StretchBitmap(*bitmap, {0, 0, extent.width, extent.height});
    }
    const PaperRecord& paper = dm.currentPaper;
    const PaperShape shape = PaperShapeFor(paper, extent);
    // Only the rectangles depend on a usable shape; the name and both measurements are drawn even
    // for a paper of zero size.
    if (shape.outer.width() > 0) {
        port::Rect shadow = shape.outer;
        shadow.left += kShadowOffset;
        shadow.right += kShadowOffset;
        shadow.top += kShadowOffset;
        shadow.bottom += kShadowOffset;
        canvas.FillRect(shadow, kPreviewShadow);
        // Must use the same test as PaperShapeFor, as only then does the stock extend beyond the
        // paper. The paper is filled afterwards and covers the middle.
        if (HasGapAndLiners(paper.paperKind)) canvas.FillRect(shape.outer, kPreviewStock);
        canvas.FillRect(shape.paper, kPreviewPaper);
    }
    const ScreenDpi dpi = CurrentScreenDpi();
    const bool inches = dm.inchUnits != 0;
    ShadedText(canvas, FieldText(paper.paperName),
               {extent.width / 2, extent.height - ScaleToScreen(dpi.y, kNameAboveBottom)}, 0);
    ShadedText(canvas, PaperLengthText(paper.paperWidth, inches),
               {extent.width / 2, ScaleToScreen(dpi.y, kWidthBelowTop)}, 0);
    ShadedText(canvas, PaperLengthText(paper.paperLength, inches),
               {extent.width - ScaleToScreen(dpi.x, kLengthLeftOfRight), extent.height / 2}, kLengthRotation);
}

void DrawPaperPicture(port::LibraryHandle resources, port::Canvas& canvas, const DevMode& dm, std::int32_t view) {
    if (view != 1 && view != 2) return;
    const PaperRecord& paper = dm.currentPaper;
    const bool continuous = paper.paperKind >= kFirstContinuousKind;
    // Each view has two consecutive bitmaps, label then continuous, so view 2 with continuous
    // stock loads base + 3.
    auto base = port::LoadBitmapResource(resources, rd::kBitmapPictureBase + 2 * (view - 1) + (continuous ? 1 : 0));
    if (!base) return;
    // The picture is composed at the base bitmap's own size and stretched once at the end, so the
    // illustration keeps its place at any canvas size.
    port::Dib picture = port::MakeDib(base->width, base->height);
    PasteBitmap(*base, picture, 0, 0, nullptr);
    // The illustration: its shape from the aspect as the paper lies
    // (portrait as stored, landscape turned, turned again for 180 degrees
    // is the same shape); its family from the kind and, for continuous
    // stock, the record's second flag (marks).
    double aspect = paper.paperLength ? static_cast<double>(paper.paperWidth) / paper.paperLength : 1.0;
    const bool portrait = dm.dmOrientation == 1;
    // A paper 1000 wide and 500 long has aspect 2.0 and is wide in portrait, but 0.5 and tall
    // otherwise. Zero width is left alone to avoid dividing by zero.
    if (!portrait && aspect != 0.0) aspect = 1.0 / aspect;
    const std::int32_t shape = aspect <= kTallAspect ? 0 : aspect >= kWideAspect ? 2 : 1;
    const std::int32_t family = !continuous ? 0 : (paper.fieldMask != 0 ? 2 : 1);
    // Illustrations are stored family by family, with the shape as the offset inside each. If one
    // can't be loaded, the base picture is still drawn.
    if (auto illustration =
            port::LoadBitmapResource(resources, rd::kBitmapIllustration + shape + rd::kIllustrationShapes * family)) {
        const port::Point at = continuous ? kContinuousIllustrationAt : kLabelIllustrationAt;
        PasteBitmap(*illustration, picture, at.x, at.y, nullptr);
    }
    const port::Size extent = canvas.Extent();
    canvas.StretchBitmap(picture, {0, 0, extent.width, extent.height});
}

} // namespace ktr
