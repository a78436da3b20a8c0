// Where a scroll bar's value goes on each scroll request, kept inside the
// bar's range.
#pragma once

#include <cstdint>

namespace ktr::port {

enum class ScrollRequest { LineLeft, LineRight, PageLeft, PageRight, Thumb, Home, End };

inline constexpr std::int32_t kScrollLine = 1;
inline constexpr std::int32_t kScrollPage = 5;

// The new value of a bar at `current` within low..high; `thumb` is the
// dragged value for Thumb.
std::int32_t ScrollValue(std::int32_t current, ScrollRequest request, std::int32_t thumb, std::int32_t low,
                         std::int32_t high);

} // namespace ktr::port
