/*
 * Records drawing calls as a list of solid rectangles and turns that list into RGB rows on
 * request. Lines, frames, texts and bitmaps are all broken down into FillRect calls, the single
 * place where shapes are clipped to the page and stored. Rows() hands a copy of the list to a row
 * source, which paints one row at a time by replaying the rectangles in the order they were drawn.
 * The row source does no clipping of its own, so it depends on FillRect having done it.
 */
#include "outside/render/drawn_page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "outside/render/block_font.h"

namespace ktr::render {

namespace {

constexpr std::uint8_t kWhite = 0xFF;

class PageRows final : public port::ImageRows {
public:
    PageRows(port::Size size, std::vector<DrawnPage::Fill> fills) : fills_(std::move(fills)) {
        width_ = static_cast<std::uint32_t>(size.width);
        height_ = static_cast<std::uint32_t>(size.height);
        channels_ = 3;
    }

    // Each row is rebuilt from scratch, so rows can be asked for in any order and more than once.
    // The cost of a row grows with the number of stored rectangles, since the whole list is walked
    // each time.
    bool Row(std::uint32_t y, std::uint8_t* row, std::string& error) override {
        if (y >= height_) {
            error = "the page has no row " + std::to_string(y);
            return false;
        }
        std::memset(row, kWhite, rowBytes());
        const auto line = static_cast<std::int32_t>(y);
        for (const auto& f : fills_) {
            if (line < f.rect.top || line >= f.rect.bottom) continue;
            // The columns are not checked against the row width here: a rectangle reaching past
            // the page would write outside the caller's buffer.
            for (std::int32_t x = f.rect.left; x < f.rect.right; ++x) {
                std::uint8_t* p = row + std::size_t{3} * static_cast<std::size_t>(x);
                p[0] = f.colour.red;
                p[1] = f.colour.green;
                p[2] = f.colour.blue;
            }
        }
        return true;
    }

private:
    std::vector<DrawnPage::Fill> fills_;
};

} // namespace

void DrawnPage::FillRect(const port::Rect& rect, port::Colour colour) {
    // Right and bottom are exclusive. On a page 100 wide, a rectangle from -5 to 10 is stored as 0
    // to 10, and one from 100 to 120 has left 100 and right 100 after the cut, so it is dropped.
    const port::Rect cut{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, size_.width),
                         std::min(rect.bottom, size_.height)};
    if (cut.left < cut.right && cut.top < cut.bottom) fills_.push_back({cut, colour});
}

// The frame lies inside the rectangle and is one pixel thick: with bottom 10, the lower edge is
// row 9.
void DrawnPage::FrameRect(const port::Rect& rect, port::Colour colour) {
    FillRect({rect.left, rect.top, rect.right, rect.top + 1}, colour);
    FillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
    FillRect({rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
    FillRect({rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
}

void DrawnPage::Line(port::Point from, port::Point to, const port::Pen& pen) {
    // Horizontal and vertical lines are one rectangle; a slanted one a
    // rectangle per step along its longer axis.
    const std::int32_t width = std::max(pen.width, 1);
    // An even width cannot be centred, so the extra pixel goes right or down: width 4 gives half 1
    // and covers x - 1 to x + 2.
    const std::int32_t half = (width - 1) / 2;
    const std::int32_t dx = to.x - from.x, dy = to.y - from.y;
    const std::int32_t steps = std::max(std::abs(dx), std::abs(dy));
    if (!pen.dashed && (dx == 0 || dy == 0)) {
        // The + 1 makes both end points part of the line: from 2 to 5 fills the four pixels 2, 3,
        // 4 and 5.
        const port::Rect r{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                           std::max(from.y, to.y) + 1};
        FillRect(dx == 0 ? port::Rect{r.left - half, r.top, r.left - half + width, r.bottom}
                         : port::Rect{r.left, r.top - half, r.right, r.top - half + width},
                 pen.colour);
        return;
    }
    // Dashes and gaps are equally long and counted in steps, not in true length. At width 1, steps
    // 0 to 2 are drawn, 3 to 5 skipped, and so on.
    const std::int32_t dash = 3 * width;
    for (std::int32_t i = 0; i <= steps; ++i) {
        if (pen.dashed && (i / dash) % 2 == 1) continue;
        // A dashed line whose two ends coincide gets here with no steps, hence the guard against
        // dividing by zero.
        const std::int32_t x = steps == 0 ? from.x : from.x + dx * i / steps;
        const std::int32_t y = steps == 0 ? from.y : from.y + dy * i / steps;
        // The thickness is laid across the longer axis, so a steep line is widened sideways and a
        // flat one up and down.
        FillRect(std::abs(dx) <= std::abs(dy) ? port::Rect{x - half, y, x - half + width, y + 1}
                                              : port::Rect{x, y - half, x + 1, y - half + width},
                 pen.colour);
    }
}

void DrawnPage::Text(std::u16string_view text, port::Point anchor, const port::TextStyle& style) {
    // Upright texts only: the stand-in's pages are drawn upright.
    const std::int32_t cell = std::max(1, (style.height != 0 ? std::abs(style.height) : kLineCells) / kLineCells);
    const std::int32_t advance = kAdvanceCells * cell;
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t left = anchor.x;
    if (style.align == port::TextAlign::Centre) left -= length * advance / 2;
    if (style.align == port::TextAlign::Right) left -= length * advance;
    // Three empty cells are left above the glyph and four below it; at a cell of 2 pixels the
    // glyph starts 6 pixels under the anchor.
    const std::int32_t top = anchor.y + (kLineCells - kGlyphRows) / 2 * cell;
    for (std::int32_t i = 0; i < length; ++i) {
        const Glyph& glyph = GlyphOf(text[static_cast<std::size_t>(i)]);
        const std::int32_t x0 = left + i * advance;
        for (std::int32_t r = 0; r < kGlyphRows; ++r) {
            for (std::int32_t c = 0; c < kGlyphColumns; ++c) {
                if ((glyph[static_cast<std::size_t>(r)] >> (kGlyphColumns - 1 - c) & 1) == 0) continue;
                FillRect(port::RectAt(x0 + c * cell, top + r * cell, cell, cell), style.colour);
            }
        }
    }
}

void DrawnPage::StretchBitmap(const port::Dib& bitmap, const port::Rect& target) {
    // Pixel by pixel of the target: pictures on printed pages are small.
    if (bitmap.width <= 0 || bitmap.height <= 0 || target.width() <= 0 || target.height() <= 0) return;
    for (std::int32_t y = target.top; y < target.bottom; ++y) {
        // Nearest-pixel sampling, rounding down: a bitmap 10 high on a target 20 high uses each
        // row twice. The offset stays below the target height, so the index stays inside the
        // bitmap, and the 64-bit product cannot overflow.
        const auto sy = static_cast<std::int32_t>(std::int64_t{y - target.top} * bitmap.height / target.height());
        for (std::int32_t x = target.left; x < target.right; ++x) {
            const auto sx = static_cast<std::int32_t>(std::int64_t{x - target.left} * bitmap.width / target.width());
            FillRect({x, y, x + 1, y + 1}, bitmap.Pixel(sx, sy));
        }
    }
}

std::unique_ptr<port::ImageRows> DrawnPage::Rows() const { return std::make_unique<PageRows>(size_, fills_); }

} // namespace ktr::render
