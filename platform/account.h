// Who is asking: the computer's name and the account running this process,
// as the status-monitor service's requests name their caller.
#pragma once

#include <string>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

// "COMPUTER\user"; a part that cannot be had is left empty.
KTR_PORT_API std::u16string CallerAccountName();

} // namespace ktr::port
