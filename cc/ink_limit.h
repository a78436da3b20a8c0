// Total ink limit: no pixel carries more than two full inks in sum.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The same limit over a row of pixels held as parallel arrays of inks of
// 0..255, in a loop the compiler vectorises; each pixel gets exactly the
// result of LimitTotalInk.
void LimitTotalInkRow(std::int32_t* c, std::int32_t* m, std::int32_t* y, std::int32_t* k, std::size_t count);

} // namespace ktr::cc
