// The paper summary the colour page shows as the tooltip of its paper
// picture: the size, the margins and, for label stock, the gaps of the
// chosen paper, in the sheet's unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/core/records.h"

namespace ktr {

// The longest summary, in characters with its terminating NUL.
inline constexpr std::size_t kPaperSummaryMaxChars = 1024;

inline constexpr std::uint32_t kTextSummarySize = 5284;
inline constexpr std::uint32_t kTextSummaryMillimetre = 5285;
inline constexpr std::uint32_t kTextSummaryInch = 5286;
inline constexpr std::uint32_t kTextSummaryTimes = 5287;
inline constexpr std::uint32_t kTextSummaryMargins = 5288;
inline constexpr std::uint32_t kTextSummaryMarginOrder = 5289;
inline constexpr std::uint32_t kTextSummaryGaps = 5290;
inline constexpr std::uint32_t kTextSummaryGapOrder = 5291;

struct PaperSummary {
    std::u16string text;   // empty when it would not fit
    std::size_t needed{0}; // characters the text takes, with its NUL
};

// The summary of `paper`: millimetres with one decimal, or with `inches`
// inches with two decimals.
PaperSummary PaperSummaryText(const PaperRecord& paper, bool inches);

} // namespace ktr
