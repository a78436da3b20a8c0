// The stored-form file: a header with the form's name, then a job's command
// stream in which every raster record is followed by a block of per-column
// dot counters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ktr::stream {

// The header starts with four 16-bit words; readers compare their low bytes.
inline constexpr std::uint16_t kFormMagicWords[4] = {146, 140, 153, 140};
inline constexpr std::size_t kFormMagicBytes = 8;
inline constexpr std::size_t kFormNameOffset = 8;
inline constexpr std::size_t kFormNameBytes = 64;          // 16-bit characters, zero-padded
inline constexpr std::size_t kFormCounterCountOffset = 72; // 32-bit count of 16-bit counters per block
inline constexpr std::size_t kFormHeaderBytes = 76;        // the command stream starts here
inline constexpr std::uint32_t kFormCounters = 5124;       // one per head column
inline constexpr std::size_t kFormCounterBlockBytes = kFormCounters * 2;

static_assert(kFormCounterBlockBytes == 10248);
static_assert(kFormNameOffset + kFormNameBytes == kFormCounterCountOffset);

} // namespace ktr::stream
