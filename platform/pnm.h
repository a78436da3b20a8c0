// A reader of the portable anymap formats (PBM, PGM, PPM; plain P1-P3 and
// raw P4-P6), for label images handed over as plain pixel files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/image_codec.h"

namespace ktr {

// True when the bytes start like a PNM file ("P1" to "P6").
bool LooksLikePnm(std::span<const std::uint8_t> bytes);

// The head of a raw 8-bit grey or colour PNM file (P5 or P6 with a maximum
// value of 255), whose rows can be read straight from the file.
struct RawPnmHead {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t samples = 0;  // 1 grey, 3 colour
    std::size_t dataOffset = 0; // of the first row
    std::size_t RowBytes() const { return std::size_t{width} * samples; }
};
// True with `head` set when `bytes` (the file's start) hold the whole head
// of such a file; false otherwise (another PNM kind, or a head that does not
// fit), with `error` set only when the head is malformed.
bool ReadRawPnmHead(std::span<const std::uint8_t> bytes, RawPnmHead& head, std::string& error);
// One row of such a file as 3-channel RGB.
void RawPnmRowToRgb(const RawPnmHead& head, const std::uint8_t* in, std::uint8_t* rgb);

// Decodes into 3-channel RGB, 8 bits per channel (grey and bitmap images
// are expanded, samples above 255 are scaled). False with a one-line error.
bool DecodePnm(std::span<const std::uint8_t> bytes, port::Image& out, std::string& error);

} // namespace ktr
