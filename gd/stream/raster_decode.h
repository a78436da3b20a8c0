// Decompression of raster records in the modes of the print set-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ktr::stream {

// True for the modes DecodeRaster knows: none, PackBits, and PackBits with
// lengths in 4-byte units (by bytes or by 4-byte groups).
bool KnownCompression(std::uint8_t mode);

// Decodes `in` into at most out.size() bytes; the bytes produced, or -1
// when the data are malformed or would overflow `out`.
std::ptrdiff_t DecodeRaster(std::uint8_t mode, std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

} // namespace ktr::stream
