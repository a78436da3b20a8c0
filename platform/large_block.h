// Blocks of a few mebibytes that a job keeps while it runs (a page's band):
// where the system can back such a block with large pages, it does, so that
// first touching it costs a few page faults rather than one per 4 KiB page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/spooler.h" // KTR_PORT_API

namespace ktr::port {

// `bytes` of memory, not initialised; null when there is not enough.
KTR_PORT_API void* AllocateLargeBlock(std::size_t bytes);
KTR_PORT_API void FreeLargeBlock(void* block);

// Owns one such block.
class LargeBlock {
public:
    LargeBlock() = default;
    // data() is null when the memory could not be had.
    explicit LargeBlock(std::size_t bytes)
        : data_(static_cast<std::uint8_t*>(AllocateLargeBlock(bytes))), size_(data_ != nullptr ? bytes : 0) {}
    ~LargeBlock() { FreeLargeBlock(data_); }
    LargeBlock(LargeBlock&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    LargeBlock& operator=(LargeBlock&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        return *this;
    }
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace ktr::port
