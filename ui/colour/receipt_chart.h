// The test chart of receipt-colour registration: numbered colour patches
// around a base colour, and where each patch goes on the printed pages.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/colour/receipt_colours.h"

namespace ktr {

enum class ChartKind { Seven, TwentyFive, Fine };
inline constexpr std::int32_t kFineChartKinds = 6;
// Steps offered by the step list, in its order.
inline constexpr std::int32_t kChartSteps[] = {5, 3, 1};

struct ChartPatch {
    std::uint16_t number;
    Rgb colour;
};

// The patches of a chart: base + step × offset per channel, kept in 0..255.
// `fineKind` (0..5) picks the fine chart's offsets.
std::vector<ChartPatch> ChartPatches(Rgb base, std::int32_t step, ChartKind kind, std::int32_t fineKind = 0);

// Sizes in device pixels, by the printer's horizontal resolution.
struct ChartLayout {
    std::int32_t patchHeight, patchWidth, columnGap, rowGap, numberHeight, numberWidth, textHeight, fontHeight;
};
ChartLayout ChartLayoutFor(std::int32_t horizontalDpi);

struct PatchPlace {
    std::int32_t page, x, y;
};

// Where patch k goes on pages of the printable size; nullopt when the page
// cannot hold a patch with its text line.
std::optional<PatchPlace> PlacePatch(std::size_t k, std::int32_t width, std::int32_t height, const ChartLayout& layout);

} // namespace ktr
