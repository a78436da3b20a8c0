/*
 * Converts paper margins and widths in 0.1 mm into head columns, feed lines and peak blocks.
 * Lengths go through whole thousandths of an inch and then to dots, each step an integer division,
 * so the order of the steps and the rounding decide the exact dot. Results are clamped at 0 before
 * they become unsigned.
 */
#include "gd/page_geometry.h"

#include <algorithm>

namespace ktr::gd {

namespace {

constexpr std::uint32_t kMarginFeedThreshold = 15; // 0.1 mm; a margin this small is not fed
constexpr std::uint32_t kFineResolution = 1200;
constexpr std::uint32_t kReversalBlocks = 40;

bool CountsLeftLiner(std::uint32_t kind) { return kind == 0 || kind == 16; }

// Rounds down for lengths of 0 or more: 87 thousandths at 600 dpi are 52.2, so 52 dots.
std::int64_t Dots(std::int64_t resolution, std::int64_t thousandths) { return resolution * thousandths / 1000; }

// Left edge of the image in 0.1 mm, as the head sees it.
std::int64_t ImageLeft(const PaperRecord& paper) {
    const std::int64_t liner = paper.leftLiner;
    const std::int64_t margin = paper.leftMargin;
    if (CountsLeftLiner(paper.paperKind)) return liner + margin;
    if (paper.paperKind == kPaperKindLabelOnLiner) return liner + margin - 8;
    return margin;
}

} // namespace

std::uint32_t PlaneStartColumn(const PaperRecord& paper, std::int32_t resolution) {
    // With a liner of 10 and a margin of 20 on paper kind 0 at 600 dpi: 30 becomes 119
    // thousandths, 71 dots, less 12 gives column 59.
    const std::int64_t start = Dots(resolution, ThousandthsUp(ImageLeft(paper))) - Dots(resolution, 20);
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, start));
}

std::uint32_t TopFeedLines(const PaperRecord& paper, std::int32_t resolution) {
    if (paper.topMargin <= kMarginFeedThreshold) return 0;
    const std::int64_t lines = Dots(resolution, ThousandthsUp(paper.topMargin)) - Dots(resolution, 60);
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, lines));
}

std::uint32_t BottomFeedLines(const PaperRecord& paper, std::int32_t resolution) {
    if (paper.bottomMargin <= kMarginFeedThreshold) return 0;
    // A margin of 30 gives 118 thousandths here, where ThousandthsUp gives 119. At 600 dpi that is
    // 70 dots less 35, so 35 lines.
    const std::int64_t down = std::int64_t{paper.bottomMargin} * 1000 / 254;
    const std::int64_t lines = Dots(resolution, down) - Dots(resolution, 59);
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, lines));
}

BlockRange PrintableBlocks(const PaperRecord& paper, std::int32_t resolution) {
    const std::int64_t liner = paper.leftLiner;
    const std::int64_t margin = paper.leftMargin;
    std::int64_t edge1 = margin - 5;
    if (CountsLeftLiner(paper.paperKind)) edge1 = liner + margin - 5;
    if (paper.paperKind == kPaperKindLabelOnLiner) edge1 = liner + margin - 13;
    std::int64_t edge2 = edge1 + paper.printableWidth;
    // The left edge of this kind was moved out by 8 more than the others, so 16 here moves the
    // right edge out by 8 as well.
    if (paper.paperKind == kPaperKindLabelOnLiner) edge2 += 16;

    const std::int64_t width = resolution == static_cast<std::int32_t>(kFineResolution) ? 128 : 64;
    auto block = [&](std::int64_t edge) {
        const std::int64_t dots = Dots(resolution, ThousandthsUp(std::max<std::int64_t>(0, edge)));
        // The cap keeps both ends within blocks 0 to 39. At 600 dpi an edge of 1010 is 2386 dots,
        // which falls in block 37.
        return static_cast<std::uint32_t>(std::min<std::int64_t>(dots / width, kReversalBlocks - 1));
    };
    return {block(edge1), block(edge2)};
}

} // namespace ktr::gd
