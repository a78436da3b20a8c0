// The user-defined paper size (paper number 256): turning a size that was
// given the wrong way round, and holding width, length, margins, liners and
// gap within what the paper kind allows.
#pragma once

#include <cstdint>
#include <span>

#include "ui/core/records.h"

namespace ktr {

// Sizes in 0.1 mm, net of liners and gap.
struct CustomSize {
    std::int32_t width;
    std::int32_t length;
};

// Two sizes are near when they differ by at most 0.1 mm; a second size
// below 2 must be matched exactly.
bool IsNear(std::int64_t a, std::int64_t b);

// Swaps `size` when it was given turned, and sets dmOrientation after a
// swap. Only called with orientation bit 1 or 2 set. `papers` is the
// printer's paper table.
void NormaliseCustomOrientation(DevMode& dm, std::span<const PaperRecord> papers, CustomSize& size);

// Checks `size` and the current paper's margins, liners and gap against the
// limits of the current paper's kind, taking replacement values from
// `templ` (the table's user-defined record), and stores the result in
// `currentPaper` and dmFormName.
void ApplyCustomSizeLimits(DevMode& dm, const PaperRecord& templ, CustomSize& size);

} // namespace ktr
