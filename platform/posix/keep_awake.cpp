// This machine has no sleep to hold off for a tool or a test.
#include "platform/keep_awake.h"

namespace ktr::port {

bool KeepSystemAwake(bool) { return true; }

} // namespace ktr::port
