// A page drawn through the canvas port and kept as the list of filled
// rectangles it is made of (texts laid in the block font), so that a page
// of a printer's full size costs no more than what is drawn on it; its
// picture is handed out row by row for the print path.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/image_codec.h"

namespace ktr::render {

class DrawnPage : public port::Canvas {
public:
    explicit DrawnPage(port::Size size) : size_(size) {}

    port::Size Extent() const override { return size_; }
    void FillRect(const port::Rect& rect, port::Colour colour) override;
    void FrameRect(const port::Rect& rect, port::Colour colour) override;
    void Line(port::Point from, port::Point to, const port::Pen& pen) override;
    void Text(std::u16string_view text, port::Point anchor, const port::TextStyle& style) override;
    void StretchBitmap(const port::Dib& bitmap, const port::Rect& target) override;

    // The page as RGB rows on white, later drawing over earlier.
    std::unique_ptr<port::ImageRows> Rows() const;

    struct Fill {
        port::Rect rect;
        port::Colour colour;
    };

private:
    port::Size size_;
    std::vector<Fill> fills_;
};

} // namespace ktr::render
