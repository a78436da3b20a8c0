/*
 * Unpacks raster data into a buffer the caller has sized. DecodeRaster picks the method by mode;
 * the two modes counted in 4-byte units share DecodeUnits. Output may be shorter than the buffer,
 * and the caller judges whether that is acceptable.
 */
#include "gd/stream/raster_decode.h"

#include <cstring>

#include "gd/packbits.h"
#include "gd/stream/stream_fields.h"

namespace ktr::stream {

namespace {

constexpr std::size_t kUnit = 4;

// PackBits counted in 4-byte units: a literal of n + 1 units, or a run of
// 1 - n units repeating one byte (groups = false) or one 4-byte group.
std::ptrdiff_t DecodeUnits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool groups) {
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < in.size()) {
        const auto control = static_cast<std::int8_t>(in[i++]);
        // This control byte has no data and no output; reading goes on with the next one.
        if (control == -128) continue;
        if (control >= 0) {
            const std::size_t n = (static_cast<std::size_t>(control) + 1) * kUnit;
            // Both limits are tested against what remains before anything is copied. A control of
            // 2 needs 12 bytes on each side.
            if (in.size() - i < n || out.size() - o < n) return -1;
            std::memcpy(out.data() + o, in.data() + i, n);
            i += n;
            o += n;
            continue;
        }
        // A control of -3 gives 4 repeats, so 16 bytes of output from 1 input byte, or from 4 when
        // repeating groups.
        const std::size_t repeats = static_cast<std::size_t>(1 - control);
        const std::size_t pattern = groups ? kUnit : 1;
        const std::size_t n = repeats * kUnit;
        if (in.size() - i < pattern || out.size() - o < n) return -1;
        if (groups) {
            for (std::size_t r = 0; r < repeats; ++r) std::memcpy(out.data() + o + r * kUnit, in.data() + i, kUnit);
        } else {
            std::memset(out.data() + o, in[i], n);
        }
        i += pattern;
        o += n;
    }
    return static_cast<std::ptrdiff_t>(o);
}

} // namespace

bool KnownCompression(std::uint8_t mode) {
    return mode == kCompressionNone || mode == kCompressionPackBits || mode == kCompressionPackBits4 ||
           mode == kCompressionPackBitsGroups;
}

std::ptrdiff_t DecodeRaster(std::uint8_t mode, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    switch (mode) {
    case kCompressionNone:
        if (in.size() > out.size()) return -1;
        // Empty input is a valid result of 0 bytes, and memcpy is not called with a pointer that
        // may be null.
        if (!in.empty()) std::memcpy(out.data(), in.data(), in.size());
        return static_cast<std::ptrdiff_t>(in.size());
    case kCompressionPackBits: return gd::PackBitsDecode(in, out);
    case kCompressionPackBits4: return DecodeUnits(in, out, false);
    case kCompressionPackBitsGroups: return DecodeUnits(in, out, true);
    default: return -1;
    }
}

} // namespace ktr::stream
