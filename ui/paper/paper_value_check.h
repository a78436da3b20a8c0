// The value check of a custom or user-defined paper: width, length,
// margins, side gaps and the gap or mark length against the limits of the
// paper's class, in millimetres or in inches. A value that breaks a limit
// is set to the limit it broke, and the message says what was wrong.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "ui/core/records.h"

namespace ktr {

namespace paper_check {
// Results: the field that was corrected (the bits of `fieldMask`).
inline constexpr std::uint32_t kWidth = 8;
inline constexpr std::uint32_t kLength = 16;
inline constexpr std::uint32_t kTopMargin = 128;
inline constexpr std::uint32_t kBottomMargin = 256;
inline constexpr std::uint32_t kLeftMargin = 512;
inline constexpr std::uint32_t kRightMargin = 1024;
inline constexpr std::uint32_t kGap = 2048;
inline constexpr std::uint32_t kLeftGap = 4096;
inline constexpr std::uint32_t kRightGap = 8192;
inline constexpr std::uint32_t kSideGaps = kLeftGap | kRightGap;

inline constexpr char16_t kCaption[] = u"Checking Appropriateness";
} // namespace paper_check

// A paper's lengths in one unit: 0.1 mm as stored, or the hundredths of
// the unit the user typed them in.
struct PaperFields {
    std::int32_t width, length, top, bottom, left, right, gap, leftGap, rightGap;
};
PaperFields FieldsOfRecord(const PaperRecord& paper);
void StoreFields(const PaperFields& fields, PaperRecord& paper);
// Typed hundredths of a millimetre or of an inch into 0.1 mm.
PaperFields TenthsOfMillimetre(const PaperFields& typed, bool inch);

// The limits of one paper class in one unit. A minimum of -1 is not
// checked; gap limits of 0 mean the class has no such field.
struct PaperClassLimits {
    std::int32_t widthMin, widthMax, lengthMin, lengthMax;
    std::int32_t topBottomMin;
    std::int32_t sideMin, sideMinSmall;
    std::int32_t leftGapMin, leftGapQuotedMax, rightGapMin, rightGapQuotedMax;
    std::int32_t gapMin, gapMax;
    std::int32_t totalMin, totalMax;
};

// The limits of a paper kind; null for a kind outside the five classes
// (no limits apply then).
const PaperClassLimits* LimitsOf(std::uint32_t kind, bool inch);

// The paper-type information record handed to the custom paper dialog:
// eight blocks of 54 values. Each used block starts with the mask of the
// kinds it covers (bit n: kind n), then the limits in 0.1 mm and in
// 0.01 in, the small-margin setting already applied.
inline constexpr std::size_t kPaperTypeBlocks = 8;
inline constexpr std::size_t kPaperTypeBlockValues = 54;
struct PaperTypeInfo {
    std::int32_t blocks[kPaperTypeBlocks][kPaperTypeBlockValues];
};
static_assert(sizeof(PaperTypeInfo) == 1728);
PaperTypeInfo BuildPaperTypeInfo(bool smallMargin);

struct PaperCheckMessage {
    std::u16string text; // empty: none
};

// Checks `paper` (0.1 mm) and `typed` (hundredths of the unit) for a paper
// of `paper.paperKind` with `paper.fieldMask`. In inch mode the typed
// values are checked and the record follows them; in millimetre mode the
// record is checked and the typed values break ties of rounding. Returns 0
// or the code of the field corrected, with its message in `message`.
std::uint32_t CheckPaperValues(PaperRecord& paper, PaperFields& typed, bool inch, bool smallMargin,
                               PaperCheckMessage& message);

} // namespace ktr
