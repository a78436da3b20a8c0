// Factory defaults behind the ids of DifmLoadRegData and DifmLoadDefValues.
#pragma once

#include <cstdint>
#include <optional>

namespace ktr::difm {

// Resolutions in dpi: 1200 is fine mode, 600 the normal one.
inline constexpr std::uint32_t kNormalDpi = 600;
inline constexpr std::uint32_t kFineDpi = 1200;
inline constexpr std::uint32_t kMaxCopies = 999;
inline constexpr std::uint32_t kPeakBlocks = 40;

// The 32-bit default of a printer-data id; nothing for an unknown id.
std::optional<std::uint32_t> FactoryDefault(std::uint32_t id);

} // namespace ktr::difm
