// Duties: the per-pixel scale (0..255) of each ink that the halftoning
// applies, one set for pixels with at most one ink and one for pixels with
// two or more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cc/mcc4.h"

namespace ktr::cc {

// Settles both duty groups in the caller's record: kept as given with
// device flags 0x400 and 0x800, the mixed group copied from the single one
// with 0x400 alone, otherwise the defaults of the media code.
void SettleDuties(Mcc4Params& params);

// The two groups in ink plane order (cyan, magenta, yellow, black).
struct PlaneDuties {
    std::uint8_t single[4];
    std::uint8_t mixed[4];
};

PlaneDuties DutiesByPlane(const Mcc4Params& params);

inline bool UsesMixedDuty(int c, int m, int y, int k) { return (c != 0) + (m != 0) + (y != 0) + (k != 0) >= 2; }

// Writes one pixel's duty into the four duty planes (`width` bytes each).
inline void WriteDuty(std::uint8_t* duty, std::uint32_t width, std::uint32_t x, const std::uint8_t group[4]) {
    duty[x] = group[0];
    duty[width + x] = group[1];
    duty[2 * std::size_t(width) + x] = group[2];
    duty[3 * std::size_t(width) + x] = group[3];
}

inline bool DutyUnset(const std::uint8_t* duty, std::uint32_t width, std::uint32_t x) {
    return (duty[x] | duty[width + x] | duty[2 * std::size_t(width) + x] | duty[3 * std::size_t(width) + x]) == 0;
}

} // namespace ktr::cc
