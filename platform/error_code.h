// The calling thread's last error code: the printing system's entry points
// report why they failed through it (ERROR_INSUFFICIENT_BUFFER, ...).
#pragma once

#include <cstdint>

#include "platform/spooler.h" // KTR_PORT_API and the error codes

namespace ktr::port {

KTR_PORT_API void SetLastErrorCode(std::uint32_t code);
KTR_PORT_API std::uint32_t LastErrorCode();

} // namespace ktr::port
