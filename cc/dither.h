// Ordered dither with the 16 x 16 threshold matrices of DITHER 130.
#pragma once

#include <cstdint>

#include "cc/context.h"

namespace ktr::cc {

// One plane, left to right: a dot where the duty-scaled amount is 255 or
// above the threshold; `thresholds` is the matrix row of the line.
void DitherPlane(const std::uint8_t* amount, const std::uint8_t* duty, const std::uint8_t* thresholds,
                 std::uint32_t width, std::uint8_t* out);

void HalftoneDither(Mcc4Context& ctx, std::uint8_t* out);

} // namespace ktr::cc
