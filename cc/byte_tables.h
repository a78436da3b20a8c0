// Lookups in 256-entry byte tables (curves) for rows of values 0..255 held
// as int32.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ktr::cc {

// out[i] = table[in[i]] for i < count; `out` may be `in`.
void LookUpBytes(const std::uint8_t* table, const std::int32_t* in, std::int32_t* out, std::size_t count);

} // namespace ktr::cc
