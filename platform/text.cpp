#include "platform/text.h"

#include <cstdint>

namespace ktr {

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte's high bits tell the length and each later byte carries six bits:
            // U+00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

struct Decoded {
    std::uint32_t c;
    std::size_t length;
    bool valid;
};

// The character whose UTF-8 form starts at text[i]. A malformed sequence
// is U+FFFD, not valid, and takes its bytes up to the first that does not
// continue it (one byte for a stray or unknown one). An overlong form, an
// encoded surrogate or a value past U+10FFFF is no character either: the
// whole sequence is one U+FFFD, so no lone surrogate ever reaches 16-bit
// text.
Decoded DecodeAt(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) return {b, 1, true};
    std::size_t length = 0;
    std::uint32_t least = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, least = 0x10000;
    } else {
        return {0xFFFD, 1, false};
    }
    if (i + length > text.size()) return {0xFFFD, 1, false};
    std::uint32_t c = b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto cb = static_cast<unsigned char>(text[i + k]);
        if ((cb & 0xC0) != 0x80) return {0xFFFD, k, false};
        c = (c << 6) | (cb & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return {0xFFFD, length, false};
    return {c, length, true};
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = DecodeAt(text, i);
        if (!d.valid) return false;
        i += d.length;
    }
    return true;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = DecodeAt(text, i);
        std::uint32_t c = d.c;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += d.length;
    }
    return out;
}

} // namespace ktr
