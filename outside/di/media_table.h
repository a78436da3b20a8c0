// The model's preset media types (180-byte media records).
#pragma once

#include <cstdint>
#include <span>

#include "ui/core/records.h"

namespace ktr::difm {

// Base media kinds (the media class the paper page stores as mediaCode).
inline constexpr std::uint32_t kMediaPlain = 1;
inline constexpr std::uint32_t kMediaFilm = 2; // slow-drying: the paper page limits the print speed
inline constexpr std::uint32_t kMediaMatte = 257;
inline constexpr std::uint32_t kMediaGlossy = 258;
inline constexpr std::uint32_t kMediaSynthetic = 261;

// Offsets inside the media record that the driver's media dialog uses.
inline constexpr std::size_t kMediaNameOffset = 4;
inline constexpr std::size_t kMediaNameChars = 64;
inline constexpr std::size_t kMediaKindOffset = 132;

std::span<const MediaRecord> MediaTable();

} // namespace ktr::difm
