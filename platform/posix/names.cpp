/*
 * Checks UTF-16 names and converts them to UTF-8 for the store. The printer and value name checks
 * apply their own rules first and end in CheckText, which alone writes the result, so a refused
 * name leaves the caller's string as it was.
 */
#include "platform/posix/names.h"

#include "platform/posix/last_error.h"
#include "platform/text.h"

namespace ktr::port::posix {

namespace {

// A high surrogate must be followed at once by a low one: D83D DE00 passes, while D83D at the end
// or DE00 by itself does not.
bool HasLoneSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] >= 0xE000) return true;
            // Steps over the low half, which would otherwise be taken for a lone one.
            ++i;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return true;
        }
    }
    return false;
}

bool HasControl(std::u16string_view text) {
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

} // namespace

bool CheckText(std::u16string_view text, std::string_view what, std::string& utf8) {
    if (HasLoneSurrogate(text)) return Fail(std::string(what) + " holds an unpaired surrogate");
    utf8 = ToUtf8(text);
    return true;
}

bool CheckPrinterName(std::u16string_view name, std::string& utf8) {
    if (name.empty()) return Fail("a printer name must not be empty");
    // Length counts UTF-16 units, so a character outside the basic plane takes two: 111 of them
    // make 222 and are refused.
    if (name.size() > kMaxPrinterNameLength) {
        return Fail("printer name longer than " + std::to_string(kMaxPrinterNameLength) + " characters");
    }
    if (HasControl(name)) return Fail("printer name " + Quoted(name) + " holds a control character");
    if (name.find(u',') != std::u16string_view::npos || name.find(u'\\') != std::u16string_view::npos) {
        return Fail("printer name " + Quoted(name) + " must not contain ',' or '\\'");
    }
    return CheckText(name, "printer name", utf8);
}

bool CheckValueName(std::u16string_view name, std::string& utf8) {
    if (name.empty()) return Fail("a value name must not be empty");
    if (name.size() > kMaxValueNameLength) {
        return Fail("value name longer than " + std::to_string(kMaxValueNameLength) + " characters");
    }
    if (HasControl(name)) return Fail("value name " + Quoted(name) + " holds a control character");
    return CheckText(name, "value name", utf8);
}

} // namespace ktr::port::posix
