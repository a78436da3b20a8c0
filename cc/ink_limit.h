// Total ink limit: no pixel carries more than two full inks in sum.
#pragma once

#include "cc/black_generation.h"

namespace ktr::cc {

inline constexpr int kTotalInkLimit = 510;

inline void LimitTotalInk(Inks& v) {
    const int total = v.c + v.m + v.y + v.k;
    if (total <= kTotalInkLimit) return;
    v.c = v.c * kTotalInkLimit / total;
    v.m = v.m * kTotalInkLimit / total;
    v.y = v.y * kTotalInkLimit / total;
    v.k = v.k * kTotalInkLimit / total;
}

} // namespace ktr::cc
