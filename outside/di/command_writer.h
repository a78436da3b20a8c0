// Builds one printer command into the caller's buffer. Writes never pass
// the capacity: an overflow is remembered and the command is refused as a
// whole when it is finished.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ktr::difm {

class CommandWriter {
public:
    CommandWriter(std::uint8_t* out, std::uint32_t capacity) : out_(out), capacity_(capacity) {}

    void U8(std::uint8_t v) {
        if (pos_ < capacity_) {
            out_[pos_] = v;
        } else {
            overflow_ = true;
        }
        ++pos_;
    }
    void U16Le(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U16Be(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v >> 8));
        U8(static_cast<std::uint8_t>(v));
    }
    void U32Le(std::uint32_t v) {
        U16Le(static_cast<std::uint16_t>(v));
        U16Le(static_cast<std::uint16_t>(v >> 16));
    }
    void U32Be(std::uint32_t v) {
        U16Be(static_cast<std::uint16_t>(v >> 16));
        U16Be(static_cast<std::uint16_t>(v));
    }
    void Bytes(const std::uint8_t* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) U8(data[i]);
    }
    // Overwrites a 16-bit little-endian value written earlier.
    void PatchU16Le(std::uint32_t at, std::uint16_t v) {
        if (at + 2 <= capacity_ && at + 2 <= pos_) {
            out_[at] = static_cast<std::uint8_t>(v);
            out_[at + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    // Overwrites a 16-bit big-endian value written earlier.
    void PatchU16Be(std::uint32_t at, std::uint16_t v) {
        if (at + 2 <= capacity_ && at + 2 <= pos_) {
            out_[at] = static_cast<std::uint8_t>(v >> 8);
            out_[at + 1] = static_cast<std::uint8_t>(v);
        }
    }

    std::uint32_t Position() const { return pos_; }

    // Non-zero and the command's size in *length when everything fitted.
    std::int32_t Finish(std::uint32_t* length) const {
        if (overflow_) return 0;
        *length = pos_;
        return 1;
    }

private:
    std::uint8_t* out_;
    std::uint32_t capacity_;
    std::uint32_t pos_ = 0;
    bool overflow_ = false;
};

} // namespace ktr::difm
