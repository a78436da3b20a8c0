// Blank tests of source bands and plane-bands, a machine word at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ktr::gd {

// True when every byte is 0xFF (white source pixels or 1-bit white).
bool AllWhite(const std::uint8_t* bytes, std::size_t size);
// True when every byte is 0 (a plane-band without a dot).
bool AllZero(const std::uint8_t* bytes, std::size_t size);

} // namespace ktr::gd
