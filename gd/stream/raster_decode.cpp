/*
 * Turns the mode byte of a raster record into the matching expansion: a plain copy, or a PackBits
 * decoder, which for two of the modes works in 4-byte units.
 */
#include "gd/stream/raster_decode.h"

#include <cstring>

#include "gd/packbits.h"
#include "gd/stream/stream_fields.h"

namespace ktr::stream {

namespace {

constexpr std::size_t kUnit = 4;

} // namespace

bool KnownCompression(std::uint8_t mode) {
    return mode == kCompressionNone || mode == kCompressionPackBits || mode == kCompressionPackBits4 ||
           mode == kCompressionPackBitsGroups;
}

std::ptrdiff_t DecodeRaster(std::uint8_t mode, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    switch (mode) {
    case kCompressionNone:
        if (in.size() > out.size()) return -1;
        // An empty span may carry a null pointer, which memcpy must not be given even for zero
        // bytes; such a record returns 0.
        if (!in.empty()) std::memcpy(out.data(), in.data(), in.size());
        return static_cast<std::ptrdiff_t>(in.size());
    case kCompressionPackBits: return gd::PackBitsDecode(in, out);
    case kCompressionPackBits4: return gd::PackBitsDecodeUnits(in, out, kUnit, false);
    case kCompressionPackBitsGroups: return gd::PackBitsDecodeUnits(in, out, kUnit, true);
    default: return -1;
    }
}

} // namespace ktr::stream
