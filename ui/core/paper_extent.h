// The physical size of a paper as the spooler sees it: a label stock on a
// liner (kind 8) adds both liners to the width and the label gap to the
// length.
#pragma once

#include <cstdint>

#include "ui/core/records.h"

namespace ktr {

struct PaperExtent {
    std::uint32_t width;
    std::uint32_t length;
};

inline PaperExtent LinerAndGap(const PaperRecord& paper) {
    if (paper.paperKind != kPaperKindLabelOnLiner) return {0, 0};
    return {paper.leftLiner + paper.rightLiner, paper.labelGap};
}

inline PaperExtent PhysicalExtent(const PaperRecord& paper) {
    const PaperExtent extra = LinerAndGap(paper);
    return {paper.paperWidth + extra.width, paper.paperLength + extra.length};
}

} // namespace ktr
