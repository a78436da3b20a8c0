// Output tone curves (TRC): the media's ink response, one 256-entry curve per
// ink in the table's first four slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cc/black_generation.h"

namespace ktr::cc {

// Entries of one curve; the curves lie one after another.
inline constexpr std::size_t kToneCurveSize = 256;

inline Inks ApplyToneCurves(const std::uint8_t* trc, const Inks& v) {
    return {trc[v.c], trc[kToneCurveSize + v.m], trc[2 * kToneCurveSize + v.y], trc[3 * kToneCurveSize + v.k]};
}

} // namespace ktr::cc
