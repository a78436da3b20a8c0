#include "ui/core/custom_paper_size.h"

#include <algorithm>

#include "platform/text.h"
#include "ui/core/paper_extent.h"

namespace ktr {

namespace {

// The space a margin must leave for printing, in 0.1 mm.
constexpr std::int64_t kMinPrintableSpan = 30;
// Liner rules: a margin and its liner together, and the largest liners.
constexpr std::int64_t kMinMarginWithLiner = 27;
constexpr std::int64_t kMaxLeftLiner = 50;
constexpr std::int64_t kMaxRightLiner = 955;
constexpr std::int64_t kMinWidthWithLiners = 250;

// How the upper bound of a margin is found.
enum class MarginBound {
    Floor, // extent - other margin - 30, but at least the floor
    Zero,  // the kind prints without margins
    Open,  // extent - other margin - 30
};

struct KindLimits {
    std::int64_t widthMin, widthMax, lengthMin, lengthMax;
    std::int64_t sideMin, endMin;     // left/right and top/bottom minimum
    std::int64_t sideFloor, endFloor; // floors of the upper bounds
    MarginBound bound;
    std::int64_t gapMin, gapMax; // gapMax 0: the kind has no gap
    std::int64_t linerTotal;     // 0: the kind has no liners
};

constexpr KindLimits kContinuousOnLiner{240, 1190, 60, 4000, 15, 15, 15, 15, MarginBound::Floor, 25, 95, 1200};
constexpr KindLimits kLabels{250, 1200, 60, 4000, 27, 15, 27, 15, MarginBound::Floor, 30, 100, 0};
constexpr KindLimits kContinuous{250, 1200, 60, 4000, 27, 15, 27, 15, MarginBound::Floor, 0, 0, 0};
constexpr KindLimits kLabelOnLiner{240, 1068, 60, 4000, 0, 0, 0, 0, MarginBound::Zero, 25, 95, 1200};
constexpr KindLimits kMarked{250, 1200, 60, 4000, 5, 8, 5, 8, MarginBound::Floor, 30, 100, 0};
// Kinds without a user-defined size keep nothing but zero.
constexpr KindLimits kOther{0, 0, 0, 0, 0, 0, 0, 0, MarginBound::Open, 0, 0, 0};

const KindLimits& LimitsOf(std::uint32_t kind) {
    switch (kind) {
    case 0:
    case 16: return kContinuousOnLiner;
    case 1:
    case 3:
    case 17:
    case 18:
    case 19: return kLabels;
    case 2:
    case 7: return kContinuous;
    case 8: return kLabelOnLiner;
    case 9: return kMarked;
    default: return kOther;
    }
}

bool InRange(std::int64_t v, std::int64_t low, std::int64_t high) { return v >= low && v <= high; }

// Upper bound of a margin beside `other` across `extent`. The difference
// wraps as an unsigned 32-bit value, so a margin beside one that leaves no
// room is admitted rather than reverted; CheckMarginPair catches the pair
// that does not fit.
std::uint32_t UpperBound(const KindLimits& k, std::uint32_t extent, std::uint32_t other, std::uint32_t floor) {
    const std::uint32_t room = extent - other - static_cast<std::uint32_t>(kMinPrintableSpan);
    switch (k.bound) {
    case MarginBound::Zero: return 0;
    case MarginBound::Floor: return std::max(room, floor);
    case MarginBound::Open: return room;
    }
    return 0;
}

// Checks a pair of opposite margins; each bound uses the other margin as
// it came in. When both pass but together are wider than the paper (each
// bound wrapped), both revert, so that the printable extent cannot wrap.
void CheckMarginPair(const KindLimits& k, std::int64_t extent, std::int64_t minimum, std::int64_t floor,
                     std::uint32_t& first, std::uint32_t& second, std::uint32_t templFirst, std::uint32_t templSecond) {
    const std::uint32_t firstIn = first, secondIn = second;
    const auto e = static_cast<std::uint32_t>(extent);
    const auto f = static_cast<std::uint32_t>(floor);
    const bool firstOk = InRange(firstIn, minimum, UpperBound(k, e, secondIn, f));
    const bool secondOk = InRange(secondIn, minimum, UpperBound(k, e, firstIn, f));
    if (firstOk && secondOk && std::int64_t{firstIn} + secondIn > extent) {
        first = templFirst;
        second = templSecond;
        return;
    }
    if (!firstOk) first = templFirst;
    if (!secondOk) second = templSecond;
}

} // namespace

bool IsNear(std::int64_t a, std::int64_t b) {
    if (b < 2) return a == b;
    return a - b <= 1 && b - a <= 1;
}

void NormaliseCustomOrientation(DevMode& dm, std::span<const PaperRecord> papers, CustomSize& size) {
    const PaperRecord& current = dm.currentPaper;
    const std::int64_t w = current.paperWidth, l = current.paperLength;
    bool swap = false;
    if (!IsNear(size.width, w) && IsNear(size.width, l) && IsNear(size.length, w)) {
        swap = true;
    } else {
        // Compared as the paper-size capability reports the table.
        const PaperExtent extra = LinerAndGap(current);
        const std::int64_t pw = std::int64_t{size.width} + extra.width;
        const std::int64_t pl = std::int64_t{size.length} + extra.length;
        auto anyNear = [&](std::int64_t width, std::int64_t length) {
            return std::any_of(papers.begin(), papers.end(), [&](const PaperRecord& p) {
                const PaperExtent e = PhysicalExtent(p);
                return IsNear(width, e.width) && IsNear(length, e.length);
            });
        };
        swap = !anyNear(pw, pl) && anyNear(pl, pw);
    }
    if (!swap) return;
    std::swap(size.width, size.length);
    const std::uint32_t flags = dm.orientationFlags;
    const bool portrait =
        (flags & kOrientationPortrait) != 0 || ((flags & kOrientationLandscape) == 0 && dm.dmOrientation != 1);
    dm.dmOrientation = portrait ? 1 : 2;
}

void ApplyCustomSizeLimits(DevMode& dm, const PaperRecord& templ, CustomSize& size) {
    PaperRecord& paper = dm.currentPaper;
    const KindLimits& k = LimitsOf(paper.paperKind);

    if (!InRange(size.width, k.widthMin, k.widthMax)) size.width = static_cast<std::int32_t>(templ.paperWidth);
    if (!InRange(size.length, k.lengthMin, k.lengthMax)) size.length = static_cast<std::int32_t>(templ.paperLength);
    const std::int64_t width = size.width, length = size.length;

    CheckMarginPair(k, width, k.sideMin, k.sideFloor, paper.leftMargin, paper.rightMargin, templ.leftMargin,
                    templ.rightMargin);
    CheckMarginPair(k, length, k.endMin, k.endFloor, paper.topMargin, paper.bottomMargin, templ.topMargin,
                    templ.bottomMargin);

    paper.paperWidth = static_cast<std::uint32_t>(size.width);
    paper.paperLength = static_cast<std::uint32_t>(size.length);
    paper.paperTag = templ.paperTag;
    paper.paperNumber = static_cast<std::uint16_t>(dm.dmPaperSize);

    if ((dm.orientationFlags & kCheckLiners) == kCheckLiners && k.linerTotal != 0) {
        if (std::int64_t{paper.leftMargin} + paper.leftLiner < kMinMarginWithLiner || paper.leftLiner > kMaxLeftLiner) {
            paper.leftLiner = templ.leftLiner;
        }
        if (std::int64_t{paper.rightMargin} + paper.rightLiner < kMinMarginWithLiner ||
            paper.rightLiner > kMaxRightLiner) {
            paper.rightLiner = templ.rightLiner;
        }
        if (!InRange(width + paper.leftLiner + paper.rightLiner, kMinWidthWithLiners, k.linerTotal)) {
            paper.leftLiner = templ.leftLiner;
            paper.rightLiner = templ.rightLiner;
        }
    }
    if ((dm.orientationFlags & kCheckLabelGap) != 0 && k.gapMax != 0 && !InRange(paper.labelGap, k.gapMin, k.gapMax)) {
        paper.labelGap = templ.labelGap;
    }

    std::copy(std::begin(templ.paperName), std::end(templ.paperName), paper.paperName);
    SetFieldText(dm.dmFormName, FieldText(paper.paperName));
    // Margins from the template may still not fit a small size.
    paper.printableWidth = static_cast<std::uint32_t>(
        std::max<std::int64_t>(0, width - std::int64_t{paper.leftMargin} - paper.rightMargin));
    paper.printableLength = static_cast<std::uint32_t>(
        std::max<std::int64_t>(0, length - std::int64_t{paper.topMargin} - paper.bottomMargin));
}

} // namespace ktr
