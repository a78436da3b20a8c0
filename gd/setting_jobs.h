// Setting and utility jobs on channels 10 to 60: each channel builds one
// complete RAW spooler document of its own.
#pragma once

#include <cstdint>

#include "ui/core/records.h"

namespace ktr::gd {

struct CommandContext;

// Runs the job of a channel from 10 up; 0 for a channel without a job or a
// job that failed (channel 42 excepted: it always reports 1).
std::int32_t RunJobChannel(CommandContext& context, std::uint32_t channel);

// The device mode a utility print sets its page up with: label stock on a
// liner and marked stock print as their plain kinds with the smallest
// margins, and a one-plane job prints with four planes.
DevMode UtilityPrintDevMode(const DevMode& devMode);

} // namespace ktr::gd
