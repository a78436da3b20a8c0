// Decoding what reaches the status monitor into its record: the printer's
// status reply, a job notice of the driver, a state code.
#pragma once

#include <cstdint>
#include <span>

#include "outside/an/monitor_record.h"

namespace ktr::an {

// The gauge code of an ink with `percent` left (to the nearest ten).
std::uint32_t InkGaugeCode(std::uint8_t percent);

// Takes a status reply apart into the record. False, leaving the record as
// it was, when the bytes are not a whole, well-formed reply.
bool DecodeStatusBytes(std::span<const std::uint8_t> bytes, MonitorRecord& record);

// A job notice (the 125-byte datagram): the job starting, or the job's
// device context gone. False, leaving the record, for anything else.
bool DecodeJobNotice(std::span<const std::uint8_t> bytes, MonitorRecord& record);

// A link state code: 0 waiting, 1 no reply, 2 slow, 3 communication error.
// The printer's own state is kept; false for another code.
bool DecodeStateCode(std::uint8_t code, MonitorRecord& record);

} // namespace ktr::an
