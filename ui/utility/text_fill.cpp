/*
 * A single left-to-right scan serves both fillers, which differ in the conversion letter and in
 * how a value is appended. Inserted text is not scanned again, so a percent sign inside a value
 * stays as it is.
 */
#include "ui/utility/text_fill.h"

#include <string>

#include "platform/text.h"

namespace ktr {

namespace {

template <typename Value, typename Put>
std::u16string Fill(std::u16string_view format, char16_t conversion, std::initializer_list<Value> values, Put put) {
    std::u16string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A % at the very end is copied as it stands, which also keeps the ++i below inside the
        // text.
        if (format[i] != u'%' || i + 1 == format.size()) {
            out.push_back(format[i]);
            continue;
        }
        const char16_t c = format[++i];
        if (c == u'%') {
            out.push_back(u'%');
        } else if (c == conversion) {
            if (next != values.end()) put(out, *next++);
        } else {
            // Other conversions pass through unchanged and use up no value: FillNumbers leaves %s
            // alone.
            out.push_back(u'%');
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

std::u16string FillNumbers(std::u16string_view format, std::initializer_list<std::int64_t> numbers) {
    return Fill(format, u'd', numbers, [](std::u16string& out, std::int64_t n) { out += FromUtf8(std::to_string(n)); });
}

std::u16string FillTexts(std::u16string_view format, std::initializer_list<std::u16string_view> texts) {
    return Fill(format, u's', texts, [](std::u16string& out, std::u16string_view t) { out += t; });
}

std::u16string_view CutAtParenthesis(std::u16string_view text) {
    const auto at = text.find(u'(');
    return at == std::u16string_view::npos ? text : text.substr(0, at);
}

} // namespace ktr
