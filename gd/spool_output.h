// The output path of a job: commands are assembled in a 4096-byte buffer
// from the device-information library's escapes and written to the spooler
// in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/spooler.h"

namespace ktr::gd {

// Writes every byte, continuing after partial writes; false as soon as a
// write fails.
bool WriteAll(port::PrinterHandle printer, std::span<const std::uint8_t> bytes);

inline constexpr std::size_t kCommandBufferBytes = 4096;

class CommandBuffer {
public:
    // Appends one escape: `escape(model, capacityLeft, out, &length, args...)`.
    // Returns the offset of the new command in the buffer, or -1 when the
    // escape failed.
    template <typename Escape, typename... Args>
    std::ptrdiff_t Add(Escape escape, std::uint64_t model, Args... args) {
        std::uint32_t length = 0;
        const auto capacity = static_cast<std::uint32_t>(kCommandBufferBytes - used_);
        if (!escape(model, capacity, bytes_ + used_, &length, args...) || length > capacity) return -1;
        const auto at = static_cast<std::ptrdiff_t>(used_);
        used_ += length;
        return at;
    }

    std::uint8_t* data() { return bytes_; }
    std::span<const std::uint8_t> bytes() const { return {bytes_, used_}; }
    void Clear() { used_ = 0; }

private:
    std::uint8_t bytes_[kCommandBufferBytes] = {};
    std::size_t used_ = 0;
};

} // namespace ktr::gd
