/*
 * Reads, writes and edits uncompressed bitmaps held in memory. ParseBmp does all the checking and
 * accepts only 8-bit palette and 24-bit images; ParsePackedDib puts a file header in front of a
 * headerless bitmap and hands it to ParseBmp, so both inputs obey the same limits. EncodeBmp
 * writes the palette and pixel bytes back out just as the Dib stores them. Failed parsing yields
 * nullopt, never a partly filled Dib.
 */
#include "platform/dib.h"
#include "platform/little_endian.h"

#include <cstring>

namespace ktr::port {

namespace {

constexpr std::uint16_t kBmpMagic = 0x4D42; // "BM"
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kMaxSide = 8192;

} // namespace

// The caller must pass coordinates inside the bitmap; unlike SetPixel, this does not check them.
Colour Dib::Pixel(std::int32_t x, std::int32_t y) const {
    const std::size_t row = RowOffset(y);
    if (bitsPerPixel == 24) {
        const std::uint8_t* p = &bits[row + static_cast<std::size_t>(x) * 3];
        return {p[2], p[1], p[0]};
    }
    if (bitsPerPixel == 8) {
        const std::uint8_t index = bits[row + static_cast<std::size_t>(x)];
        // A palette may be shorter than 256 entries, so with 16 colours a pixel value of 20 gives
        // the default Colour.
        return index < colourTable.size() ? colourTable[index] : Colour{};
    }
    return {};
}

// Writes outside the bitmap, or to one that is not 24-bit, are silently ignored, so drawing code
// need not clip.
void Dib::SetPixel(std::int32_t x, std::int32_t y, Colour c) {
    if (bitsPerPixel != 24 || x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* p = &bits[RowOffset(y) + static_cast<std::size_t>(x) * 3];
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
}

Dib MakeDib(std::int32_t width, std::int32_t height) {
    Dib dib;
    dib.width = width;
    dib.height = height;
    dib.bitsPerPixel = 24;
    // Zero bytes make the new image black.
    dib.bits.assign(static_cast<std::size_t>(dib.Stride()) * static_cast<std::size_t>(height), 0);
    return dib;
}

std::optional<Dib> ParseBmp(std::span<const std::uint8_t> file) {
    // This size check also covers the fixed-offset header reads below, the last of which takes
    // bytes 46 to 49.
    if (file.size() < kFileHeaderBytes + kInfoHeaderBytes || Read16(file, 0) != kBmpMagic) return std::nullopt;
    const std::uint32_t dataOffset = Read32(file, 10);
    const std::uint32_t headerBytes = Read32(file, 14);
    const auto width = static_cast<std::int32_t>(Read32(file, 18));
    const auto height = static_cast<std::int32_t>(Read32(file, 22));
    const std::uint16_t bpp = Read16(file, 28);
    const std::uint32_t compression = Read32(file, 30);
    std::uint32_t colours = Read32(file, 46);
    if (headerBytes < kInfoHeaderBytes || compression != 0 || (bpp != 8 && bpp != 24)) return std::nullopt;
    // A negative height marks a top-down bitmap, which is refused here. The side limit keeps the
    // pixel size computed below small: at most 8192 * 3 * 8192 bytes, about 201 million.
    if (width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) > kMaxSide ||
        static_cast<std::uint32_t>(height) > kMaxSide) {
        return std::nullopt;
    }
    Dib dib;
    dib.width = width;
    dib.height = height;
    dib.bitsPerPixel = bpp;
    if (bpp == 8) {
        // A count of 0 stands for the full 256-entry palette.
        if (colours == 0 || colours > 256) colours = 256;
        const std::size_t table = kFileHeaderBytes + headerBytes;
        if (table + colours * 4ull > file.size()) return std::nullopt;
        for (std::uint32_t i = 0; i < colours; ++i) {
            const std::size_t at = table + i * 4ull;
            // Palette entries are stored as blue, green, red and an unused byte.
            dib.colourTable.push_back({file[at + 2], file[at + 1], file[at]});
        }
    }
    const std::size_t size = static_cast<std::size_t>(dib.Stride()) * static_cast<std::size_t>(height);
    // The offset is compared first because the unsigned subtraction would wrap if it lay past the
    // end.
    if (dataOffset > file.size() || file.size() - dataOffset < size) return std::nullopt;
    dib.bits.assign(file.begin() + dataOffset, file.begin() + dataOffset + static_cast<std::ptrdiff_t>(size));
    return dib;
}

std::optional<Dib> ParsePackedDib(std::span<const std::uint8_t> packed) {
    if (packed.size() < kInfoHeaderBytes) return std::nullopt;
    const std::uint32_t headerBytes = Read32(packed, 0);
    const std::uint16_t bpp = Read16(packed, 14);
    std::uint32_t colours = bpp == 8 ? Read32(packed, 32) : 0;
    if (bpp == 8 && (colours == 0 || colours > 256)) colours = 256;
    // Must come before the offset is summed below, where a huge header size could wrap round.
    if (headerBytes < kInfoHeaderBytes || headerBytes > packed.size()) return std::nullopt;
    std::vector<std::uint8_t> file;
    file.reserve(kFileHeaderBytes + packed.size());
    Put16(file, kBmpMagic);
    Put32(file, static_cast<std::uint32_t>(kFileHeaderBytes + packed.size()));
    Put32(file, 0);
    // Pixels follow the palette directly: a 40-byte header with 256 colours gives 14 + 40 + 1024 =
    // 1078.
    Put32(file, kFileHeaderBytes + headerBytes + colours * 4);
    file.insert(file.end(), packed.begin(), packed.end());
    return ParseBmp(file);
}

// Always writes the plain info header, whatever header size the image was parsed from.
std::vector<std::uint8_t> EncodeBmp(const Dib& dib) {
    const auto tableBytes = static_cast<std::uint32_t>(dib.colourTable.size() * 4);
    const std::uint32_t offset = kFileHeaderBytes + kInfoHeaderBytes + tableBytes;
    std::vector<std::uint8_t> out;
    out.reserve(offset + dib.bits.size());
    Put16(out, kBmpMagic);
    Put32(out, offset + static_cast<std::uint32_t>(dib.bits.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, kInfoHeaderBytes);
    Put32(out, static_cast<std::uint32_t>(dib.width));
    Put32(out, static_cast<std::uint32_t>(dib.height));
    Put16(out, 1);
    Put16(out, dib.bitsPerPixel);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(dib.bits.size()));
    Put32(out, 3780); // 96 dpi in pixels per metre
    Put32(out, 3780);
    Put32(out, static_cast<std::uint32_t>(dib.colourTable.size()));
    Put32(out, 0);
    for (const Colour& c : dib.colourTable) {
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        out.push_back(0);
    }
    out.insert(out.end(), dib.bits.begin(), dib.bits.end());
    return out;
}

} // namespace ktr::port
