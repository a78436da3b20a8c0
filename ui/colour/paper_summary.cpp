/*
 * Builds the summary text of a paper record, two lines or, for two paper kinds, three. The helper
 * lambdas share one decimal separator and one unit text, fetched once, so the numbers of a text
 * agree in form. The finished text is measured last and handed back only when it fits the limit.
 */
#include "ui/colour/paper_summary.h"

#include "platform/locale.h"
#include "ui/core/numeric_edit.h"
#include "ui/core/page_services.h"

namespace ktr {

namespace {

// Paper kinds whose stock has gaps beside the label.
bool ShowsGaps(std::uint32_t paperKind) { return paperKind == 0 || paperKind == 8; }

} // namespace

PaperSummary PaperSummaryText(const PaperRecord& paper, bool inches) {
    const char16_t separator = port::DecimalSeparator();
    const auto value = [&](std::uint32_t tenths) {
        if (!inches) return FormatDecimal(static_cast<std::int32_t>(tenths), 1, separator);
        // Tenths of a millimetre become hundredths of an inch, rounded to nearest by the added
        // 127: 2100 gives 210127 / 254 = 827, shown as 8.27. The 64-bit product cannot overflow.
        return FormatDecimal(static_cast<std::int32_t>((static_cast<std::int64_t>(tenths) * 100 + 127) / 254), 2,
                             separator);
    };
    const std::u16string unit = LoadUiText(inches ? kTextSummaryInch : kTextSummaryMillimetre);
    const auto then = [&](std::uint32_t tenths) { return value(tenths) + u" " + unit + u", "; };
    const auto last = [&](std::uint32_t tenths, std::uint32_t order) {
        return value(tenths) + u" " + unit + u" (" + LoadUiText(order) + u")";
    };

    std::u16string text = u" - " + LoadUiText(kTextSummarySize) + u": " + value(paper.paperWidth) + u" " + unit + u" " +
                          LoadUiText(kTextSummaryTimes) + u" " + value(paper.paperLength) + u" " + unit + u"\n";
    text += u" - " + LoadUiText(kTextSummaryMargins) + u": " + then(paper.topMargin) + then(paper.bottomMargin) +
            then(paper.leftMargin) + last(paper.rightMargin, kTextSummaryMarginOrder);
    if (ShowsGaps(paper.paperKind)) {
        text += u"\n - " + LoadUiText(kTextSummaryGaps) + u": " + then(paper.leftLiner) +
                last(paper.rightLiner, kTextSummaryGapOrder);
    }
    PaperSummary summary;
    // The length is reported even when the text is withheld: 1023 characters need 1024 and fit,
    // 1024 need 1025 and leave the text empty.
    summary.needed = text.size() + 1;
    if (summary.needed <= kPaperSummaryMaxChars) summary.text = std::move(text);
    return summary;
}

} // namespace ktr
