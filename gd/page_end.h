// The end of a page (bottom feed, peak dot counts, end command with the
// cutter flags) and the end of the job.
#pragma once

#include <cstdint>

#include "ui/core/records.h"

namespace ktr::gd {

struct CommandContext;

// The value of the page-end command and the flags of its byte 7, from the
// device mode's cutter fields and the device record's page counters (which
// this advances when cutter control is on).
struct CutDecision {
    std::uint16_t value = 0;
    std::uint8_t flags = 0;
};
CutDecision DecideCut(const DevMode& devMode, std::uint32_t& pagesInJob, std::uint32_t& pagesSinceCut);

inline constexpr std::uint8_t kCutFlagFirstPage = 0x1;
inline constexpr std::uint8_t kCutFlagCut = 0x2;
inline constexpr std::uint8_t kCutFlagMarkEnds = 0x4;

// Writes the page end; false when an escape or a write fails.
bool WritePageEnd(CommandContext& context);
// Writes the job end; false when an escape or a write fails.
bool WriteJobEnd(CommandContext& context);

} // namespace ktr::gd
