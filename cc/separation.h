// Separation of the RGB working line into ink amounts, with their duties
// and the plane mask: the colour separations (standard, and the variant
// that keeps the fixed duty of receipt colours), the one-plane gray
// separation and the primary-colour separation.
#pragma once

#include <cstdint>

#include "cc/black_generation.h"
#include "cc/context.h"

namespace ktr::cc {

// The colour separation for a black-generation mode, with or without the
// total ink limit, and writing duties always or only where none is set yet
// (so that a receipt colour's fixed duty survives).
SeparationFn ColourSeparation(BlackMode mode, bool inkLimit, bool keepFixedDuty);

void SeparateGray(Mcc4Context& ctx);
void SeparatePrimary(Mcc4Context& ctx);

// The inks of one pixel that is neither white nor black, as the colour
// separation computes them.
Inks SeparatePixel(const Mcc4Context& ctx, BlackMode mode, bool inkLimit, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b);

} // namespace ktr::cc
