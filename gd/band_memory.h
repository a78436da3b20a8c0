// The per-page band memory: line buffer, plane-band buffers, compression
// buffer, column counters and peak values, in one allocation made at page
// start and released at the next page start or the end of the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include "gd/dot_counter.h"
#include "platform/large_block.h"

namespace ktr::gd {

inline constexpr std::uint32_t kMaxPlanes = 6;
inline constexpr std::uint32_t kCounterSlots = kMaxPlanes + 1; // the seventh for a stored-form mask plane

struct BandSizes {
    std::size_t lineBuffer = 0;
    std::size_t planeBand = 0; // H = bytes per plane line × band lines
    std::uint32_t planes = 0;  // plane-band buffers
    std::size_t compression = 0;
    std::uint32_t peakBlocks = 0;
};

class BandMemory {
public:
    // Allocates zeroed memory for one page; false when it cannot.
    bool Allocate(const BandSizes& sizes);
    void Release();
    bool allocated() const { return block_.data() != nullptr; }

    std::uint8_t* line() const { return line_; }
    std::uint8_t* plane(std::uint32_t index) const { return planes_ + index * sizes_.planeBand; }
    std::uint8_t* compression() const { return compression_; }
    std::uint32_t* counters(std::uint32_t slot) const { return counters_ + slot * kHeadColumns; }
    std::uint32_t* peaks() const { return peaks_; } // kCounterSlots × peakBlocks, slot after slot
    const BandSizes& sizes() const { return sizes_; }

private:
    port::LargeBlock block_;
    BandSizes sizes_;
    std::uint8_t* line_ = nullptr;
    std::uint8_t* planes_ = nullptr;
    std::uint8_t* compression_ = nullptr;
    std::uint32_t* counters_ = nullptr;
    std::uint32_t* peaks_ = nullptr;
};

} // namespace ktr::gd
