// The monitor's about box (dialog 131): texts 4749 and 4750 and a fixed
// block of five lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dialog.h"

namespace ktr::sm {

inline constexpr std::uint32_t kAboutDialogId = 131;
inline constexpr port::ControlId kAboutTitle = 1101;
inline constexpr port::ControlId kAboutVersion = 1102;
inline constexpr port::ControlId kAboutBlock = 1103;
inline constexpr std::uint32_t kTextAboutTitle = 4749;
inline constexpr std::uint32_t kTextAboutVersion = 4750;

// The fixed block: the supported systems, the product, the version and two
// rights lines.
extern const char16_t* const kAboutLines[5];

// Runs the box over `owner` until it is closed.
void RunAboutBox(port::Dialog* owner, const std::function<std::u16string(std::uint32_t)>& text);

} // namespace ktr::sm
