// The canvas port over a GDI device context (an owner-drawn control).
#pragma once

#include "platform/win32/windows_api.h"

#include "platform/canvas.h"

namespace ktr::port::win32 {

class GdiCanvas : public Canvas {
public:
    GdiCanvas(HDC dc, Size extent) : dc_(dc), extent_(extent) {}

    Size Extent() const override { return extent_; }
    void FillRect(const Rect& rect, Colour colour) override;
    void FrameRect(const Rect& rect, Colour colour) override;
    void Line(Point from, Point to, const Pen& pen) override;
    void Text(std::u16string_view text, Point anchor, const TextStyle& style) override;
    void StretchBitmap(const Dib& bitmap, const Rect& target) override;
    void HalftoneBitmap(const Dib& bitmap, const Rect& target) override;

private:
    HDC dc_;
    // The size given at construction, not one asked of the context; drawing is not clipped to it.
    Size extent_;
};

} // namespace ktr::port::win32
