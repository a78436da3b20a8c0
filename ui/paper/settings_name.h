// The name a sheet's settings carry (`entrySetName`) and where they came
// from (`entrySetNumber`): a favourite, the defaults, or the current
// settings once anything was changed by hand.
#pragma once

#include <cstdint>

#include "ui/core/records.h"

namespace ktr {

inline constexpr std::uint32_t kTextCurrentSettings = 4714;
inline constexpr std::uint32_t kTextDefaultSettings = 4713;
inline constexpr std::uint32_t kCurrentSettingsPosition = 0;
inline constexpr std::uint32_t kDefaultSettingsPosition = 1;

// The settings no longer match a favourite: they are named "current
// settings" (UI text 4714 of `model`) and come from position 0.
void NameCurrentSettings(std::uint64_t model, DevMode& dm);

} // namespace ktr
