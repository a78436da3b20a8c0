/*
 * Turns PNM bytes into 8-bit RGB by two routes. DecodePnm reads the whole image: it parses the
 * header, proves that enough data follows, and only then allocates and fills the pixels.
 * ReadRawPnmHead accepts just the raw files with a maximum value of 255 and reports where their
 * rows begin, so that RawPnmRowToRgb can convert them one at a time without a full decode. Both
 * routes walk the header with PnmParser, whose position then marks the first pixel byte.
 */
#include "platform/pnm.h"

#include <cstddef>
#include <cstring>

namespace ktr {

namespace {

constexpr std::uint32_t kMaxSampleValue = 65535;

// A forward-only cursor over bytes it does not own, which must outlive it. Callers skip the
// two-byte magic first, then read the numbers in file order.
class PnmParser {
public:
    explicit PnmParser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The next header number, after blanks and '#' comments.
    bool Number(std::uint32_t& value, const char* what, std::string& error) {
        SkipBlanksAndComments();
        if (pos_ >= bytes_.size() || !IsDigit(bytes_[pos_])) {
            error = std::string("PNM image: bad or missing ") + what + " at byte " + std::to_string(pos_);
            return false;
        }
        // The limit is tested after every digit, so the 64-bit total cannot overflow however long
        // the digit run is: 4294967296 is refused at its tenth digit.
        std::uint64_t v = 0;
        while (pos_ < bytes_.size() && IsDigit(bytes_[pos_])) {
            v = v * 10 + (bytes_[pos_++] - '0');
            if (v > 0xFFFFFFFFu) {
                error = std::string("PNM image: ") + what + " is too large";
                return false;
            }
        }
        value = static_cast<std::uint32_t>(v);
        return true;
    }

    // A plain-format bitmap sample: one '0' or '1', blanks optional.
    bool Bit(std::uint32_t& value, std::string& error) {
        SkipBlanksAndComments();
        if (pos_ >= bytes_.size() || (bytes_[pos_] != '0' && bytes_[pos_] != '1')) {
            error = "PNM image: pixel data end early or hold something other than 0 and 1";
            return false;
        }
        // Takes a single character, so "0110" yields four samples where Number would read one
        // value.
        value = bytes_[pos_++] - '0';
        return true;
    }

