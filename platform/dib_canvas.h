// A canvas that draws into a 24-bit bitmap in memory. Pages use it to draw
// into a picture before it is stretched over its control; the headless
// host paints owner-drawn controls with it. It lays no glyphs: texts are
// kept in a list, in the order drawn, for whoever shows or checks them.
#pragma once

#include <string>
#include <vector>

#include "platform/canvas.h"

namespace ktr::port {

struct DrawnText {
    std::u16string text;
    Point anchor;
    TextStyle style;
};

class DibCanvas : public Canvas {
public:
    explicit DibCanvas(Dib& target) : target_(target) {}

    Size Extent() const override { return {target_.width, target_.height}; }
    void FillRect(const Rect& rect, Colour colour) override;
    void FrameRect(const Rect& rect, Colour colour) override;
    void Line(Point from, Point to, const Pen& pen) override;
    void Text(std::u16string_view text, Point anchor, const TextStyle& style) override;
    void StretchBitmap(const Dib& bitmap, const Rect& target) override;
    void HalftoneBitmap(const Dib& bitmap, const Rect& target) override;

    const std::vector<DrawnText>& texts() const { return texts_; }

private:
    Dib& target_;
    std::vector<DrawnText> texts_;
};

} // namespace ktr::port
