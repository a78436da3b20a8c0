// Filling the plane-bands of one band from the rendering driver's source
// band: through the colour engine (32-bit pixels), or by copying 1-bit
// planes. Both band layouts: rows are page lines, or rows are page columns.
#pragma once

#include <cstdint>

namespace ktr::gd {

struct CommandContext;

// The bytes of the source band that the whole-band blank test covers.
std::size_t SourceBandBytes(const CommandContext& context, std::uint32_t lines);

// Fills the plane-bands with `lines` output lines; false when the colour
// engine fails on a line.
bool ConvertColourBand(CommandContext& context, const std::uint8_t* source, std::uint32_t lines);
// Rotated 1-bit rows hold `extent` bits of page lines, output line j taking
// bit extent - 1 - j; extent is at least `lines`.
void CopyMonoBand(CommandContext& context, const std::uint8_t* source, std::uint32_t lines, std::uint32_t extent);

// Bytes of one 1-bit source row: the row's pixels rounded up to 32 bits.
constexpr std::uint32_t MonoRowBytes(std::uint32_t pixels) { return (pixels + 31) / 32 * 4; }

} // namespace ktr::gd
