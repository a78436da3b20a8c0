// The paper preview of the colour, paper and layout pages: the size picture
// (the paper or label stock to scale, with its width, length and name) and,
// on the paper pages, the picture view of the stock.
#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "platform/dialog.h"
#include "platform/library.h"
#include "ui/core/records.h"

namespace ktr {

// The owner-drawn control of a view (1 to 5), 0 for another view.
port::ControlId PaperPreviewControl(std::int32_t view);
// The picture-view control of views 1 and 2, 0 for another view.
port::ControlId PaperPictureControl(std::int32_t view);

inline constexpr port::Colour kPreviewShadow{0, 0, 0};
inline constexpr port::Colour kPreviewStock{150, 255, 255};
inline constexpr port::Colour kPreviewPaper{255, 255, 255};
inline constexpr port::Colour kPreviewTextShade{200, 200, 200};
inline constexpr std::uint32_t kTextUnitInch = 4832;
inline constexpr std::uint32_t kTextUnitMillimetre = 4833;

// The size picture of `dm`'s current paper over the whole canvas.
void DrawPaperPreview(port::LibraryHandle resources, port::Canvas& canvas, const DevMode& dm, std::int32_t view);
// The picture view over the whole canvas (views 1 and 2).
void DrawPaperPicture(port::LibraryHandle resources, port::Canvas& canvas, const DevMode& dm, std::int32_t view);

// The drawn rectangles of the size picture for a canvas of `extent`:
// the outer one (the label stock, or the paper) and the paper or label
// inside it. Both empty when width or length is 0.
struct PaperShape {
    port::Rect outer;
    port::Rect paper;
};
PaperShape PaperShapeFor(const PaperRecord& paper, port::Size extent);

// The width or length text: "3.94 in" or "100.0 mm".
std::u16string PaperLengthText(std::uint32_t tenthsOfMillimetre, bool inches);

} // namespace ktr
