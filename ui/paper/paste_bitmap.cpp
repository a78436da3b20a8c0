/*
 * Copies a bitmap into a 24-bit one at a given offset, with position and depths checked before the
 * first byte is written. 24-bit rows are copied as blocks, 8-bit rows pixel by pixel.
 */
#include "ui/paper/paste_bitmap.h"

#include <algorithm>

#include "ui/paper/dialog_layout.h"

namespace ktr {

namespace {
bool Report(std::int32_t* status, std::int32_t value) {
    if (status) *status = value;
    return value == kStatusOk;
}
} // namespace

bool PasteBitmap(const port::Dib& source, port::Dib& target, std::int32_t x, std::int32_t y, std::int32_t* status) {
    // The sums are 64-bit so that a large x or y can't overflow and pass the test. A source that
    // also has an unsupported depth is reported as not fitting.
    if (x < 0 || y < 0 || static_cast<std::int64_t>(target.width) < static_cast<std::int64_t>(x) + source.width ||
        static_cast<std::int64_t>(target.height) < static_cast<std::int64_t>(y) + source.height) {
        return Report(status, kStatusDoesNotFit);
    }
    if ((source.bitsPerPixel != 8 && source.bitsPerPixel != 24) || target.bitsPerPixel != 24) {
        return Report(status, kStatusUnsupportedDepth);
    }
    for (std::int32_t r = 0; r < source.height; ++r) {
        std::uint8_t* out = &target.bits[target.RowOffset(y + r) + static_cast<std::size_t>(x) * 3];
        if (source.bitsPerPixel == 24) {
            const std::uint8_t* in = &source.bits[source.RowOffset(r)];
            std::copy_n(in, static_cast<std::size_t>(source.width) * 3, out);
            continue;
        }
        for (std::int32_t c = 0; c < source.width; ++c) {
            // Pixel yields a colour, which is stored blue first as in 24-bit rows.
            const port::Colour p = source.Pixel(c, r);
            *out++ = p.blue;
            *out++ = p.green;
            *out++ = p.red;
        }
    }
    return Report(status, kStatusOk);
}

} // namespace ktr
