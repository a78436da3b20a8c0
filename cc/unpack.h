// Input layouts of MCC4Execution: unpacking RGB lines into the planar RGB
// working line, and reading CMYK lines into the ink working line.
#pragma once

#include <cstdint>

#include "cc/context.h"

namespace ktr::cc {

// The RGB unpacker of an input format, or null for CMYK or unknown codes.
UnpackFn RgbUnpacker(std::uint32_t inputFormat);
// The CMYK reader of an input format, or null for RGB or unknown codes.
CmykInputFn CmykReader(std::uint32_t inputFormat);
bool KnownInputFormat(std::uint32_t inputFormat);

} // namespace ktr::cc
