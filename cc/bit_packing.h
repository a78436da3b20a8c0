// Packing of one-bit decisions into a plane: pixel x is bit 7 - (x mod 8) of
// byte x / 8. A byte is stored when its last pixel in scan order has been
// decided (its eighth pixel, or the line's last), so a right-to-left line
// stores its bytes from the last to the first. Only set bits are written:
// the caller has cleared the plane.
#pragma once

#include <cstdint>

namespace ktr::cc {

inline constexpr std::uint32_t PlaneBytes(std::uint32_t width) { return (width + 7) / 8; }

template <bool kLeftToRight>
class BitPacker {
public:
    BitPacker(std::uint8_t* plane, std::uint32_t width) : plane_(plane), last_(width - 1) {}

    // Records the decision for pixel x, x following the scan direction.
    void Put(std::uint32_t x, bool dot) {
        if (dot) bits_ |= static_cast<std::uint8_t>(0x80u >> (x & 7u));
        const bool byteDone = kLeftToRight ? ((x & 7u) == 7u || x == last_) : ((x & 7u) == 0u);
        if (byteDone) {
            if (bits_) plane_[x >> 3] |= bits_;
            bits_ = 0;
        }
    }

    // Stores the dots so far of pixel x's byte before pixels without dots
    // are passed over (they would have stored it at the byte's end).
    void Flush(std::uint32_t x) {
        if (bits_) plane_[x >> 3] |= bits_;
        bits_ = 0;
    }

private:
    std::uint8_t* plane_;
    std::uint32_t last_;
    std::uint8_t bits_ = 0;
};

} // namespace ktr::cc
