// Quantisation of the RGB planes to the 3-D table's 16 node levels by error
// diffusion, before a direct node look-up instead of interpolation.
#pragma once

#include <cstdint>

#include "cc/error_diffusion.h"

namespace ktr::cc {

// Quantises the three RGB planes in place to the levels 0, 17, ..., 255,
// each with its own node error row, using the second table set (T4..T7).
void QuantiseToNodes(std::uint8_t* const planes[3], std::int32_t* const rows[3], std::uint32_t width, bool leftToRight,
                     const ErrorTables& tables);

} // namespace ktr::cc
