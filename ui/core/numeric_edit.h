// Numbers in edit fields: reading what was typed and showing decimals in
// the locale's way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dialog.h"

namespace ktr {

// The integer in an edit field: an optional leading minus and digits; a
// leading zero before other digits is dropped, anything else reads as 0.
// Values beyond ±999999999 are held there.
std::int32_t ReadInteger(std::u16string_view text);
// What an integer field shows when it loses focus: an empty field or a
// lone "-" becomes "0".
std::u16string IntegerOnLeave(std::u16string_view text);

// Puts `text` in place of what a person is typing into `edit`, the caret
// after it, so that typing goes on at its end (a new text alone would put
// the caret before it).
void ReplaceTyped(port::Dialog& dialog, port::ControlId edit, std::u16string_view text);

// The filter of a decimal field: controls 1165 and 2001 also take the
// locale's separator, the others only swallow Enter and Escape.
port::EditFilter DecimalFilterFor(port::ControlId control);

// A value in hundredths (decimals 2) or tenths (decimals 1) with the
// separator, e.g. 394 → "3.94", 1000 with one decimal → "100.0".
std::u16string FormatDecimal(std::int32_t value, int decimals, char16_t separator);

} // namespace ktr
