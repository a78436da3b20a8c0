// Shared pieces of the escape functions.
#pragma once

#include <cstdint>

#include "outside/di/command_writer.h"
#include "outside/di/zrt45di.h"

namespace ktr::difm {

// The band format carries eight plane letters.
inline constexpr std::uint32_t kPlaneLetterCount = 8;

// A live handle and somewhere to write.
bool CanWrite(std::uint64_t handle, std::uint8_t* out, std::uint32_t* length);

// ESC, the letter, a 16-bit little-endian data length.
void ShortHeader(CommandWriter& w, std::uint8_t letter, std::uint16_t dataLength);

// The plane letters of a band-format plane code; null for an unknown code.
const char* PlaneLetters(std::uint32_t planeCode);

} // namespace ktr::difm
