/*
 * Turns the readings taken from a printed alignment pattern into new values for the printer's
 * registration record. The first part is plain arithmetic: paper size tests, the range each
 * reading may take, and the folds that add readings to a record. The second part drives the
 * printer: print and set both ask first, then wait and check the record through one helper before
 * they send channels. The range functions are the fold formulas solved for one reading, so a
 * change to either must be made in both.
 */
#include "ui/utility/head_alignment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/message_box.h"
#include "ui/core/administered_printer.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/file_port.h"
#include "ui/utility/printer_wait.h"
#include "ui/utility/utility_channel.h"

namespace ktr {

using namespace alignment;

namespace {

constexpr std::uint32_t kContinuousBit = 0x80;
constexpr std::int32_t kContinuousLongLength = 950;
constexpr std::uint32_t kClassSmallWidth = 350, kClassMiddleWidth = 730;
constexpr std::uint8_t kClassWide = 4, kClassMiddle = 5, kClassNarrow = 6;
constexpr std::int32_t kStepRange = 64; // a2 to a4 around their centre
constexpr std::int32_t kWideFirstLimit = 32, kWideSecondLimit = 30;

// The limit must not exceed 127, or the cast to 8 bits would change the clamped value.
std::int8_t Clamp(std::int32_t value, std::int32_t limit) {
    return static_cast<std::int8_t>(std::clamp(value, -limit, limit));
}

} // namespace

// The widths are unsigned, so margins wider than the paper would wrap to a huge width; they give 0
// instead, which TooSmallForAlignment then refuses.
std::uint32_t PrintableWidth(const PaperRecord& p) {
    const std::uint32_t margins = p.leftMargin + p.rightMargin;
    return p.paperWidth > margins ? p.paperWidth - margins : 0;
}

bool TooSmallForAlignment(const PaperRecord& p) {
    return PrintableWidth(p) < kSmallestWidth || p.paperLength < kSmallestLength;
}

bool NarrowPattern(const PaperRecord& p) { return PrintableWidth(p) < kNarrowWidth || p.paperLength < kNarrowLength; }

// Continuous paper is classed by length alone, 951 being the first length in class 5. Other paper
// is classed by width with inclusive bounds, and kinds 0 and 8 count both liners: width 340 with
// liners of 10 and 10 makes 360, class 5, where 340 alone would be class 6.
std::uint8_t RegistrationPaperClass(const DevMode& dm) {
    const PaperRecord& p = dm.currentPaper;
    if (p.paperKind & kContinuousBit) return dm.dmPaperLength > kContinuousLongLength ? kClassMiddle : kClassNarrow;
    std::uint32_t width = p.paperWidth;
    if (p.paperKind == 0 || p.paperKind == 8) width += p.leftLiner + p.rightLiner;
    if (width <= kClassSmallWidth) return kClassNarrow;
    return width <= kClassMiddleWidth ? kClassMiddle : kClassWide;
}

bool ExtendedRange(const RegistrationRecord& r) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(r[i]) > kFirstGroupLimit) return true;
    }
    if (std::abs(r[3]) > kR3Limit) return true;
    for (std::size_t i = 6; i <= 9; ++i) {
        if (std::abs(r[i]) > kSecondGroupLimit) return true;
    }
    return false;
}

// Each centre is the reading that would bring its record value to 0 in FoldReadings, and the span
// is how far that value may then lie from 0. With R3 at 10, a1 is centred on -10 and runs from -42
// to 22; the wide limit cuts this to -32 to 22, and a reading of 22 gives exactly 32. Later
// readings depend on the first two of their group, so those must be filled in beforehand.
ReadingRange ReadingRangeOf(std::size_t index, const RegistrationRecord& r, const Readings& x, bool narrow,
                            bool extended) {
    const bool first = index < 4;
    std::int32_t centre = 0, span = 0;
    switch (index) {
    case 0: centre = -r[3], span = kR3Limit; break;
    case 1: centre = x.a[0] + r[1], span = kStepRange; break;
    case 2: centre = x.a[1] - r[0] - x.a[0], span = kStepRange; break;
    case 3: centre = x.a[1] - r[2] - x.a[0], span = kStepRange; break;
    case 4: centre = -r[9], span = kSecondGroupLimit; break;
    case 5: centre = x.b[0] + r[7], span = kSecondGroupLimit; break;
    case 6: centre = x.b[1] - r[6] - x.b[0], span = kSecondGroupLimit; break;
    default: centre = x.b[1] - r[8] - x.b[0], span = kSecondGroupLimit; break;
    }
    // The extended range wins over the narrow pattern: with both set the limit is 127, not 8.
    const std::int32_t limit = extended ? kExtendedLimit
                               : narrow ? kNarrowReadingLimit
                               : first  ? kWideFirstLimit
                                        : kWideSecondLimit;
    return {std::max(centre - span, -limit), std::min(centre + span, limit)};
}

