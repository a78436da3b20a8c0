// The settings summary the size previews show as a tooltip: the chosen
// paper's size, its margins and, for label stock, its side gaps.
//
//    - Size: 100.0 mm x 50.0 mm
//    - Margins: 1.5 mm, 1.5 mm, 1.5 mm, 1.5 mm (top, bottom, left, right)
//    - Gaps: 2.0 mm, 2.0 mm (left, right)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/core/records.h"

namespace ktr {

namespace paper_summary {
inline constexpr std::uint32_t kSizeLabel = 5284;
inline constexpr std::uint32_t kMillimetre = 5285;
inline constexpr std::uint32_t kInch = 5286;
inline constexpr std::uint32_t kTimes = 5287;
inline constexpr std::uint32_t kMarginsLabel = 5288;
inline constexpr std::uint32_t kMarginsOrder = 5289;
inline constexpr std::uint32_t kGapsLabel = 5290;
inline constexpr std::uint32_t kGapsOrder = 5291;
// The longest summary a tooltip takes.
inline constexpr std::size_t kMaxChars = 1024;
} // namespace paper_summary

// The summary of `paper` with the texts of `model`, in inches (two
// decimals) or millimetres (one decimal). Empty when it would be longer
// than kMaxChars; `needed` (when given) then holds its length.
std::u16string PaperSummaryText(std::uint64_t model, const PaperRecord& paper, bool inches,
                                std::size_t* needed = nullptr);

} // namespace ktr
