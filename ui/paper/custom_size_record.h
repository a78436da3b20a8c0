// The custom size chosen in application mode: one paper record shared by
// every sheet of the process and never written to the printer data. It
// holds paper number 256 once a size was taken into it.
#pragma once

#include "ui/core/records.h"

namespace ktr {

PaperRecord& ProcessCustomSize();
inline bool HoldsCustomSize(const PaperRecord& record) { return record.paperNumber == kUserDefinedPaper; }

} // namespace ktr
