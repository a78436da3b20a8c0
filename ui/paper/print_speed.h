// The graded print speed the device mode keeps in `paperOptionA`: the low
// 28 bits the value, bit 31 the automatic choice. The layout page sets it
// with a slider, the settings list names it.
#pragma once

#include <cstdint>
#include <optional>

namespace ktr {

inline constexpr std::uint32_t kSpeedAutomatic = 0x80000000;
inline constexpr std::uint32_t kSpeedValueMask = 0x0FFFFFFF;
inline constexpr std::uint32_t kTextSpeedAutomatic = 4937;
inline constexpr std::uint32_t kTextSpeedUnit = 4956;

// Slider positions and the values they stand for: 0 → 5 ... 8 → 20.
std::uint32_t SpeedOfPosition(std::int32_t position);
// The position of a value; a value between two positions takes the lower.
std::int32_t PositionOfSpeed(std::uint32_t value);
// The UI text naming a value (5 → 4958 ... 20 → 4967); nullopt for others.
std::optional<std::uint32_t> SpeedText(std::uint32_t value);

} // namespace ktr
