// The colour page's item tables: what picking a colour mode or a resolution
// writes into the device mode, for the standard lists and for the
// emulation lists of the "Q-517K" target.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "ui/core/records.h"

namespace ktr::colour {

struct ColourModeItem {
    std::int32_t matchingTable, matchingMode, matchingOff;
    std::uint32_t icmMethod;
    std::array<std::uint8_t, 3> params; // matchingParams: gamma, curve, matching
};

struct ResolutionItem {
    std::int16_t printQuality, yResolution;
};

// The emulation table belongs to the target type of this name.
inline constexpr char16_t kEmulationTargetName[] = u"Q-517K";

// targetFlags while emulation is on, by target type 0, 1, 2.
inline constexpr std::int32_t kTargetFlagsByType[] = {3, 5, 9};
inline constexpr std::int32_t kTargetFlagEmulation = 1;

// matchingParams set by a colour mode of the standard table.
inline constexpr std::array<std::uint8_t, 3> kStandardParams{4, 1, 1};

inline constexpr ColourModeItem kStandardModes[] = {
    {2, 0, 0, 1, kStandardParams}, // matching through 3-D table set 2
    {0, 0, 1, 2, kStandardParams}, // colour management by the system
    {0, 6, 0, 1, kStandardParams}, // no matching
};

inline constexpr ColourModeItem kEmulationModes[] = {
    {1001, 7, 0, 1, {2, 3, 2}}, {1002, 7, 0, 1, {2, 4, 1}}, {1003, 7, 0, 1, {1, 3, 1}},
    {1004, 7, 0, 1, {0, 1, 4}}, {1005, 7, 0, 1, {1, 1, 4}},
};

inline constexpr ResolutionItem kResolutions[] = {{600, 600}, {1200, 1200}};

std::span<const ColourModeItem> ColourModes(bool emulation);

// The index of the item whose values equal the device mode's fields.
std::optional<std::size_t> FindColourMode(std::span<const ColourModeItem> items, const DevMode& dm);
std::optional<std::size_t> FindResolution(const DevMode& dm);

// Writes a picked item into the device mode; an emulation item also sets
// targetFlags to 3.
void ApplyColourMode(const ColourModeItem& item, bool emulation, DevMode& dm);
void ApplyResolution(const ResolutionItem& item, DevMode& dm);

} // namespace ktr::colour
