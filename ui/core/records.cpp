/*
 * Recognises device mode records that arrive as raw bytes and copies them into the fixed layout,
 * reading header fields by offset instead of viewing the buffer as a struct.
 */
#include "ui/core/records.h"

#include <algorithm>

namespace ktr {

namespace {
std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
} // namespace

bool IsDriverDevMode(std::span<const std::uint8_t> bytes) {
    // Checked first, since the signature reads below reach byte 231.
    if (bytes.size() < kDevModeSize) return false;
    if (ReadU16(bytes, offsetof(DevMode, dmDriverExtra)) != kPrivateDevModeSize) return false;
    for (std::size_t i = 0; i < 6; ++i) {
        if (ReadU16(bytes, offsetof(DevMode, signature) + 2 * i) != kDevModeSignature[i]) return false;
    }
    return true;
}

std::size_t DevModeCopySize(std::span<const std::uint8_t> bytes) {
    // Both size fields end at byte 72, where dmFields starts.
    if (bytes.size() < offsetof(DevMode, dmFields)) return 0;
    const std::size_t declared =
        std::size_t{ReadU16(bytes, offsetof(DevMode, dmSize))} + ReadU16(bytes, offsetof(DevMode, dmDriverExtra));
    // A record declaring 220 + 1164 in a 100-byte buffer yields 100.
    return std::min({declared, kDevModeSize, bytes.size()});
}

std::size_t CopyDevModeIn(std::span<const std::uint8_t> source, DevMode& out) {
    const std::size_t n = DevModeCopySize(source);
    if (n == 0) return 0; // an empty source may have no data pointer at all
    std::memcpy(&out, source.data(), n);
    return n;
}

} // namespace ktr
