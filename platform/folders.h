// Folders of the user.
#pragma once

#include <string>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

// The user's documents folder; empty when it cannot be found.
KTR_PORT_API std::u16string DocumentsFolder();

} // namespace ktr::port
