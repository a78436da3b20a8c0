// The keys a numeric edit field lets through.
#pragma once

#include <string_view>

#include "platform/dialog.h"

namespace ktr::port {

inline constexpr char16_t kKeyBackspace = 8;
inline constexpr char16_t kKeyEnter = 13;
inline constexpr char16_t kKeyEscape = 27;

// True when `key` typed at the end of `text` reaches the field.
// Integer: digits, backspace and a minus as the first character. Digits:
// digits and backspace.
// Decimal: digits, backspace and "."; Enter and Escape are swallowed so
// that they do not close the sheet. LocaleDecimal: also `separator`.
bool AcceptsKey(EditFilter filter, std::u16string_view text, char16_t key, char16_t separator);

} // namespace ktr::port
