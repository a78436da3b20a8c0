// The programs running on this machine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

// The file name (no folder) of each running process's program; nullopt
// when the list cannot be read.
KTR_PORT_API std::optional<std::vector<std::u16string>> RunningProgramNames();

} // namespace ktr::port
