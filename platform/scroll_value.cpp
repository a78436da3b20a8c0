/*
 * Moves a scroll value by the requested step or jump, then clamps the result once for all
 * requests.
 */
#include "platform/scroll_value.h"

#include <algorithm>

namespace ktr::port {

std::int32_t ScrollValue(std::int32_t current, ScrollRequest request, std::int32_t thumb, std::int32_t low,
                         std::int32_t high) {
    std::int32_t value = current;
    switch (request) {
    case ScrollRequest::LineLeft: value = current - kScrollLine; break;
    case ScrollRequest::LineRight: value = current + kScrollLine; break;
    case ScrollRequest::PageLeft: value = current - kScrollPage; break;
    case ScrollRequest::PageRight: value = current + kScrollPage; break;
    case ScrollRequest::Thumb: value = thumb; break;
    case ScrollRequest::Home: value = low; break;
    case ScrollRequest::End: value = high; break;
    }
    // low must not exceed high, or std::clamp is undefined. In 0..10, PageRight from 8 gives 13,
    // which becomes 10.
    return std::clamp(value, low, high);
}

} // namespace ktr::port
