#include "gd/packbits.h"

#include <cstring>

namespace ktr::gd {

std::size_t PackBitsEncode(std::span<const std::uint8_t> in, std::uint8_t* out) {
    const std::uint8_t* p = in.data();
    const std::uint8_t* const end = p + in.size();
    std::uint8_t* o = out;
    while (p < end) {
        // A run: the byte repeats at least once.
        if (p + 1 < end && p[1] == p[0]) {
            const std::uint8_t value = p[0];
            const std::uint8_t* const limit = (end - p > 128) ? p + 128 : end;
            const std::uint8_t* q = p + 2;
            while (q < limit && *q == value) ++q;
            const auto n = static_cast<std::size_t>(q - p);
            *o++ = static_cast<std::uint8_t>(257 - n); // -(n - 1)
            *o++ = value;
            p = q;
            continue;
        }
        // A literal: up to the next pair of equal bytes, at most 128 bytes.
        const std::uint8_t* q = p + 1;
        const std::uint8_t* const limit = (end - p > 128) ? p + 128 : end;
        while (q < limit && !(q + 1 < end && q[1] == q[0])) ++q;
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
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < in.size()) {
        const auto control = static_cast<std::int8_t>(in[i++]);
        if (control == -128) continue;
        if (control >= 0) {
            const std::size_t n = static_cast<std::size_t>(control) + 1;
            if (i + n > in.size() || o + n > out.size()) return -1;
            std::memcpy(out.data() + o, in.data() + i, n);
            i += n;
            o += n;
        } else {
            const std::size_t n = static_cast<std::size_t>(1 - control);
            if (i >= in.size() || o + n > out.size()) return -1;
            std::memset(out.data() + o, in[i++], n);
            o += n;
        }
    }
    return static_cast<std::ptrdiff_t>(o);
}

} // namespace ktr::gd
