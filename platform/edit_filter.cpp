/*
 * Decides from the filter whether one typed key reaches an edit field; keys a numeric filter does
 * not list, Enter and Escape among them, are refused.
 */
#include "platform/edit_filter.h"

namespace ktr::port {

bool AcceptsKey(EditFilter filter, std::u16string_view text, char16_t key, char16_t separator) {
    const bool digit = key >= u'0' && key <= u'9';
    switch (filter) {
    case EditFilter::None: return true;
    // The minus passes only while the text is empty.
    case EditFilter::Integer: return digit || key == kKeyBackspace || (key == u'-' && text.empty());
    case EditFilter::Digits: return digit || key == kKeyBackspace;
    case EditFilter::Decimal: return digit || key == kKeyBackspace || key == u'.';
    case EditFilter::LocaleDecimal: return digit || key == kKeyBackspace || key == u'.' || key == separator;
    }
    return false;
}

} // namespace ktr::port
