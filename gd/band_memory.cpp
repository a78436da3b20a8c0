/*
 * Lays out the working areas of a page in one zeroed block: each size is rounded up to 8 bytes,
 * the block is allocated once, and the pointers are set by walking through it in a fixed order.
 * Release drops the block and clears the pointers into it, and since Allocate calls it first, a
 * failed allocation leaves the object empty.
 */
#include "gd/band_memory.h"

#include <cstring>

namespace ktr::gd {

namespace {
// 13 becomes 20 & ~7 = 16; the uint32_t areas at the end need these aligned offsets.
constexpr std::size_t Align8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }
} // namespace

bool BandMemory::Allocate(const BandSizes& sizes) {
    Release();
    const std::size_t lineBytes = Align8(sizes.lineBuffer);
    // Only the sum is rounded, because plane() steps by the unrounded planeBand.
    const std::size_t planeBytes = Align8(sizes.planeBand * sizes.planes);
    const std::size_t compressionBytes = Align8(sizes.compression);
    const std::size_t counterBytes = Align8(sizeof(std::uint32_t) * kHeadColumns * kCounterSlots);
    const std::size_t peakBytes = Align8(sizeof(std::uint32_t) * std::size_t{sizes.peakBlocks} * kCounterSlots);
    const std::size_t total = lineBytes + planeBytes + compressionBytes + counterBytes + peakBytes;

    block_ = port::LargeBlock(total);
    if (block_.data() == nullptr) return false;
    std::memset(block_.data(), 0, total);
    sizes_ = sizes;
    std::uint8_t* base = block_.data();
    line_ = base;
    planes_ = line_ + lineBytes;
    compression_ = planes_ + planeBytes;
    counters_ = reinterpret_cast<std::uint32_t*>(compression_ + compressionBytes);
    peaks_ = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(counters_) + counterBytes);
    return true;
}

void BandMemory::Release() {
    block_ = port::LargeBlock();
    sizes_ = {};
    line_ = planes_ = compression_ = nullptr;
    counters_ = peaks_ = nullptr;
}

} // namespace ktr::gd
