// Head alignment, the rules of dialog 5110: the pattern size and paper
// class of the device mode's paper, the ranges of the eight readings, and
// folding the readings into the printer's registration record.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/dialog.h"
#include "ui/core/records.h"
#include "ui/utility/maintenance.h"
#include "ui/utility/status_library.h"

namespace ktr {

namespace alignment {
inline constexpr std::int32_t kFirstGroupLimit = 64; // R0, R1, R2
inline constexpr std::int32_t kR3Limit = 32;
inline constexpr std::int32_t kSecondGroupLimit = 30; // R6 to R9
inline constexpr std::int32_t kExtendedLimit = 127;
inline constexpr std::int32_t kNarrowReadingLimit = 8;
inline constexpr std::uint32_t kNarrowWidth = 708;  // 0.1 mm, printable width
inline constexpr std::uint32_t kNarrowLength = 762; // 0.1 mm
inline constexpr std::uint32_t kSmallestWidth = 196;
inline constexpr std::uint32_t kSmallestLength = 381;
inline constexpr std::int32_t kDetailPaperLength = 1269; // dmPaperLength above it offers the detail dialog
} // namespace alignment

// The readings a1 to a4 (first group) and b1 to b4 (second group).
struct Readings {
    std::array<std::int32_t, 4> a{};
    std::array<std::int32_t, 4> b{};
};

struct ReadingRange {
    std::int32_t low, high;
};

std::uint32_t PrintableWidth(const PaperRecord& paper);
// Too small to align on (the utility page refuses with 4104 or 4105).
bool TooSmallForAlignment(const PaperRecord& paper);
bool NarrowPattern(const PaperRecord& paper);
// The paper class stored as APUI_REGPAPERTYPE: 4, 5 or 6.
std::uint8_t RegistrationPaperClass(const DevMode& dm);

// A record outside the normal limits switches to the extended range.
bool ExtendedRange(const RegistrationRecord& r);

// The range of reading `index` (0-3 a1-a4, 4-7 b1-b4) given the readings
// of the earlier steps, cut to the reading limit.
ReadingRange ReadingRangeOf(std::size_t index, const RegistrationRecord& r, const Readings& readings, bool narrow,
                            bool extended);

// Set: the readings folded into the record read at set time, each sum
// clamped; R4, R5, R10 and R11 carried through.
RegistrationRecord FoldReadings(const RegistrationRecord& r, const Readings& readings, bool extended);

// Dialog 5111: three readings per row, folded as their rounded mean.
namespace alignment {
inline constexpr std::int32_t kDetailReadingLimit = 8;
inline constexpr std::int32_t kDetailNarrowLimit = 4;
} // namespace alignment
// The mean of three readings, rounded half away from zero (4 gives 1, 5
// gives 2, -4 gives -1).
std::int32_t MeanOfThree(std::int32_t a, std::int32_t b, std::int32_t c);
// Any of R0 to R3 outside the normal limits.
bool DetailExtendedRange(const RegistrationRecord& r);
// The range of each reading of row `row` (0: 6585, 1: 6586, 2: 6587);
// `firstMean` is the mean of row 0.
ReadingRange DetailRangeOf(std::size_t row, const RegistrationRecord& r, std::int32_t firstMean, bool narrow,
                           bool extended);
// The row means mA, mB, mC folded into the record read at set time.
RegistrationRecord FoldDetailMeans(const RegistrationRecord& r, std::int32_t meanA, std::int32_t meanB,
                                   std::int32_t meanC);

} // namespace ktr

namespace ktr {

struct PropertySheetContext;

namespace alignment {
inline constexpr std::uint32_t kAskPrint = 4012;
inline constexpr std::uint32_t kAskSet = 4013;
inline constexpr std::uint32_t kAskPrinted = 4019;
inline constexpr std::uint32_t kMessageSet = 4018;
inline constexpr std::uint32_t kMessageNoRecord = 4076;
inline constexpr std::uint32_t kChannelPaperType = 21;
inline constexpr std::uint32_t kChannelPattern = 14;
inline constexpr std::uint32_t kChannelDetailPattern = 47;
inline constexpr std::uint32_t kChannelRegistration = 19;
} // namespace alignment

// The paper class of the device mode's paper stored as APUI_REGPAPERTYPE,
// as each alignment dialog does when it opens.
bool StoreAlignmentPaperClass(PropertySheetContext& ctx);
// Print pattern (button 1128 of dialog 5110): the question, the idle wait,
// the record checked, channels 21 (with the stored class) and 14, and the
// question whether it printed; then the printer's class is stored, so that
// a second print sends it. Dialog 5111 prints its pattern with channel 47
// instead of 14.
Outcome PrintAlignmentPattern(port::Dialog* owner, PropertySheetContext& ctx,
                              std::uint32_t patternChannel = alignment::kChannelPattern);
// Set (button 1127): the record read again, the readings folded in,
// APUI_REGPOSITION stored and channel 19 sent. `extended` is the range the
// dialog worked in since its pattern print (unset: the range of the record
// read now). `sendFailed` tells a failed command (the dialog then closes)
// from a refused wait or read or a failed store (it stays open).
Outcome SetAlignment(port::Dialog* owner, PropertySheetContext& ctx, const Readings& readings,
                     std::optional<bool> extended = std::nullopt, bool* sendFailed = nullptr);
// Set in dialog 5111 with the three row means.
Outcome SetDetailAlignment(port::Dialog* owner, PropertySheetContext& ctx, std::int32_t meanA, std::int32_t meanB,
                           std::int32_t meanC, bool* sendFailed = nullptr);

} // namespace ktr