// The first reading of a group enters all four of its sums, the second all but R3 or R9. From a
// zero record, a = 2, 5, 1, -1 gives R3 = 2, R1 = -3, R0 = -2 and R2 = -4. The extended range
// widens the limits of R3 and R6 to R9 only; R0 to R2 stay within 64.
RegistrationRecord FoldReadings(const RegistrationRecord& r, const Readings& x, bool extended) {
    const auto& a = x.a;
    const auto& b = x.b;
    RegistrationRecord out = r;
    const std::int32_t r3Limit = extended ? kExtendedLimit : kR3Limit;
    const std::int32_t secondLimit = extended ? kExtendedLimit : kSecondGroupLimit;
    out[3] = Clamp(r[3] + a[0], r3Limit);
    out[1] = Clamp(r[1] - a[1] + a[0], kFirstGroupLimit);
    out[0] = Clamp(r[0] - a[1] + a[0] + a[2], kFirstGroupLimit);
    out[2] = Clamp(r[2] - a[1] + a[0] + a[3], kFirstGroupLimit);
    out[9] = Clamp(r[9] + b[0], secondLimit);
    out[7] = Clamp(r[7] - b[1] + b[0], secondLimit);
    out[6] = Clamp(r[6] - b[1] + b[0] + b[2], secondLimit);
    out[8] = Clamp(r[8] - b[1] + b[0] + b[3], secondLimit);
    return out;
}

std::int32_t MeanOfThree(std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::int32_t sum = a + b + c;
    // Ten times the mean, cut toward zero. Half a unit is then added or, below zero, subtracted: a
    // sum of 5 gives 16, 21 and 2, and a sum of -5 gives -16, -21 and -2.
    const std::int32_t tenfold = 5 * sum * 2 / 3;
    return sum >= 0 ? (tenfold + 5) / 10 : (tenfold - 5) / 10;
}

bool DetailExtendedRange(const RegistrationRecord& r) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(r[i]) > kFirstGroupLimit) return true;
    }
    return std::abs(r[3]) > kR3Limit;
}

ReadingRange DetailRangeOf(std::size_t row, const RegistrationRecord& r, std::int32_t firstMean, bool narrow,
                           bool extended) {
    const std::int32_t centre = row == 0 ? r[1] : row == 1 ? firstMean - r[0] : firstMean - r[2];
    // The wider span keeps a range open for a record outside the limits: with R1 at 100, a span of
    // 64 would start at 36, above the reading limit of 8, while 127 leaves -8 to 8.
    const std::int32_t span = extended ? kExtendedLimit : kFirstGroupLimit;
    const std::int32_t limit = narrow ? kDetailNarrowLimit : kDetailReadingLimit;
    return {std::max(centre - span, -limit), std::min(centre + span, limit)};
}

// R3 has no reading of its own here and is only clamped, so 70 becomes 64. A rise in mean A lowers
// R0, R1 and R2 alike.
RegistrationRecord FoldDetailMeans(const RegistrationRecord& r, std::int32_t meanA, std::int32_t meanB,
                                   std::int32_t meanC) {
    RegistrationRecord out = r;
    out[3] = Clamp(r[3], kFirstGroupLimit);
    out[1] = Clamp(r[1] - meanA, kFirstGroupLimit);
    out[0] = Clamp(r[0] + meanB - meanA, kFirstGroupLimit);
    out[2] = Clamp(r[2] + meanC - meanA, kFirstGroupLimit);
    return out;
}

} // namespace ktr

