// PackBits compression of plane-bands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ktr::gd {

inline constexpr std::size_t kPackBitsMaxChunk = 128;
inline constexpr std::uint8_t kPackBitsPad = 0x80; // a no-op control byte

// Bytes PackBits may need for `n` input bytes, padding included. Every
// literal costs one control byte and, unless it is the last or was cut at
// 128 bytes, is followed by a run of at least two bytes that costs two: the
// worst case is a one-byte literal before each two-byte run ("x y y"), which
// grows by a third, plus one control byte for a literal at the end and 3
// bytes of padding.
constexpr std::size_t PackBitsBound(std::size_t n) { return n + n / 3 + 4; }

// Encodes `in` into `out` (at least PackBitsBound(in.size()) bytes). Two or
// more equal bytes always form a run; runs and literals are cut at 128
// bytes; a cut run starts the scan afresh. The result is padded with 0x80 to
// a multiple of 4 bytes; returns the padded length.
std::size_t PackBitsEncode(std::span<const std::uint8_t> in, std::uint8_t* out);

// Decodes PackBits data (0x80 is skipped) into at most out.size() bytes;
// returns the bytes produced, or -1 when the data are malformed (a literal
// that runs past the input) or would overflow `out`.
std::ptrdiff_t PackBitsDecode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
// The same counted in units of `unit` bytes: a control byte n is a literal
// of n + 1 units, or a run of 1 - n units repeating one byte (`groups`
// false) or one unit-sized group of bytes (`groups` true).
std::ptrdiff_t PackBitsDecodeUnits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::size_t unit,
                                   bool groups);

} // namespace ktr::gd
