// A device-independent section bitmap as the pages handle pictures: rows
// bottom-up, each padded to 4 bytes; 24-bit pixels are blue, green, red;
// 8-bit pixels index the colour table. Pictures from the resource library
// arrive in this form on every platform, so pasting and drawing into them
// is portable code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/geometry.h"

namespace ktr::port {

// Bytes of the info header that starts a packed bitmap (and every image of
// an icon file).
inline constexpr std::uint32_t kInfoHeaderBytes = 40;

struct Dib {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitsPerPixel = 24;
    std::vector<Colour> colourTable; // 8-bit and smaller depths
    std::vector<std::uint8_t> bits;  // height × Stride() bytes

    std::uint32_t Stride() const { return ((static_cast<std::uint32_t>(width) * bitsPerPixel + 31) / 32) * 4; }
    // Offset of the first byte of row `y` counted from the top.
    std::size_t RowOffset(std::int32_t y) const { return static_cast<std::size_t>(height - 1 - y) * Stride(); }
    // The colour at x, y (from the top) of a 24- or 8-bit bitmap.
    Colour Pixel(std::int32_t x, std::int32_t y) const;
    void SetPixel(std::int32_t x, std::int32_t y, Colour c); // 24-bit only
};

// A zero-filled (black) 24-bit bitmap.
Dib MakeDib(std::int32_t width, std::int32_t height);

// The bitmap of a ".bmp" file (BITMAPFILEHEADER + BITMAPINFOHEADER, 8 or 24
// bits, uncompressed); nullopt for anything else.
std::optional<Dib> ParseBmp(std::span<const std::uint8_t> file);
// A packed device-independent bitmap (the ".bmp" file without its 14-byte
// file header, pixels right after the header and colour table).
std::optional<Dib> ParsePackedDib(std::span<const std::uint8_t> packed);
// The ".bmp" file of a bitmap.
std::vector<std::uint8_t> EncodeBmp(const Dib& dib);

} // namespace ktr::port
