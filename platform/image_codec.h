// Label images as the print path reads and writes them: files decoded into
// 8-bit pixels, and pictures written back as PNG (previews).
//
// This is a port: the POSIX adapter decodes PNG and JPEG with libpng and
// libjpeg, and PNM with the portable reader (platform/pnm.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ktr::port {

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;       // 3: R, G, B; 4: R, G, B, A (not premultiplied)
    std::vector<std::uint8_t> pixels; // rows top-down, width × channels bytes each
};

// The largest image a decoder accepts, so that a small file cannot ask for
// an unbounded allocation.
inline constexpr std::uint32_t kMaxImageSide = 65535;
inline constexpr std::uint64_t kMaxImagePixels = 150'000'000;

// True when a width and height are within the limits above.
constexpr bool ImageSizeAllowed(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// Decodes a PNG, JPEG or PNM (P1-P6) image by its content, not its name.
// False with a one-line `error` (no trailing full stop) otherwise.
bool DecodeImage(std::span<const std::uint8_t> bytes, Image& out, std::string& error);
// Reads the file at `path` (UTF-8) and decodes it.
bool DecodeImageFile(std::string_view path, Image& out, std::string& error);

// Writes `image` (3 or 4 channels) as a PNG file at `path` (UTF-8),
// replacing it. False with a one-line `error`.
bool EncodePng(std::string_view path, const Image& image, std::string& error);

} // namespace ktr::port
