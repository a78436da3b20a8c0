// Taking the printer's status reply apart into the status record.
#pragma once

#include <cstdint>
#include <span>

#include "outside/gs/zrt45gs.h"

namespace ktr::gs {

// Fills `record` (zeroed first) from `reply`; false, with the record all
// zero, when the reply is not a whole, well-formed status reply.
bool ParseStatusReply(std::span<const std::uint8_t> reply, StatusRecord& record);

} // namespace ktr::gs
