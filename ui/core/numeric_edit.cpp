#include "ui/core/numeric_edit.h"

#include <string>

namespace ktr {

namespace {
constexpr std::int64_t kLargestShown = 999'999'999;
constexpr port::ControlId kLocaleDecimalControls[] = {1165, 2001};
} // namespace

std::int32_t ReadInteger(std::u16string_view text) {
    bool negative = false;
    std::size_t at = 0;
    if (at < text.size() && text[at] == u'-') {
        negative = true;
        ++at;
    }
    if (at == text.size()) return 0;
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < u'0' || text[at] > u'9') return 0;
        // Held at every digit, so a long input cannot overflow: 1234567890 becomes 999999999 at
        // its tenth digit. The loop still goes on, and a later non-digit makes the result 0.
        value = std::min<std::int64_t>(value * 10 + (text[at] - u'0'), kLargestShown);
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::u16string IntegerOnLeave(std::u16string_view text) {
    if (text.empty() || text == u"-") return u"0";
    return std::u16string(text);
}

void ReplaceTyped(port::Dialog& dialog, port::ControlId edit, std::u16string_view text) {
    dialog.SetText(edit, text);
    const auto end = static_cast<std::int32_t>(text.size());
    dialog.SelectText(edit, end, end);
}

port::EditFilter DecimalFilterFor(port::ControlId control) {
    for (auto id : kLocaleDecimalControls) {
        if (id == control) return port::EditFilter::LocaleDecimal;
    }
    return port::EditFilter::Decimal;
}

// The sign is split off first, since -5 / 100 is 0 and would lose it: -5 with two decimals gives
// whole "0" and fraction "5", padded to "05", hence "-0.05".
std::u16string FormatDecimal(std::int32_t value, int decimals, char16_t separator) {
    const std::int32_t scale = decimals == 2 ? 100 : 10;
    const bool negative = value < 0;
    // Widened before negation, because the lowest 32-bit value has no positive counterpart.
    const std::int64_t magnitude = negative ? -static_cast<std::int64_t>(value) : value;
    std::string whole = std::to_string(magnitude / scale);
    std::string fraction = std::to_string(magnitude % scale);
    while (fraction.size() < static_cast<std::size_t>(decimals)) fraction.insert(fraction.begin(), '0');
    std::u16string out;
    if (negative) out.push_back(u'-');
    for (char c : whole) out.push_back(static_cast<char16_t>(c));
    out.push_back(separator);
    for (char c : fraction) out.push_back(static_cast<char16_t>(c));
    return out;
}

} // namespace ktr
