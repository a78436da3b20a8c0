// Drawing an owner-drawn control: the port a page draws through when its
// picture control asks to be painted. Coordinates are the control's own
// pixels, top-left origin.
#pragma once

#include <string_view>

#include "platform/dib.h"
#include "platform/geometry.h"

namespace ktr::port {

struct Pen {
    Colour colour;
    std::int32_t width = 1;
    bool dashed = false; // a geometric dash: dash and gap of three pen widths
};

enum class TextAlign { Left, Centre, Right };

struct TextStyle {
    Colour colour;
    TextAlign align = TextAlign::Left;
    std::int32_t rotation = 0;      // degrees counter-clockwise, 0, 90, 180 or 270
    bool transparent = true;        // no background box behind the text
    std::int32_t height = 0;        // 0: the default GUI font
    const char16_t* face = nullptr; // a font by name at normal weight; null: the GUI font's
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual Size Extent() const = 0;
    virtual void FillRect(const Rect& rect, Colour colour) = 0;
    virtual void FrameRect(const Rect& rect, Colour colour) = 0;
    virtual void Line(Point from, Point to, const Pen& pen) = 0;
    // `anchor` is the top of the text at its alignment point (left edge,
    // centre or right edge); rotation turns the text about the anchor.
    virtual void Text(std::u16string_view text, Point anchor, const TextStyle& style) = 0;
    // The whole bitmap stretched over `target`.
    virtual void StretchBitmap(const Dib& bitmap, const Rect& target) = 0;
    // The same, each target pixel the mean of the bitmap's pixels under it
    // (halftoning): a large picture shrunk keeps its thin lines.
    virtual void HalftoneBitmap(const Dib& bitmap, const Rect& target) { StretchBitmap(bitmap, target); }
};

// Where a picture of `picture` pixels goes in a box of `box` pixels: as
// large as fits with its aspect ratio kept, centred. Empty when either is.
Rect FitCentred(Size picture, Size box);

} // namespace ktr::port
