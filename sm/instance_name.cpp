/*
 * Builds the name that keeps it to one monitor per printer and port, and the window title from the
 * same two names.
 */
#include "sm/instance_name.h"

#include <algorithm>
#include <cstdint>

namespace ktr::sm {

std::u16string InstanceName(std::u16string_view printer, std::u16string_view port) {
    std::u16string names = std::u16string(printer) + std::u16string(port);
    std::replace(names.begin(), names.end(), u'\\', u'|');
    // The prefix is added after the replacement, which would otherwise change its own backslash
    // too.
    std::u16string name = kInstancePrefix + names;
    if (name.size() * sizeof(char16_t) <= kInstanceNameMaxBytes) return name;
    std::uint16_t sum = 0;
    for (std::u16string_view part : {printer, port}) {
        // The sum takes the names as given, before the replacement, and wraps at 65536. Its at
        // most five digits keep the cut name within 260 characters, which is the 520-byte limit.
        for (char16_t c : part) sum = static_cast<std::uint16_t>(sum + c);
    }
    name.resize(kInstanceNameCutChars);
    const std::string digits = std::to_string(sum);
    name.append(digits.begin(), digits.end());
    return name;
}

std::u16string WindowTitle(std::u16string_view printer, std::u16string_view middle, std::u16string_view port) {
    return std::u16string(printer) + u" " + std::u16string(middle) + std::u16string(port);
}

} // namespace ktr::sm
