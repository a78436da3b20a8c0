// The per-thread last error code of the entry points.
#include "platform/error_code.h"

namespace ktr::port {

namespace {
thread_local std::uint32_t lastErrorCode = 0;
}

void SetLastErrorCode(std::uint32_t code) { lastErrorCode = code; }
std::uint32_t LastErrorCode() { return lastErrorCode; }

} // namespace ktr::port
