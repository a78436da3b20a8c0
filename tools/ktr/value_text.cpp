/*
 * Converts setting values between the text of the command line and their stored bytes.
 * ParseTypeName turns a type word into a DataType, which then steers ParseValue from text to bytes
 * and FormatValue from bytes to text. Numbers and UTF-16 text are laid out low byte first by
 * shifting, so the result does not depend on the machine. The parsers report bad input through
 * `error` and an empty optional.
 */
#include "tools/ktr/value_text.h"

#include <cstdio>

#include "platform/text.h"

namespace ktr::tool {

namespace {

constexpr std::size_t kDwordSize = 4;

// Returns -1 for any other character. Decimal parsing uses it too and rejects digits that reach
// its base.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0x1F" gives 31 and "010" gives ten, as a leading zero does not mean octal. "0x" alone is too
// short for the hex form, so it is read as decimal and fails at the x. Signs and blanks are
// refused.
std::optional<std::uint32_t> ParseDword(std::string_view text, std::string& error) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const auto digits = hex ? text.substr(2) : text;
    const std::uint64_t base = hex ? 16 : 10;
    if (digits.empty()) {
        error = "'" + std::string(text) + "' is not a DWORD (decimal or 0x-hex)";
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0 || static_cast<std::uint64_t>(d) >= base) {
            error = "'" + std::string(text) + "' is not a DWORD (decimal or 0x-hex)";
            return std::nullopt;
        }
        value = value * base + static_cast<std::uint64_t>(d);
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // 4294967296 is refused at its last digit, where 429496729 * 10 + 6 passes the limit by
        // one.
        if (value > UINT32_MAX) {
            error = "'" + std::string(text) + "' is out of the DWORD range 0..4294967295";
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// Blanks may stand between pairs but not inside one: "1F A0" and "1FA0" both give 31 and 160,
// while "1 F" is refused. Empty text gives an empty vector, which is a valid value.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text, std::string& error) {
    std::vector<std::uint8_t> bytes;
    // The first digit of a pair waits here; -1 means that none is pending.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (high >= 0) {
                error = "hex bytes need two digits each: a lone digit before a space";
                return std::nullopt;
            }
            continue;
        }
        const int d = HexDigit(c);
        if (d < 0) {
            error = "'" + std::string(1, c) + "' is not a hex digit";
            return std::nullopt;
        }
        if (high < 0) {
            high = d;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0) {
        error = "odd number of hex digits";
        return std::nullopt;
    }
    return bytes;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Room for two digits and the terminator that snprintf writes.
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        if (i) out += ' ';
        out += digits;
    }
    return out;
}

} // namespace

// Ignores case for ASCII letters without using the locale. The three names TypeName gives for
// these types are accepted back.
std::optional<port::DataType> ParseTypeName(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "dword") return port::DataType::Dword;
    if (lower == "binary") return port::DataType::Binary;
    if (lower == "sz") return port::DataType::Sz;
    return std::nullopt;
}

std::string_view TypeName(port::DataType type) {
    switch (type) {
    case port::DataType::Dword: return "DWORD";
    case port::DataType::Binary: return "BINARY";
    case port::DataType::Sz: return "SZ";
    }
    return "UNKNOWN";
}

std::optional<std::vector<std::uint8_t>> ParseValue(port::DataType type, std::string_view text, std::string& error) {
    switch (type) {
    case port::DataType::Dword: {
        const auto value = ParseDword(text, error);
        if (!value) return std::nullopt;
        std::vector<std::uint8_t> bytes(kDwordSize);
        // 258 is 0x00000102 and becomes 02 01 00 00.
        for (std::size_t i = 0; i < kDwordSize; ++i) bytes[i] = static_cast<std::uint8_t>(*value >> (8 * i));
        return bytes;
    }
    case port::DataType::Binary: return ParseHex(text, error);
    case port::DataType::Sz: {
        const auto wide = FromUtf8(text);
        // Malformed bytes do not survive the way to UTF-16 and back unchanged, so a difference
        // reveals them.
        if (ToUtf8(wide) != text) {
            error = "the text is not valid UTF-8";
            return std::nullopt;
        }
        // No terminator is added: "Ab" becomes 41 00 62 00.
        std::vector<std::uint8_t> bytes;
        for (char16_t c : wide) {
            bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        return bytes;
    }
    }
    error = "unknown value type";
    return std::nullopt;
}

// A Dword that is not four bytes long cannot be read as a number and falls through to the hex
// dump. With `withHex`, 258 prints as "258 (0x00000102)".
std::string FormatValue(port::DataType type, std::span<const std::uint8_t> bytes, bool withHex,
                        std::size_t abbreviateAfter) {
    if (type == port::DataType::Dword && bytes.size() == kDwordSize) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < kDwordSize; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
        std::string out = std::to_string(value);
        if (withHex) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(value));
            out += std::string(" (") + hex + ")";
        }
        return out;
    }
    if (type == port::DataType::Sz) {
        std::u16string text;
        // Reads whole pairs, so an odd last byte is left out.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        }
        // Stored with or without a terminator; what follows one is not text.
        if (const auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
        return ToUtf8(text);
    }
    // A limit of 0 means no shortening. With a limit of 16, sixteen bytes are printed in full,
    // while twenty show the first sixteen followed by " ... (20 bytes)".
    if (abbreviateAfter > 0 && bytes.size() > abbreviateAfter) {
        return Hex(bytes.first(abbreviateAfter)) + " ... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return Hex(bytes);
}

} // namespace ktr::tool
