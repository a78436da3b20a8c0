/*
 * Turns the cut options into a sorted list of x offsets and draws one vertical line at each.
 * CutLineOffsets holds the rules and touches no bitmap; DrawCutLines just paints its result.
 */
#include "ui/paper/cut_picture.h"

#include <algorithm>

#include "platform/dib_canvas.h"

namespace ktr {

namespace {
// Page mode: the two pages end at the third and sixth boundary.
constexpr std::int32_t kPageEnds[] = {183, 342};
constexpr std::int32_t kEveryLabelWithinPage[] = {77, 236, 395};
// The middle boundary of each three-label group: 183 - 53 = 130.
constexpr std::int32_t kEverySecondWithinPage[] = {130, 289, 448};
} // namespace

std::vector<std::int32_t> CutLineOffsets(const CutPictureState& s) {
    std::vector<std::int32_t> offsets;
    if (s.beforeFirst) offsets.push_back(kCutBeforeFirst);
    if (s.afterLast) offsets.push_back(kCutAfterLast);
    if (s.during) {
        if (!s.pageMode) {
            for (std::int32_t ordinal = 1; ordinal <= 8; ++ordinal) {
                // The count test comes first because a remainder by zero is undefined. A count of
                // 3 gives ordinals 3 and 6, offsets 183 and 342; a count above 8 gives none.
                if (s.count > 0 && ordinal % s.count == 0) offsets.push_back(kLabelBoundaries[ordinal - 1]);
            }
        } else {
            offsets.insert(offsets.end(), std::begin(kPageEnds), std::end(kPageEnds));
            if (s.withinPage && s.count == 1) {
                offsets.insert(offsets.end(), std::begin(kEveryLabelWithinPage), std::end(kEveryLabelWithinPage));
            }
            // Runs for a count of 1 as well, which together with the set above yields all eight
            // boundaries.
            if (s.withinPage && s.count <= 2) {
                offsets.insert(offsets.end(), std::begin(kEverySecondWithinPage), std::end(kEverySecondWithinPage));
            }
        }
    }
    // Needed because the offsets are gathered by option, not by position: 506 may come in before
    // 77.
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

void DrawCutLines(port::Dib& picture, const CutPictureState& state) {
    port::DibCanvas canvas(picture);
    const port::Pen pen{kCutLineColour, kCutLineWidth, true};
    for (std::int32_t x : CutLineOffsets(state)) canvas.Line({x, kCutLineTop}, {x, kCutLineBottom}, pen);
}

} // namespace ktr
