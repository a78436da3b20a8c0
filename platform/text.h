// Conversions between the 16-bit text of stored records and UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace ktr {

// A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// Anything not well-formed (below) becomes U+FFFD: the result never holds a
// lone surrogate.
std::u16string FromUtf8(std::string_view text);
// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF. FromUtf8 turns anything
// else into U+FFFD, so names are checked with this first.
bool IsValidUtf8(std::string_view text);

// Length of a NUL-terminated 16-bit text inside a fixed field.
template <std::size_t N>
std::u16string_view FieldText(const char16_t (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != 0) ++n;
    return {field, n};
}

// Copies text into a fixed field, cut to leave room for the terminator;
// the rest of the field is zeroed.
template <std::size_t N>
void SetFieldText(char16_t (&field)[N], std::u16string_view text) {
    std::size_t n = text.size() < N ? text.size() : N - 1;
    for (std::size_t i = 0; i < N; ++i) field[i] = i < n ? text[i] : u'\0';
}

} // namespace ktr
