#include "gd/packbits.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace ktr::gd {

namespace {

// The scans below go eight bytes a step where eight can be read (on a
// little-endian machine, where the first byte is the low one), the rest
// a byte at a time.
constexpr bool kWordScans = std::endian::native == std::endian::little;
constexpr std::uint64_t kOnes = 0x0101010101010101ull;

std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first byte from q on, below limit, that is not `value`.
const std::uint8_t* RunEnd(const std::uint8_t* q, const std::uint8_t* limit, std::uint8_t value) {
    if constexpr (kWordScans) {
        const std::uint64_t pattern = kOnes * value;
        for (; limit - q >= 8; q += 8) {
            if (const std::uint64_t diff = Load64(q) ^ pattern; diff != 0) return q + std::countr_zero(diff) / 8;
        }
    }
    while (q < limit && *q == value) ++q;
    return q;
}

// The first byte from q on, below limit, that the next byte (before end)
// repeats.
const std::uint8_t* LiteralEnd(const std::uint8_t* q, const std::uint8_t* limit, const std::uint8_t* end) {
    if constexpr (kWordScans) {
        // A zero byte of the difference is a repeat; the lowest zero byte
        // is found exactly (borrows only run upwards from it).
        for (; limit - q >= 8 && end - q >= 9; q += 8) {
            const std::uint64_t same = Load64(q) ^ Load64(q + 1);
            if (const std::uint64_t zero = (same - kOnes) & ~same & (kOnes << 7); zero != 0)
                return q + std::countr_zero(zero) / 8;
        }
    }
    while (q < limit && !(q + 1 < end && q[1] == q[0])) ++q;
    return q;
}

} // namespace

std::size_t PackBitsEncode(std::span<const std::uint8_t> in, std::uint8_t* out) {
    const std::uint8_t* p = in.data();
    const std::uint8_t* const end = p + in.size();
    std::uint8_t* o = out;
    while (p < end) {
        // A run: the byte repeats at least once.
        if (p + 1 < end && p[1] == p[0]) {
            const std::uint8_t value = p[0];
            const std::uint8_t* const limit = (end - p > 128) ? p + 128 : end;
            const std::uint8_t* q = RunEnd(p + 2, limit, value);
            const auto n = static_cast<std::size_t>(q - p);
            *o++ = static_cast<std::uint8_t>(257 - n); // -(n - 1)
            *o++ = value;
            p = q;
            continue;
        }
        // A literal: up to the next pair of equal bytes, at most 128 bytes.
        const std::uint8_t* const limit = (end - p > 128) ? p + 128 : end;
        const std::uint8_t* q = LiteralEnd(p + 1, limit, end);
        const auto n = static_cast<std::size_t>(q - p);
        *o++ = static_cast<std::uint8_t>(n - 1);
        std::memcpy(o, p, n);
        o += n;
        p = q;
    }
    while ((o - out) % 4 != 0) *o++ = kPackBitsPad;
    return static_cast<std::size_t>(o - out);
}

std::ptrdiff_t PackBitsDecode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    return PackBitsDecodeUnits(in, out, 1, false);
}

std::ptrdiff_t PackBitsDecodeUnits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::size_t unit,
                                   bool groups) {
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < in.size()) {
        const auto control = static_cast<std::int8_t>(in[i++]);
        if (control == -128) continue;
        if (control >= 0) {
            const std::size_t n = (static_cast<std::size_t>(control) + 1) * unit;
            if (in.size() - i < n || out.size() - o < n) return -1;
            std::memcpy(out.data() + o, in.data() + i, n);
            i += n;
            o += n;
            continue;
        }
        const std::size_t repeats = static_cast<std::size_t>(1 - control);
        const std::size_t pattern = groups ? unit : 1;
        const std::size_t n = repeats * unit;
        if (in.size() - i < pattern || out.size() - o < n) return -1;
        if (groups) {
            for (std::size_t r = 0; r < repeats; ++r) std::memcpy(out.data() + o + r * unit, in.data() + i, unit);
        } else {
            std::memset(out.data() + o, in[i], n);
        }
        i += pattern;
        o += n;
    }
    return static_cast<std::ptrdiff_t>(o);
}

} // namespace ktr::gd
