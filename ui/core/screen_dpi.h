// The screen resolution every layout routine reads: one process-wide pair,
// written by the property-sheet entry points each time they are called.
#pragma once

#include <cstdint>

namespace ktr {

inline constexpr std::int32_t kDesignDpi = 96;

struct ScreenDpi {
    std::int32_t x = kDesignDpi;
    std::int32_t y = kDesignDpi;
};

ScreenDpi CurrentScreenDpi();
// Asks the screen again; 96 × 96 when it cannot be asked.
void RefreshScreenDpi();

} // namespace ktr
