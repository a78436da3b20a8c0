// The halftoning stage of a line: error diffusion and fine error diffusion
// over the context's planes, and the 8-bit output mode.
#pragma once

#include <cstdint>

#include "cc/context.h"

namespace ktr::cc {

void HalftoneErrorDiffusion(Mcc4Context& ctx, std::uint8_t* out);
// Cyan and magenta jointly, yellow and black by plain error diffusion.
void HalftoneFineErrorDiffusion(Mcc4Context& ctx, std::uint8_t* out);
// No halftoning: the 8-bit ink planes as they are.
void CopyEightBitPlanes(Mcc4Context& ctx, std::uint8_t* out);

} // namespace ktr::cc
