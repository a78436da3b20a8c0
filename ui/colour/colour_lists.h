// The names of the colour lists of the device-information library (colour
// modes, resolutions, gammas, emulation lists, target types), read as
// counted arrays of 64-byte wide-character entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ktr {

using ColourListFunction = std::int32_t (*)(std::uint64_t, void*);

// The entries of one list in order; empty when the list cannot be read.
std::vector<std::u16string> ReadColourList(std::uint64_t model, ColourListFunction list);

} // namespace ktr
