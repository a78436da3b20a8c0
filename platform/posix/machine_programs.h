// The programs running against this process's store, read from /proc.
#pragma once

#include <optional>
#include <vector>

#include "platform/process_list.h"

namespace ktr::port::posix {

std::optional<std::vector<RunningProgram>> MachinePrograms();

} // namespace ktr::port::posix
