// Telling whether the process that started something is still running: a
// process is named by the boot it runs in, its id and its start time, so a
// reused process id or a restart of the machine is not taken for it.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

namespace ktr::port::posix {

// This process's name in that form ("BOOT PID START").
std::string ThisProcess();

// True when the named process has ended. A name that cannot be read, or a
// machine where it cannot be told, counts as still running.
bool ProcessHasEnded(std::string_view name);

// True when no process with this id runs (a reused id counts as running).
bool ProcessIdIsGone(pid_t pid);

} // namespace ktr::port::posix
