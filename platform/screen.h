// The screen as the layout needs it: its logical resolution and the
// system's default icon size.
#pragma once

#include <optional>

#include "platform/geometry.h"
#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

struct Resolution {
    std::int32_t x = 96;
    std::int32_t y = 96;
};

// Logical pixels per inch; nullopt when no screen can be asked.
KTR_PORT_API std::optional<Resolution> ScreenResolution();
KTR_PORT_API Size DefaultIconSize();

} // namespace ktr::port
