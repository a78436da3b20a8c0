// Colour matching through the 16 x 16 x 16 node table: tetrahedral
// interpolation, or a direct node look-up after quantisation. Both pass the
// result through GAMMA; white passes unchanged.
#pragma once

#include <cstdint>

namespace ktr::cc {

// Matches one pixel by interpolation (white included: no special case).
void InterpolatePixel(const std::uint8_t* lut, const std::uint8_t* gamma, std::uint8_t r, std::uint8_t g,
                      std::uint8_t b, std::uint8_t out[3]);

void InterpolateLine(std::uint8_t* rgb, std::uint32_t width, const std::uint8_t* lut, const std::uint8_t* gamma);

// Look-up of node (R / 17, G / 17, B / 17) on a line quantised to the nodes.
void LookUpNodesLine(std::uint8_t* rgb, std::uint32_t width, const std::uint8_t* lut, const std::uint8_t* gamma);

} // namespace ktr::cc
