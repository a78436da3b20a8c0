// Where a page lands on the head and how far the paper is fed: conversions
// from the paper record's 0.1 mm lengths to dots at the job's resolution.
#pragma once

#include <cstdint>

#include "ui/core/records.h"

namespace ktr::gd {

// 0.1 mm to thousandths of an inch, rounded up.
constexpr std::int64_t ThousandthsUp(std::int64_t tenthsMm) { return (tenthsMm * 1000 + 253) / 254; }

// First head column of the image for every plane at `resolution` dpi.
std::uint32_t PlaneStartColumn(const PaperRecord& paper, std::int32_t resolution);

// Blank lines fed for the top and bottom margins; 0 when none is fed. The
// top feed rounds up and keeps 60 thousandths back, the bottom feed rounds
// down and keeps 59 back.
std::uint32_t TopFeedLines(const PaperRecord& paper, std::int32_t resolution);
std::uint32_t BottomFeedLines(const PaperRecord& paper, std::int32_t resolution);

// The range of peak blocks covered by the printable width, for reversing
// the peak values of a page printed turned by 180 degrees.
struct BlockRange {
    std::uint32_t first;
    std::uint32_t last;
};
BlockRange PrintableBlocks(const PaperRecord& paper, std::int32_t resolution);

} // namespace ktr::gd
