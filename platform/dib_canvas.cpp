/*
 * Paints into a caller-owned bitmap held by reference, so each pixel written shows in that bitmap
 * at once. Frames and lines are broken into small rectangles for FillRect, which does the clipping
 * for them; the two bitmap methods clip their own loops and write pixels directly. Text leaves the
 * pixels alone and only adds to a list. FitCentred touches no canvas: it works out a target
 * rectangle that keeps a picture's proportions.
 */
#include "platform/dib_canvas.h"

#include <algorithm>
#include <cstdlib>

namespace ktr::port {

void DibCanvas::FillRect(const Rect& rect, Colour colour) {
    // Clipping here keeps SetPixel inside the bitmap. A rectangle wholly outside, or with right <=
    // left, leaves an empty range and draws nothing.
    const std::int32_t left = std::max(rect.left, 0), right = std::min(rect.right, target_.width);
    const std::int32_t top = std::max(rect.top, 0), bottom = std::min(rect.bottom, target_.height);
    for (std::int32_t y = top; y < bottom; ++y) {
        for (std::int32_t x = left; x < right; ++x) target_.SetPixel(x, y, colour);
    }
}

void DibCanvas::FrameRect(const Rect& rect, Colour colour) {
    // Right and bottom are exclusive, so the last column and row are at right - 1 and bottom - 1,
    // and the frame lies inside the rectangle.
    FillRect({rect.left, rect.top, rect.right, rect.top + 1}, colour);
    FillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
    FillRect({rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
    FillRect({rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
}

void DibCanvas::Line(Point from, Point to, const Pen& pen) {
    // Walks the line one pixel step at a time and stamps the pen's width
    // across it (flat ends); a dashed pen draws three widths, then leaves
    // three out.
    const std::int32_t width = std::max(pen.width, 1);
    const std::int32_t dash = 3 * width;
    const std::int32_t dx = to.x - from.x, dy = to.y - from.y;
    const std::int32_t steps = std::max(std::abs(dx), std::abs(dy));
    // An even width puts its extra pixel to the right or below: width 4 gives half 1 and covers x
    // - 1 to x + 2.
    const std::int32_t half = (width - 1) / 2;
    for (std::int32_t i = 0; i <= steps; ++i) {
        if (pen.dashed && (i / dash) % 2 == 1) continue;
        // Adding half of steps with the sign of dx makes the truncating division round to nearest
        // in both directions. With dx 3 and steps 5, x moves by 0, 1, 1, 2, 2, 3. Zero steps means
        // a single point and must not divide.
        const std::int32_t x = steps == 0 ? from.x : from.x + (dx * i + (dx >= 0 ? steps / 2 : -steps / 2)) / steps;
        const std::int32_t y = steps == 0 ? from.y : from.y + (dy * i + (dy >= 0 ? steps / 2 : -steps / 2)) / steps;
        if (std::abs(dx) <= std::abs(dy)) {
            FillRect({x - half, y, x - half + width, y + 1}, pen.colour);
        } else {
            FillRect({x, y - half, x + 1, y - half + width}, pen.colour);
        }
    }
}

void DibCanvas::Text(std::u16string_view text, Point anchor, const TextStyle& style) {
    texts_.push_back({std::u16string(text), anchor, style});
}

void DibCanvas::StretchBitmap(const Dib& bitmap, const Rect& target) {
    if (bitmap.width <= 0 || bitmap.height <= 0 || target.width() <= 0 || target.height() <= 0) return;
    for (std::int32_t y = std::max(target.top, 0); y < std::min(target.bottom, target_.height); ++y) {
        // Measured from the unclipped top, so a target partly off the canvas keeps its scale. Two
        // rows stretched to four read rows 0, 0, 1, 1; 64 bits keep the product from overflowing.
        const std::int32_t sy =
            static_cast<std::int32_t>(static_cast<std::int64_t>(y - target.top) * bitmap.height / target.height());
        for (std::int32_t x = std::max(target.left, 0); x < std::min(target.right, target_.width); ++x) {
            const std::int32_t sx =
                static_cast<std::int32_t>(static_cast<std::int64_t>(x - target.left) * bitmap.width / target.width());
            target_.SetPixel(x, y, bitmap.Pixel(sx, sy));
        }
    }
}

void DibCanvas::HalftoneBitmap(const Dib& bitmap, const Rect& target) {
    if (bitmap.width <= 0 || bitmap.height <= 0 || target.width() <= 0 || target.height() <= 0) return;
    // Each target pixel averages the bitmap's pixels that fall under it,
    // at least one sample a side.
    const std::int64_t w = target.width(), h = target.height();
    for (std::int32_t y = std::max(target.top, 0); y < std::min(target.bottom, target_.height); ++y) {
        const std::int64_t ty = y - target.top;
        const auto y0 = static_cast<std::int32_t>(ty * bitmap.height / h);
        // When shrinking, each range ends where the next begins: 5 rows into 2 gives 0-1 and 2-4.
        // When enlarging, the range could be empty; the minimum of one row keeps n above zero.
        const auto y1 = std::max(y0 + 1, static_cast<std::int32_t>((ty + 1) * bitmap.height / h));
        for (std::int32_t x = std::max(target.left, 0); x < std::min(target.right, target_.width); ++x) {
            const std::int64_t tx = x - target.left;
            const auto x0 = static_cast<std::int32_t>(tx * bitmap.width / w);
            const auto x1 = std::max(x0 + 1, static_cast<std::int32_t>((tx + 1) * bitmap.width / w));
            std::uint64_t red = 0, green = 0, blue = 0, n = 0;
            for (std::int32_t sy = y0; sy < y1; ++sy) {
                for (std::int32_t sx = x0; sx < x1; ++sx) {
                    const Colour c = bitmap.Pixel(sx, sy);
                    red += c.red;
                    green += c.green;
                    blue += c.blue;
                    ++n;
                }
            }
            target_.SetPixel(
                x, y,
                {static_cast<std::uint8_t>((red + n / 2) / n), static_cast<std::uint8_t>((green + n / 2) / n),
                 static_cast<std::uint8_t>((blue + n / 2) / n)});
        }
    }
}

Rect FitCentred(Size picture, Size box) {
    if (picture.width <= 0 || picture.height <= 0 || box.width <= 0 || box.height <= 0) return {};
    std::int64_t w = box.width;
    // Tries the full box width first and falls back to the full height if that is too tall. A 100
    // x 200 picture in a 100 x 100 box gives h 200, so w becomes 50 and left 25.
    std::int64_t h = std::int64_t{picture.height} * box.width / picture.width;
    if (h > box.height) {
        h = box.height;
        w = std::int64_t{picture.width} * box.height / picture.height;
    }
    // A very thin picture can round down to nothing: 1000 x 1 in 100 x 100 gives h 0, kept at 1.
    w = std::max<std::int64_t>(w, 1);
    h = std::max<std::int64_t>(h, 1);
    const auto left = static_cast<std::int32_t>((box.width - w) / 2);
    const auto top = static_cast<std::int32_t>((box.height - h) / 2);
    return {left, top, left + static_cast<std::int32_t>(w), top + static_cast<std::int32_t>(h)};
}

} // namespace ktr::port
