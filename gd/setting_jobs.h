// Setting and utility jobs on channels 10 to 60.
#pragma once

#include <cstdint>

namespace ktr::gd {

struct CommandContext;

// Runs the job of a channel from 10 up; 0 for a channel without a job.
std::int32_t RunJobChannel(CommandContext& context, std::uint32_t channel);

} // namespace ktr::gd
