// What the user's locale says about numbers.
#pragma once

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

// The decimal separator the locale uses when it formats 10.0.
KTR_PORT_API char16_t DecimalSeparator();

} // namespace ktr::port