namespace ktr {

namespace {

bool StoreClass(PropertySheetContext& ctx, std::uint8_t paperClass) {
    const AdministeredPrinter admin(ctx.printerName);
    const std::array<std::uint8_t, 1> bytes{paperClass};
    return admin.settings().WriteBinary(pd::APUI_REGPAPERTYPE, bytes);
}

// The idle wait and the record's check, as print and set both make them.
std::optional<Outcome> WaitAndCheck(port::Dialog* owner, PropertySheetContext& ctx, RegistrationRecord& record) {
    // On a file port there is no wait, and a record that is missing or unreadable does not stop
    // the caller. An empty result means go on.
    const bool file = IsFilePort();
    if (!file && RunPrinterWait(PrinterWait::Idle, owner, ctx) != kWaitDone) {
        ShowDriverMessage(owner, maintenance::kMessageNotReady);
        return Outcome::Failed;
    }
    const std::int32_t read = AnalyzeRegistration(ctx, record);
    if (!file && (read == kRegistrationUnreadable || read == kRegistrationNone)) {
        ShowDriverMessage(owner, read == kRegistrationNone ? kMessageNoRecord : maintenance::kMessageUnreadable);
        return Outcome::Failed;
    }
    return std::nullopt;
}

} // namespace

bool StoreAlignmentPaperClass(PropertySheetContext& ctx) {
    return StoreClass(ctx, RegistrationPaperClass(ctx.working));
}

Outcome PrintAlignmentPattern(port::Dialog* owner, PropertySheetContext& ctx, std::uint32_t patternChannel) {
    if (ShowDriverMessage(owner, kAskPrint) == port::kChoseNo) return Outcome::Declined;
    RegistrationRecord record{};
    if (auto stop = WaitAndCheck(owner, ctx, record)) return *stop;
    if (!SendUtilityChannels(owner, ctx, {kChannelPaperType, patternChannel})) return Outcome::Failed;
    if (ShowDriverMessage(owner, kAskPrinted) == port::kChoseNo) return Outcome::Declined;
    // Reached only after the person confirms the print. If the printer's class can't be read, the
    // class stored earlier stays.
    std::uint8_t printerClass = 0;
    if (ReadSettingItem(ctx, gs::kItemRegistrationClass, &printerClass)) StoreClass(ctx, printerClass);
    return Outcome::Done;
}

namespace {

// The record read again at set time, folded, stored and sent.
Outcome StoreRegistration(port::Dialog* owner, PropertySheetContext& ctx,
                          const std::function<RegistrationRecord(const RegistrationRecord&)>& fold, bool* sendFailed) {
    // Cleared first, so that after any other refusal the caller finds false; only a failed send
    // sets it.
    if (sendFailed) *sendFailed = false;
    if (ShowDriverMessage(owner, kAskSet) == port::kChoseNo) return Outcome::Declined;
    RegistrationRecord record{};
    if (auto stop = WaitAndCheck(owner, ctx, record)) return *stop;
    const RegistrationRecord folded = fold(record);
    std::array<std::uint8_t, kRegistrationBytes> bytes{};
    std::memcpy(bytes.data(), folded.data(), bytes.size());
    const AdministeredPrinter admin(ctx.printerName);
    // The record is stored before the channel is sent, and a failed store sends nothing. A failed
    // send leaves the new record stored.
    if (!admin.settings().WriteBinary(pd::APUI_REGPOSITION, bytes)) {
        ShowDriverMessage(owner, kMessageCommandFailed);
        return Outcome::Failed;
    }
    if (!SendUtilityChannel(owner, ctx, kChannelRegistration)) {
        if (sendFailed) *sendFailed = true;
        return Outcome::Failed;
    }
    ShowDriverMessage(owner, kMessageSet);
    return Outcome::Done;
}

} // namespace

// The fold runs before this returns, so capturing the readings by reference is sound.
Outcome SetAlignment(port::Dialog* owner, PropertySheetContext& ctx, const Readings& readings,
                     std::optional<bool> extended, bool* sendFailed) {
    return StoreRegistration(
        owner, ctx,
        [&](const RegistrationRecord& r) { return FoldReadings(r, readings, extended.value_or(ExtendedRange(r))); },
        sendFailed);
}

Outcome SetDetailAlignment(port::Dialog* owner, PropertySheetContext& ctx, std::int32_t meanA, std::int32_t meanB,
                           std::int32_t meanC, bool* sendFailed) {
    return StoreRegistration(
        owner, ctx, [&](const RegistrationRecord& r) { return FoldDetailMeans(r, meanA, meanB, meanC); }, sendFailed);
}

} // namespace ktr
