// The programs running on this machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

struct RunningProgram {
    std::uint32_t processId = 0;        // 0 when not known
    std::u16string name;                // the program's file name, no folder
    std::vector<std::string> arguments; // what it was started with, its own name left out; empty when not known
};

// The running programs; nullopt when the list cannot be read. On this
// machine the spooler is the embedded store, so a program of another
// store (its environment names another one, or its home folder's default
// one) belongs to another print system and is left out; a program whose
// environment cannot be read is listed.
KTR_PORT_API std::optional<std::vector<RunningProgram>> RunningPrograms();

// The file name (no folder) of each running process's program, as above.
KTR_PORT_API std::optional<std::vector<std::u16string>> RunningProgramNames();

} // namespace ktr::port
