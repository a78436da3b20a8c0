// Checks on the names callers hand to the store, before they reach it.
#pragma once

#include <string>
#include <string_view>

namespace ktr::port::posix {

// Longest printer name, and longest printer-data value name, in characters.
inline constexpr std::size_t kMaxPrinterNameLength = 220;
inline constexpr std::size_t kMaxValueNameLength = 16383;

// A printer name: not empty, no control characters, no ',' (port and
// printer lists are comma-separated) and no '\' (it separates a server from
// a printer). On success `utf8` holds the stored form.
bool CheckPrinterName(std::u16string_view name, std::string& utf8);

// A printer-data value name: not empty, no control characters.
bool CheckValueName(std::u16string_view name, std::string& utf8);

// Any other text kept in the store (ports, share, document names): it must
// survive the round trip through UTF-8, so no unpaired surrogates.
bool CheckText(std::u16string_view text, std::string_view what, std::string& utf8);

} // namespace ktr::port::posix
