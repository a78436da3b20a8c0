// Little-endian fields of the stored picture formats (bitmaps, icons).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ktr::port {

// The caller makes sure that at + 3 lies inside `b`. The top byte is cast before its shift so that
// it does not land in an int's sign bit.
inline std::uint32_t Read32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint16_t Read16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// Lowest byte first, as Read32 expects: 40 is stored as 40, 0, 0, 0.
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace ktr::port
