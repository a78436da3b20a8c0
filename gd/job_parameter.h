// The job parameter byte of a command context: callers set it before a
// job channel that carries it (channel 20).
#pragma once

#include <cstdint>

#include "gd/command_context.h"

namespace ktr::gd {

inline void SetJobParameter(void* context, std::uint8_t value) {
    static_cast<CommandContext*>(context)->jobParameter = value;
}

} // namespace ktr::gd
