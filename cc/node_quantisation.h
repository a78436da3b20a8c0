// Quantisation of the RGB planes to the 3-D table's 16 node levels by error
// diffusion, before a direct node look-up instead of interpolation.
#pragma once

#include <cstdint>

#include "cc/error_diffusion.h"

namespace ktr::cc {

// Quantises one RGB plane in place to the levels 0, 17, ..., 255, using the
// second table set (T4..T7) and the plane's node error row.
void QuantisePlaneToNodes(std::uint8_t* plane, std::int32_t* row, std::uint32_t width, bool leftToRight,
                          const ErrorTables& tables);

} // namespace ktr::cc
