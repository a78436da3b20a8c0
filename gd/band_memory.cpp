#include "gd/band_memory.h"

#include <new>

namespace ktr::gd {

namespace {
constexpr std::size_t Align8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }
} // namespace

bool BandMemory::Allocate(const BandSizes& sizes) {
    Release();
    const std::size_t lineBytes = Align8(sizes.lineBuffer);
    const std::size_t planeBytes = Align8(sizes.planeBand * sizes.planes);
    const std::size_t compressionBytes = Align8(sizes.compression);
    const std::size_t counterBytes = Align8(sizeof(std::uint32_t) * kHeadColumns * kCounterSlots);
    const std::size_t peakBytes = Align8(sizeof(std::uint32_t) * std::size_t{sizes.peakBlocks} * kCounterSlots);
    const std::size_t total = lineBytes + planeBytes + compressionBytes + counterBytes + peakBytes;

    block_.reset(new (std::nothrow) std::uint64_t[total / 8]());
    if (!block_) return false;
    sizes_ = sizes;
    auto* base = reinterpret_cast<std::uint8_t*>(block_.get());
    line_ = base;
    planes_ = line_ + lineBytes;
    compression_ = planes_ + planeBytes;
    counters_ = reinterpret_cast<std::uint32_t*>(compression_ + compressionBytes);
    peaks_ = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(counters_) + counterBytes);
    return true;
}

void BandMemory::Release() {
    block_.reset();
    sizes_ = {};
    line_ = planes_ = compression_ = nullptr;
    counters_ = peaks_ = nullptr;
}

} // namespace ktr::gd
