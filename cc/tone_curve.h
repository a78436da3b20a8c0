// Output tone curves (TRC): the media's ink response, one 256-entry curve per
// ink in the table's first four slots.
#pragma once

#include <cstdint>

#include "cc/black_generation.h"

namespace ktr::cc {

inline Inks ApplyToneCurves(const std::uint8_t* trc, const Inks& v) {
    return {trc[v.c], trc[256 + v.m], trc[512 + v.y], trc[768 + v.k]};
}

} // namespace ktr::cc
