/*
 * Builds the tooltip text for a paper as one string with line breaks: size, then margins, then the
 * side gaps for the kinds ShowsGaps accepts. Labels and units are loaded by text id through
 * LoadText, and the numbers take the decimal separator of the platform layer.
 */
#include "ui/paper/paper_summary.h"

#include <iterator>

#include "platform/locale.h"
#include "ui/core/numeric_edit.h"
#include "ui/core/page_services.h"

namespace ktr {

using namespace paper_summary;

namespace {

// Label stock whose side gaps the summary lists.
bool ShowsGaps(std::uint32_t kind) { return kind == 0 || kind == kPaperKindLabelOnLiner; }

} // namespace

std::u16string PaperSummaryText(std::uint64_t model, const PaperRecord& paper, bool inches, std::size_t* needed) {
    const char16_t separator = port::DecimalSeparator();
    const std::u16string unit = LoadText(model, inches ? kInch : kMillimetre);
    const auto value = [&](std::uint32_t tenths) {
        if (inches) {
            // Rounds 0.1 mm to the nearest 0.01 in: 1000 gives (100000 + 127) / 254 = 394, shown
            // as 3.94. The product is 64-bit because tenths * 100 can pass 32 bits.
            const auto hundredths = static_cast<std::int32_t>((static_cast<std::int64_t>(tenths) * 100 + 127) / 254);
            return FormatDecimal(hundredths, 2, separator);
        }
        return FormatDecimal(static_cast<std::int32_t>(tenths), 1, separator);
    };

    std::u16string text = u" - " + LoadText(model, kSizeLabel) + u": ";
    text += value(paper.paperWidth) + u" " + unit + u" " + LoadText(model, kTimes) + u" ";
    text += value(paper.paperLength) + u" " + unit + u"\n";
    text += u" - " + LoadText(model, kMarginsLabel) + u": ";
    const std::uint32_t margins[] = {paper.topMargin, paper.bottomMargin, paper.leftMargin, paper.rightMargin};
    for (std::size_t i = 0; i < std::size(margins); ++i) {
        text += value(margins[i]) + u" " + unit;
        text += i + 1 < std::size(margins) ? u", " : u" (" + LoadText(model, kMarginsOrder) + u")";
    }
    if (ShowsGaps(paper.paperKind)) {
        text += u"\n - " + LoadText(model, kGapsLabel) + u": ";
        text += value(paper.leftLiner) + u" " + unit + u", ";
        text += value(paper.rightLiner) + u" " + unit + u" (" + LoadText(model, kGapsOrder) + u")";
    }
    // Set on success as well as on failure, so it must stay ahead of the early return.
    if (needed) *needed = text.size();
    if (text.size() > kMaxChars) return {};
    return text;
}

} // namespace ktr