    // The single blank that ends the header of the raw formats.
    bool EndOfHeader(std::string& error) {
        if (pos_ >= bytes_.size() || !IsBlank(bytes_[pos_])) {
            error = "PNM image: no blank after the header";
            return false;
        }
        // Exactly one blank is consumed, because the next byte is already pixel data and may
        // itself equal a blank or '#'.
        ++pos_;
        return true;
    }

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    const std::uint8_t* here() const { return bytes_.data() + pos_; }
    // Does no bounds check; the caller must know that n bytes remain, or remaining() would wrap.
    void Skip(std::size_t n) { pos_ += n; }

private:
    static bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
    static bool IsBlank(std::uint8_t c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    // A comment stops at its line end, which the next turn skips as a blank. An unclosed comment
    // runs to the end of the data, and the caller then reports the missing value.
    void SkipBlanksAndComments() {
        while (pos_ < bytes_.size()) {
            if (IsBlank(bytes_[pos_])) {
                ++pos_;
            } else if (bytes_[pos_] == '#') {
                while (pos_ < bytes_.size() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
            } else {
                break;
            }
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Rounds to the nearest value: 7 of 15 gives (1785 + 7) / 15 = 119. Needs a nonzero maxValue and a
// sample no larger than it, or the result would not fit a byte.
std::uint8_t Scale(std::uint32_t sample, std::uint32_t maxValue) {
    if (maxValue == 255) return static_cast<std::uint8_t>(sample);
    return static_cast<std::uint8_t>((std::uint64_t{sample} * 255 + maxValue / 2) / maxValue);
}

} // namespace

bool LooksLikePnm(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
}

bool ReadRawPnmHead(std::span<const std::uint8_t> bytes, RawPnmHead& head, std::string& error) {
    if (!LooksLikePnm(bytes) || (bytes[1] != '5' && bytes[1] != '6')) return false;
    PnmParser p(bytes);
    p.Skip(2);
    std::uint32_t width = 0, height = 0, maxValue = 0;
    std::string why;
    // Parse failures go to `why` and are dropped, leaving `error` alone. A maximum value that
    // touches the end of the bytes is refused too, since its digits may be cut off ("25" of
    // "255").
    if (!p.Number(width, "width", why) || !p.Number(height, "height", why) ||
        !p.Number(maxValue, "maximum value", why) || p.remaining() == 0) {
        return false; // the whole decoder tells what is wrong
    }
    if (!port::ImageSizeAllowed(width, height)) {
        error = "PNM image: size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
        return false;
    }
    if (maxValue != 255 || !p.EndOfHeader(why)) return false;
    head.width = width;
    head.height = height;
    head.samples = bytes[1] == '6' ? 3 : 1;
    // For "P5\n4 2\n255\n" this is 11. Whether the rows are really there is not checked here.
    head.dataOffset = p.position();
    return true;
}

// `in` must hold RowBytes() bytes and `rgb` three per pixel, and the two must not overlap.
void RawPnmRowToRgb(const RawPnmHead& head, const std::uint8_t* in, std::uint8_t* rgb) {
    if (head.samples == 3) {
        std::memcpy(rgb, in, head.RowBytes());
        return;
    }
    for (std::uint32_t x = 0; x < head.width; ++x, rgb += 3) rgb[0] = rgb[1] = rgb[2] = in[x];
}

bool DecodePnm(std::span<const std::uint8_t> bytes, port::Image& out, std::string& error) {
    if (!LooksLikePnm(bytes)) {
        error = "not a PNM image";
        return false;
    }
    const int kind = bytes[1] - '0';
    const bool bitmap = kind == 1 || kind == 4;
    const bool colour = kind == 3 || kind == 6;
    const bool raw = kind >= 4;
    PnmParser p(bytes);
    p.Skip(2);

    // Bitmap headers carry no maximum value, so the initial 1 stands and passes the range check
    // below.
    std::uint32_t width = 0, height = 0, maxValue = 1;
    if (!p.Number(width, "width", error) || !p.Number(height, "height", error)) return false;
    if (!bitmap && !p.Number(maxValue, "maximum value", error)) return false;
    if (!port::ImageSizeAllowed(width, height)) {
        error = "PNM image: size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
        return false;
    }
    // Zero would make Scale divide by zero; the upper limit keeps a raw sample within two bytes.
    if (maxValue == 0 || maxValue > kMaxSampleValue) {
        error = "PNM image: maximum value " + std::to_string(maxValue) + " is out of range";
        return false;
    }
    if (raw && !p.EndOfHeader(error)) return false;

    const std::size_t pixels = std::size_t{width} * height;
    const std::uint32_t samplesPerPixel = colour ? 3 : 1;
    const std::size_t bytesPerSample = maxValue > 255 ? 2 : 1;
    // The raw check divides the bytes left instead of multiplying the size, so a partial pixel
    // does not count: 11 bytes of 16-bit colour hold 11 / 2 / 3 = 1 pixel.
    if (kind == 4) {
        // Each raw bitmap row is padded to a whole byte, so a width of 10 takes 2 bytes.
        const std::size_t rowBytes = (std::size_t{width} + 7) / 8;
        if (p.remaining() < rowBytes * height) {
            error = "PNM image: pixel data end early";
            return false;
        }
    } else if (raw && p.remaining() / bytesPerSample / samplesPerPixel < pixels) {
        error = "PNM image: pixel data end early";
        return false;
    } else if (!raw) {
        // Nothing is sized from the header alone: a plain sample takes at
        // least one character (a bit) or two (a number and a blank; the
        // last needs none), so the bytes there bound the image.
        const std::uint64_t samples = std::uint64_t{pixels} * samplesPerPixel;
        // Three one-digit samples need at least "1 2 3", 5 bytes. This is only a lower bound;
        // longer samples that run out are caught while reading.
        const std::uint64_t least = bitmap ? samples : 2 * samples - 1;
        if (p.remaining() < least) {
            error = "PNM image: pixel data end early";
            return false;
        }
    }

    // Built apart from `out`, so a bad sample halfway leaves the caller's image untouched.
    port::Image image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.resize(pixels * 3);
    std::uint8_t* o = image.pixels.data();

    if (kind == 4) {
        const std::size_t rowBytes = (std::size_t{width} + 7) / 8;
        const std::uint8_t* row = p.here();
        for (std::uint32_t y = 0; y < height; ++y, row += rowBytes) {
            // The leftmost pixel is the top bit: x = 10 reads byte 1 with mask 0x20.
            for (std::uint32_t x = 0; x < width; ++x) {
                // In a bitmap 1 is black.
                const std::uint8_t v = (row[x / 8] & (0x80u >> (x % 8))) ? 0 : 255;
                *o++ = v;
                *o++ = v;
                *o++ = v;
            }
        }
        out = std::move(image);
        return true;
    }

    std::uint32_t sample[3] = {};
    for (std::size_t i = 0; i < pixels; ++i) {
        for (std::uint32_t s = 0; s < samplesPerPixel; ++s) {
            if (raw) {
                // Needs no bounds check, since the raw size test above covered every sample.
                const std::uint8_t* b = p.here();
                // Two-byte samples have the high byte first: 0x01 0x2C is 300.
                sample[s] = bytesPerSample == 2 ? (std::uint32_t{b[0]} << 8 | b[1]) : b[0];
                p.Skip(bytesPerSample);
            } else if (bitmap) {
                if (!p.Bit(sample[s], error)) return false;
            } else if (!p.Number(sample[s], "sample", error)) {
                return false;
            }
            // Keeps Scale within 0 to 255; Bit can only give 0 or 1, so bitmaps skip the test.
            if (!bitmap && sample[s] > maxValue) {
                error = "PNM image: sample " + std::to_string(sample[s]) + " above the maximum value";
                return false;
            }
        }
        if (bitmap) {
            const std::uint8_t v = sample[0] ? 0 : 255;
            *o++ = v;
            *o++ = v;
            *o++ = v;
        } else if (!colour) {
            const std::uint8_t v = Scale(sample[0], maxValue);
            *o++ = v;
            *o++ = v;
            *o++ = v;
        } else {
            for (int s = 0; s < 3; ++s) *o++ = Scale(sample[s], maxValue);
        }
    }
    // Bytes after the last pixel are ignored.
    out = std::move(image);
    return true;
}

} // namespace ktr
