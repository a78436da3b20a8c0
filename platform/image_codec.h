// Label images as the print path reads and writes them: files decoded into
// 8-bit pixels, and pictures written back as PNG (previews).
//
// This is a port: the POSIX adapter decodes PNG and JPEG with libpng and
// libjpeg, and PNM with the portable reader (platform/pnm.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

// A PNG that cannot be read row by row (interlaced, 16 bits per sample, or
// with gamma, chromaticity, sRGB or profile chunks) is decoded whole, and
// refused above this many pixels, so that a small file cannot make the
// decoder hold a huge image.
inline constexpr std::uint64_t kMaxWholeImagePixels = 40'000'000;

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

// An image handed out row by row, so that whoever reads it in order needs
// only a row of memory, whatever the image's length.
class ImageRows {
public:
    virtual ~ImageRows() = default;
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint32_t channels() const { return channels_; } // 3 or 4, as Image
    std::size_t rowBytes() const { return std::size_t{width_} * channels_; }
    // Row y (below height()) into `row` (rowBytes() bytes). A source read
    // from a file goes forward only: a row above the last one read fails.
    // False with a one-line `error`.
    virtual bool Row(std::uint32_t y, std::uint8_t* row, std::string& error) = 0;

protected:
    std::uint32_t width_ = 0, height_ = 0, channels_ = 0;
};

// The rows of an image already in memory, in any order.
class MemoryImageRows final : public ImageRows {
public:
    explicit MemoryImageRows(Image image) : image_(std::move(image)) {
        width_ = image_.width;
        height_ = image_.height;
        channels_ = image_.channels;
    }
    bool Row(std::uint32_t y, std::uint8_t* row, std::string& error) override {
        if (y >= height_ || image_.pixels.size() < (std::size_t{y} + 1) * rowBytes()) {
            error = "the image has no row " + std::to_string(y);
            return false;
        }
        std::memcpy(row, image_.pixels.data() + std::size_t{y} * rowBytes(), rowBytes());
        return true;
    }

private:
    Image image_;
};

// Opens the file at `path` (UTF-8) for reading row by row: raw 8-bit PNM
// (P5, P6) straight from the file, JPEG through libjpeg's scanlines, PNG of
// at most 8 bits (palette, grey and transparency expanded to RGB or RGBA)
// without interlacing, gamma or colour chunks through libpng's rows; other
// images are decoded whole (a PNG within kMaxWholeImagePixels, a plain or
// 16-bit PNM no larger than its bytes allow), and an image's fault may show
// only when its rows are read. Null
// with a one-line `error` when the file is not an image that DecodeImage
// takes.
std::unique_ptr<ImageRows> OpenImageRows(std::string_view path, std::string& error);

// Writes `image` (3 or 4 channels) as a PNG file at `path` (UTF-8),
// replacing it. False with a one-line `error`.
bool EncodePng(std::string_view path, const Image& image, std::string& error);

} // namespace ktr::port
