/*
 * Converts between icon files and 24-bit bitmaps. Reading checks the directory, the first entry's
 * range, the picture's size and the room for its pixels, in that order, before it copies colours.
 * Writing works out the byte counts first, because the entry and the header that carry them come
 * before the pixels.
 */
#include "platform/icon_file.h"
#include "platform/dib.h"
#include "platform/little_endian.h"

namespace ktr::port {

namespace {

constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::int32_t kMaxIconSide = 256;

} // namespace

std::optional<Dib> ParseIconImage(std::span<const std::uint8_t> file) {
    if (file.size() < kDirectoryBytes + kEntryBytes || Read16(file, 2) != 1 || Read16(file, 4) == 0) {
        return std::nullopt;
    }
    const std::uint32_t size = Read32(file, kDirectoryBytes + 8);
    const std::uint32_t offset = Read32(file, kDirectoryBytes + 12);
    // Subtracting after the offset check avoids a sum that could wrap, and the least size keeps
    // the header reads below inside the image.
    if (offset > file.size() || file.size() - offset < size || size < kInfoHeaderBytes) return std::nullopt;
    const auto image = file.subspan(offset, size);
    const auto width = static_cast<std::int32_t>(Read32(image, 4));
    const auto height = static_cast<std::int32_t>(Read32(image, 8)) / 2; // colour and mask
    const std::uint16_t bpp = Read16(image, 14);
    if (width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide || (bpp != 24 && bpp != 32)) {
        return std::nullopt;
    }
    const std::uint32_t header = Read32(image, 0);
    // Rows are padded to 4 bytes: 17 pixels of 24 bits take 51 bytes, so the stride is 52.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
    if (header > image.size() || image.size() - header < stride * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    Dib dib = MakeDib(width, height);
    const std::size_t bytesPerPixel = bpp / 8;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t row = header + static_cast<std::size_t>(height - 1 - y) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * bytesPerPixel;
            // Stored as blue, green, red; the fourth byte of a 32-bit pixel is dropped.
            dib.SetPixel(x, y, {image[at + 2], image[at + 1], image[at]});
        }
    }
    return dib;
}

// `image` must be 24-bit: the headers state that depth regardless, and its bits are appended
// unconverted, already bottom-up and padded.
std::vector<std::uint8_t> EncodeIcon(const Dib& image) {
    const std::uint32_t colourBytes = image.Stride() * static_cast<std::uint32_t>(image.height);
    const std::uint32_t maskStride = ((static_cast<std::uint32_t>(image.width) + 31) / 32) * 4;
    const std::uint32_t maskBytes = maskStride * static_cast<std::uint32_t>(image.height);
    const std::uint32_t imageBytes = kInfoHeaderBytes + colourBytes + maskBytes;
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1); // icon
    Put16(out, 1); // one image
    // One byte cannot hold 256, which the format writes as 0.
    out.push_back(static_cast<std::uint8_t>(image.width >= kMaxIconSide ? 0 : image.width));
    out.push_back(static_cast<std::uint8_t>(image.height >= kMaxIconSide ? 0 : image.height));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, imageBytes);
    Put32(out, static_cast<std::uint32_t>(kDirectoryBytes + kEntryBytes));
    Put32(out, kInfoHeaderBytes);
    Put32(out, static_cast<std::uint32_t>(image.width));
    // Twice the height, for colour rows plus mask; ParseIconImage halves it again.
    Put32(out, static_cast<std::uint32_t>(image.height * 2));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, colourBytes + maskBytes);
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    out.insert(out.end(), image.bits.begin(), image.bits.end());
    out.insert(out.end(), maskBytes, 0);
    return out;
}

} // namespace ktr::port
