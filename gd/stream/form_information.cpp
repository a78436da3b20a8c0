/*
 * Turns a decoded page set-up into lines of UI text, with labels and units fetched by number
 * through the caller's loader. FormInformationText builds the whole text in order, asks
 * PaperTypeText for the paper's text number and lets FormatLength put each size into the unit's
 * format text.
 */
#include "gd/stream/form_information.h"

#include <cstdio>

namespace ktr::stream {

namespace {

constexpr double kMillimetresPerInch = 25.4;

// Widens char by char, which is right for the plain ASCII that snprintf produces here.
std::u16string Widen(const std::string& s) { return {s.begin(), s.end()}; }

// Puts the value into a length format text at its "%.1f" or "%.2f"; a text
// without one gets the value after it.
std::u16string FormatLength(std::u16string format, double value, int decimals) {
    char number[32];
    std::snprintf(number, sizeof number, "%.*f", decimals, value);
    const std::u16string token = decimals == 1 ? u"%.1f" : u"%.2f";
    const auto at = format.find(token);
    if (at == std::u16string::npos) return format + Widen(number);
    return format.replace(at, token.size(), Widen(number));
}

} // namespace

std::uint32_t PaperTypeText(const PageSetup& s) {
    switch (s.paperKind) {
    case 0: return s.sideLiners == 1 ? 4778 : 4777;
    case 1: return 4779;
    case 2:
    case 7: return 4793;
    // `noGap` is tested first and wins over `sideLiners` when both are 1.
    case 3: return s.noGap == 1 ? 4782 : (s.sideLiners == 1 ? 4781 : 4780);
    case 16: return 4788;
    case 17: return 4790;
    case 19: return 4789;
    default: return 4794;
    }
}

std::u16string FormInformationText(const PageSetup& s, bool inches, const TextLoader& text) {
    char page[16];
    // The page number is shown as four hex digits: page 26 reads "001a".
    std::snprintf(page, sizeof page, "%04x\r\n", s.storedPage);
    std::u16string out = text(kTextStoredPage) + Widen(page);
    out += text(kTextPaperType) + text(PaperTypeText(s)) + u"\r\n";
    const double dpi = s.Dpi();
    const std::u16string unit = text(inches ? kTextInches : kTextMillimetres);
    const struct {
        std::uint32_t label;
        std::uint16_t dots;
    } lines[] = {
        {kTextPaperWidth, s.paperWidth}, {kTextPaperLength, s.paperLength},   {kTextTopMargin, s.topMargin},
        {kTextLeftMargin, s.leftMargin}, {kTextPrintedWidth, s.printedWidth}, {kTextPrintedLength, s.printedLength},
    };
    for (const auto& line : lines) {
        // 300 dots at 600 dpi give 0.50 inches or 12.7 mm.
        const double value = inches ? line.dots / dpi : line.dots * kMillimetresPerInch / dpi;
        // No line break is added after a length; it has to come with the unit text.
        out += text(line.label) + FormatLength(unit, value, inches ? 2 : 1);
    }
    out += text(kTextResolution) + text(s.Dpi() == kFineDpi ? kTextFineDpi : kTextNormalDpi) + u"\r\n";
    return out;
}

} // namespace ktr::stream
