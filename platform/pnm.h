// A reader of the portable anymap formats (PBM, PGM, PPM; plain P1-P3 and
// raw P4-P6), for label images handed over as plain pixel files.
#pragma once

#include <span>
#include <string>

#include "platform/image_codec.h"

namespace ktr {

// True when the bytes start like a PNM file ("P1" to "P6").
bool LooksLikePnm(std::span<const std::uint8_t> bytes);

// Decodes into 3-channel RGB, 8 bits per channel (grey and bitmap images
// are expanded, samples above 255 are scaled). False with a one-line error.
bool DecodePnm(std::span<const std::uint8_t> bytes, port::Image& out, std::string& error);

} // namespace ktr
