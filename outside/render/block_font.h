// The font the rendering stand-in lays texts in: glyphs of 5 × 7 cells for
// the digits, the capital letters and a little punctuation, scaled to the
// text height. Other characters show as an empty box.
#pragma once

#include <array>
#include <cstdint>

namespace ktr::render {

inline constexpr std::int32_t kGlyphColumns = 5;
inline constexpr std::int32_t kGlyphRows = 7;
// A text line is this many cells high (the glyph with room above and
// below) and a character this many cells wide.
inline constexpr std::int32_t kLineCells = 14;
inline constexpr std::int32_t kAdvanceCells = 6;

// Row r of a glyph, the leftmost cell in bit 4.
using Glyph = std::array<std::uint8_t, kGlyphRows>;
const Glyph& GlyphOf(char16_t c);

} // namespace ktr::render
