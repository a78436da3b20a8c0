/*
 * Maps between slider positions, print speed values and their text ids with two small tables.
 */
#include "ui/paper/print_speed.h"

#include <iterator>

namespace ktr {

namespace {

// Must stay ascending: PositionOfSpeed keeps the last entry not above the value, so 15 gives
// position 6 (speed 12) and a value below 5 gives 0.
constexpr std::uint32_t kPositions[] = {5, 6, 7, 8, 9, 10, 12, 16, 20};

struct NamedSpeed {
    std::uint32_t value, text;
};
constexpr NamedSpeed kTexts[] = {{5, 4958},  {6, 4959},  {7, 4960},  {8, 4961},  {9, 4962},
                                 {10, 4963}, {12, 4964}, {15, 4965}, {16, 4966}, {20, 4967}};

} // namespace

// Positions outside the table are clamped: -1 gives 5, 9 gives 20.
std::uint32_t SpeedOfPosition(std::int32_t position) {
    const auto last = static_cast<std::int32_t>(std::size(kPositions)) - 1;
    return kPositions[position < 0 ? 0 : position > last ? last : position];
}

std::int32_t PositionOfSpeed(std::uint32_t value) {
    std::int32_t position = 0;
    for (std::size_t i = 0; i < std::size(kPositions); ++i) {
        if (kPositions[i] <= value) position = static_cast<std::int32_t>(i);
    }
    return position;
}

std::optional<std::uint32_t> SpeedText(std::uint32_t value) {
    for (const auto& t : kTexts) {
        if (t.value == value) return t.text;
    }
    return std::nullopt;
}

} // namespace ktr
