// Filling the printf-style conversions of a text from the device-
// information library: each %d takes the next number, each %s the next
// text, "%%" is a percent sign. Missing values leave the conversion out.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ktr {

std::u16string FillNumbers(std::u16string_view format, std::initializer_list<std::int64_t> numbers);
std::u16string FillTexts(std::u16string_view format, std::initializer_list<std::u16string_view> texts);

// The text up to (not including) its first '('; the whole text when it has
// none.
std::u16string_view CutAtParenthesis(std::u16string_view text);

} // namespace ktr
