/*
 * Applies a paper or media choice to a device mode without touching any control, and reports back
 * what the caller should tell the user. Both functions read the old choice first, because the
 * rotation rule and the slow-media message depend on what is being left as well as on what is
 * taken.
 */
#include "ui/paper/paper_choice.h"

#include <algorithm>

#include "ui/paper/paper_list.h"
#include "ui/paper/paper_page.h"
#include "ui/paper/print_speed.h"

namespace ktr {

PaperChoiceResult ChoosePaper(DevMode& dm, const PaperRecord& paper, bool smallMargin) {
    PaperChoiceResult result;
    if (!PaperSelectable(paper, smallMargin)) return result;
    // Has to be read before `TakePaper` overwrites `currentPaper`. A change between two ordinary
    // papers then leaves the user's own rotation alone.
    const bool wasForced = dm.currentPaper.paperKind == paper_list::kKindForcedRotation;
    if (paper.paperKind == paper_list::kKindForcedRotation) {
        dm.rotate180 = 1;
    } else if (wasForced) {
        dm.rotate180 = 0;
    }
    TakePaper(dm, paper);
    dm.inchUnits = paper.unitsInch;
    result.taken = true;
    // Comes after `TakePaper`, since the cut pitch is worked out from the new `currentPaper`.
    result.cutCountsRaised = RaiseCutCounts(dm);
    return result;
}

std::uint32_t ChooseMedia(DevMode& dm, const MediaRecord& media) {
    using namespace paper;
    const bool wasSlow = static_cast<std::uint32_t>(dm.colourBlock.mediaCode) == kSlowMediaClass;
    std::uint32_t message = 0;
    if (media.mediaClass == kSlowMediaClass) {
        message = kMessageSlowMedia;
        // The mask also clears the bits outside the speed value. A value already under the cap is
        // kept, so 4 stays 4.
        dm.paperOptionA = std::min(dm.paperOptionA & kSpeedValueMask, kSlowMediaMaxOption);
    } else if (wasSlow) {
        message = kMessageSlowMediaLeft;
    }
    dm.colourBlock.mediaCode = static_cast<std::int32_t>(media.mediaClass);
    dm.mediaNumber = media.mediaNumber;
    return message;
}

} // namespace ktr
