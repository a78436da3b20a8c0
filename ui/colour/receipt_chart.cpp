/*
 * Computes which colours a test chart shows and where its patches go, without drawing anything. A
 * chart is a list of small offsets per colour channel, multiplied by the step and added to the
 * base colour. A patch's number equals its index in the returned list, and the same index passed
 * to PlacePatch, with a layout from ChartLayoutFor, gives its page and position.
 */
#include "ui/colour/receipt_chart.h"

#include <algorithm>
#include <array>

namespace ktr {

namespace {

using Offset = std::array<std::int8_t, 3>;

constexpr Offset kSevenOffsets[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// These are the 25 offsets whose absolute values add up to at most 2, so the chart covers the
// neighbourhood of the base colour evenly. Patch 0 is the base itself.
constexpr Offset kTwentyFiveOffsets[] = {
    {0, 0, 0},   {1, 0, 0},   {2, 0, 0},  {1, 1, 0},  {0, 1, 0},  {0, 2, 0},  {-1, 1, 0},  {-1, 0, 0}, {-2, 0, 0},
    {-1, -1, 0}, {0, -1, 0},  {0, -2, 0}, {1, -1, 0}, {0, 0, 1},  {0, 0, 2},  {1, 0, 1},   {1, 0, -1}, {0, 0, -1},
    {0, 0, -2},  {-1, 0, -1}, {-1, 0, 1}, {0, 1, 1},  {0, -1, 1}, {0, 1, -1}, {0, -1, -1},
};

constexpr std::int32_t kFineSide = 5; // rows and columns of a fine chart
constexpr std::int32_t kFineCentre = 2;

// The offset of fine-chart patch (r, c) for each chart kind.
Offset FineOffset(std::int32_t kind, std::int32_t r, std::int32_t c) {
    const auto o = [](std::int32_t a, std::int32_t b, std::int32_t d) {
        return Offset{static_cast<std::int8_t>(a), static_cast<std::int8_t>(b), static_cast<std::int8_t>(d)};
    };
    // Rows run from +2 at the top to -2 at the bottom, so patch 12 in the middle is the unchanged
    // colour. Kinds 0 to 2 hold one channel still; the others move all three, with c - r reaching
    // from -4 to 4.
    const std::int32_t across = c - kFineCentre, down = kFineCentre - r;
    switch (kind) {
    case 0: return o(across, down, 0);
    case 1: return o(0, across, down);
    case 2: return o(across, 0, down);
    case 3: return o(c - r, down, down);
    case 4: return o(down, c - r, down);
    default: return o(down, down, c - r);
    }
}

ChartPatch Patch(std::size_t number, Rgb base, std::int32_t step, const Offset& offset) {
    ChartPatch p{static_cast<std::uint16_t>(number), {}};
    for (std::size_t i = 0; i < 3; ++i) {
        // The sum is formed as int and clamped before it is narrowed: 250 + 5 * 2 = 260 becomes
        // 255 instead of wrapping to 4. Near the ends of the range several patches can therefore
        // share a colour.
        p.colour[i] = static_cast<std::uint8_t>(std::clamp(base[i] + step * offset[i], 0, 255));
    }
    return p;
}

constexpr ChartLayout kNormalLayout{200, 500, 20, 20, 70, 70, 70, 64};
constexpr ChartLayout kFineLayout{400, 1000, 40, 40, 140, 140, 140, 128};
constexpr std::int32_t kFineDpi = 1200;

std::int32_t CeilDiv(std::int32_t a, std::int32_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

} // namespace

std::vector<ChartPatch> ChartPatches(Rgb base, std::int32_t step, ChartKind kind, std::int32_t fineKind) {
    std::vector<ChartPatch> patches;
    switch (kind) {
    case ChartKind::Seven:
        for (std::size_t k = 0; k < std::size(kSevenOffsets); ++k)
            patches.push_back(Patch(k, base, step, kSevenOffsets[k]));
        break;
    case ChartKind::TwentyFive:
        for (std::size_t k = 0; k < std::size(kTwentyFiveOffsets); ++k) {
            patches.push_back(Patch(k, base, step, kTwentyFiveOffsets[k]));
        }
        break;
    case ChartKind::Fine:
        for (std::int32_t r = 0; r < kFineSide; ++r) {
            for (std::int32_t c = 0; c < kFineSide; ++c) {
                // Patches go row by row, so patch 5r + c is the next one.
                patches.push_back(
                    Patch(patches.size(), base, step, FineOffset(std::clamp(fineKind, 0, kFineChartKinds - 1), r, c)));
            }
        }
        break;
    }
    return patches;
}

// Only exactly 1200 dpi gets the doubled sizes; any other resolution uses the normal layout.
ChartLayout ChartLayoutFor(std::int32_t horizontalDpi) {
    return horizontalDpi == kFineDpi ? kFineLayout : kNormalLayout;
}

std::optional<PatchPlace> PlacePatch(std::size_t k, std::int32_t width, std::int32_t height, const ChartLayout& l) {
    // This test comes first so that at least one patch fits and perPage below is never zero.
    if (width < l.patchWidth || height < l.patchHeight + l.textHeight) return std::nullopt;
    // A page exactly one patch wide or high still holds one patch there.
    const std::int32_t columns = std::max(1, CeilDiv(width - l.patchWidth, l.patchWidth + l.columnGap));
    const std::int32_t rows =
        std::max(1, CeilDiv(height - l.patchHeight - l.textHeight, l.patchHeight + l.textHeight + l.rowGap));
    const auto index = static_cast<std::int32_t>(k);
    const std::int32_t perPage = columns * rows;
    // Patches fill a row, then the next row, then a new page. With the normal layout a 2000 by
    // 3000 page has 3 columns and 10 rows, so patch 31 is on page 1 at x 520, y 0.
    const std::int32_t onPage = index % perPage;
    return PatchPlace{index / perPage, (onPage % columns) * (l.patchWidth + l.columnGap),
                      (onPage / columns) * (l.patchHeight + l.textHeight + l.rowGap)};
}

} // namespace ktr
