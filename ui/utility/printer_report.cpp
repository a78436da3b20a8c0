/*
 * Builds a plain-text report of the printer's state and the current print settings and writes it
 * to a file. WritePrinterReport settles whether an existing file may be replaced, queries the
 * printer, gathers the inputs and passes them to BuildPrinterReport. That function sends each line
 * through one ReportText, which limits the total size, so the order of the calls is the order of
 * the lines. Block data is padded with zeros before use, which lets a missing block print as zeros
 * or blanks instead of stopping the report.
 */
#include "ui/utility/printer_report.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <vector>

#include "ktr_version.h"
#include "outside/di/zrt45di.h"
#include "outside/gs/zrt45gs.h"
#include "platform/new_file.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "ui/colour/colour_lists.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/print_speed.h"
#include "ui/utility/printer_query.h"
#include "ui/utility/printer_setting_values.h"
#include "ui/utility/status_library.h"

namespace ktr {

namespace {

// The two literals are joined at compile time, so KTR_VERSION has to be a string literal.
constexpr char kDriverVersion[] = "Version " KTR_VERSION;
constexpr std::size_t kRuleLength = 77;

// State words: 4905/4906 for the print settings, 5348/5349 for the
// printer's flags; 5442 where a setting does not apply.
constexpr std::uint32_t kTextOn = 4905, kTextOff = 4906;
constexpr std::uint32_t kTextPrinterOn = 5348, kTextPrinterOff = 5349;
constexpr std::uint32_t kTextNotApplicable = 5442;

constexpr std::uint32_t kLabelDriver = 5336, kLabelPrinter = 5337, kLabelVersion = 5338, kLabelClock = 5339;
constexpr std::uint32_t kHeadingPrinter = 5341, kHeadingSettings = 5387;
constexpr std::uint32_t kLabelIdentity = 5342, kLabelFirmware = 5343, kTextFirmwarePrefix = 5432;
constexpr std::uint32_t kLabelHardwareAddress = 5344;
constexpr std::uint32_t kLabelAddresses[] = {5345, 5346, 5347};
constexpr std::uint32_t kLabelDhcp = 5350, kLabelSpecialBit5 = 5352, kLabelSpecialBit7 = 5358;
constexpr std::uint32_t kLabelSpecialPair = 5363;
// Indexed by the value AddPrinterPart computes from the two bits; keep the order in step with it.
constexpr std::uint32_t kTextSpecialPair[] = {kTextPrinterOff, 5364, 5365, 5366}; // (bit 3, bit 0) 00, 10, 01, 11
constexpr std::uint32_t kLabelStandby = 5375, kLabelPowerOff = 5376, kTextMinutes = 5433;
constexpr std::uint32_t kLabelCutStop = 5377, kLabelCutPosition = 5378;
constexpr std::uint32_t kTextMillimetres = 5434, kTextInches = 5435;
constexpr std::uint32_t kLabelRegistration[] = {5379, 5380, 5381, 5382, 5383, 5384, 5385, 5386};
// Runs parallel to kLabelRegistration and must have the same length. Slots 4 and 5 are not
// printed, so label 5383, the fifth, shows slot 6.
constexpr std::size_t kRegistrationShown[] = {0, 1, 2, 3, 6, 7, 8, 9};

constexpr std::uint32_t kTextPortrait = 4907, kTextLandscape = 4908;
constexpr std::uint32_t kTextFine = 4946, kTextStandard = 4947;
constexpr std::int16_t kFineQuality = 1200;
// The texts of the seven tones follow one another, so tone 3 is 4922 + 2 = 4924.
constexpr std::uint32_t kTextBlackTone = 4921, kTextFirstTone = 4922;
constexpr std::int32_t kToneCount = 7;
constexpr std::uint32_t kTextBalance[] = {5438, 5439, 5440, 5441}; // cyan, magenta, yellow, black
constexpr std::uint32_t kTextOrderedDither = 4943, kTextErrorDiffusion = 4944;
constexpr std::int32_t kHalftoneOrdered = 1, kHalftoneDiffusion = 3;
constexpr std::uint32_t kTextEveryLabels = 4948, kTextPageEnd = 4949;
constexpr std::uint32_t kTextRegister = 4940, kTextPrintWithForm = 4941;
// Indexed by the page order of the settings.
constexpr std::uint32_t kTextPageOrders[] = {4935, 4936, 4939};
constexpr std::uint32_t kTextSpeedOther = 4956, kTextSpeedSuffix = 5436;

constexpr std::uint32_t kCutBefore = 1u << 0, kCutAfter = 1u << 1, kCutDuring = 1u << 4, kCutPageEnd = 1u << 8,
                        kCutWithinPage = 1u << 12;
constexpr std::uint32_t kFormRegister = 1u << 0, kFormPrintOver = 1u << 1;

// Colour modes: the emulation list by matching table, the standard list
// by matching mode.
constexpr std::int32_t kEmulationMatching = 7, kVividMatching = 6;
// Both ends belong to the range.
constexpr std::int32_t kFirstEmulationTable = 1002, kLastEmulationTable = 1005;

// Data the report takes from the blocks.
constexpr std::size_t kClockChars = 12, kIdentityChars = 10, kVersionChars = 5, kHardwareBytes = 6;
// The three addresses fill bytes 0 to 11; byte 12 is not used.
constexpr std::size_t kDhcpFlagByte = 13;
constexpr std::uint8_t kSpecialBit3 = 1u << 3, kSpecialBit5 = 1u << 5, kSpecialBit7 = 1u << 7;

std::string Narrow(std::u16string_view text) { return ToUtf8(text); }

// Block n's data, zero-filled to `size` when it is shorter or absent.
std::vector<std::uint8_t> BlockData(std::span<const std::uint8_t> blocks, std::uint8_t n, std::size_t size) {
    // The fixed size is what lets callers index the result without checking it. A block longer
    // than `size` is cut to it.
    std::vector<std::uint8_t> data(size, 0);
    if (const auto found = FindDataBlock(blocks, n)) {
        for (std::size_t i = 0; i < size && i < found->size(); ++i) data[i] = (*found)[i];
    }
    return data;
}

// Characters of a block as text; zero bytes are left out.
std::string Characters(const std::vector<std::uint8_t>& data, std::size_t from, std::size_t count) {
    // Unlike TextBeforeNul, this goes on after a zero byte, so a gap inside the field does not
    // hide what follows it.
    std::string text;
    for (std::size_t i = from; i < from + count && i < data.size(); ++i) {
        if (data[i] != 0) text += static_cast<char>(data[i]);
    }
    return text;
}

// printf formatting of one report line (the formats are this file's own
// literals).
template <typename... Values>
std::string Format(const char* format, Values... values) {
    // One byte more than the whole report may hold, for the terminator snprintf writes.
    char buffer[kReportBytes + 1];
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    if (n < 0) return {};
    // snprintf returns the length the full text would have had, so it is cut to what the buffer
    // really holds.
    return std::string(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// An index outside the list, negative ones included, gives an empty string, which lets callers
// pass a computed index unchecked.
std::u16string Entry(const std::vector<std::u16string>& list, std::int64_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {};
    return list[static_cast<std::size_t>(index)];
}

// Maps the colour settings to an entry of one of two name lists. Matching mode 7 uses the
// emulation list, where entry 0 stands for any table outside the known range. The other modes use
// the standard list.
std::u16string ColourModeName(std::uint64_t model, const ColourBlock& c) {
    if (c.matchingMode == kEmulationMatching) {
        // Tables 1002 to 1005 become entries 1 to 4; table 1006 falls back to entry 0.
        const std::int64_t index = c.matchingTable >= kFirstEmulationTable && c.matchingTable <= kLastEmulationTable
                                       ? c.matchingTable - kFirstEmulationTable + 1
                                       : 0;
        return Entry(ReadColourList(model, DifmGetColorMophingMcc3Inf), index);
    }
    std::int64_t index = 0;
    // Tested first, so matching switched off wins over the vivid mode.
    if (c.matchingOff != 0 || (c.matchingMode == 0 && c.matchingTable == 1)) {
        index = 1;
    } else if (c.matchingMode == kVividMatching) {
        index = 2;
    }
    return Entry(ReadColourList(model, DifmGetColorMophingInf), index);
}

// The report's lines, cut at the last whole line that fits.
class ReportText {
public:
    explicit ReportText(std::uint64_t model) : model_(model) {}

    std::string Ui(std::uint32_t id) const { return Narrow(LoadText(model_, id)); }

    // Takes a line whole or not at all. Once one line is refused, later ones are refused too, even
    // short ones that would still fit, so the report has no gaps in the middle.
    void Add(const std::string& line) {
        if (full_ || text_.size() + line.size() > kReportBytes) {
            full_ = true;
            return;
        }
        text_ += line;
    }
    void Line(std::uint32_t label, const std::string& value) {
        Add(Format("%s : %s\r\n", Ui(label).c_str(), value.c_str()));
    }
    void Number(std::uint32_t label, std::int64_t value) {
        // The cast matches the %lld in the format, whatever type std::int64_t is on the platform.
        Add(Format("%s : %lld\r\n", Ui(label).c_str(), static_cast<long long>(value)));
    }
    // The two flag methods differ in their words: this one takes those for print settings,
    // PrinterFlag those for the printer's own state.
    void Flag(std::uint32_t label, bool on) { Line(label, Ui(on ? kTextOn : kTextOff)); }
    void PrinterFlag(std::uint32_t label, bool on) { Line(label, Ui(on ? kTextPrinterOn : kTextPrinterOff)); }
    void NotApplicable(std::uint32_t label) { Line(label, Ui(kTextNotApplicable)); }
    void Rule() { Add(std::string(kRuleLength, '=') + "\r\n"); }

    // Moves the text out, so it has to be the last call on the object.
    std::string Take() { return std::move(text_); }

private:
    std::uint64_t model_;
    std::string text_;
    // Never reset: it marks the report as closed.
    bool full_ = false;
};

// Writes what the printer itself reported, followed by the registration values. `cutShown` leaves
// out both cut lines, and `inches` chooses only their unit.
void AddPrinterPart(ReportText& r, const ReportInputs& in, bool inches, bool cutShown) {
    const auto clock = BlockData(in.blocks, data_request::kClock, kClockChars);
    // A zero byte becomes a space, so a missing clock block still gives a line of the usual width
    // and no zero characters reach the file.
    const auto c = [&](std::size_t i) { return clock[i] != 0 ? static_cast<char>(clock[i]) : ' '; };
    // The twelve characters are four for the year, then two each for month, day, hour and minute.
    r.Add(Format("%s : (%c%c%c%c/%c%c/%c%c %c%c:%c%c)\r\n\r\n", r.Ui(kLabelClock).c_str(), c(0), c(1), c(2), c(3), c(4),
                 c(5), c(6), c(7), c(8), c(9), c(10), c(11)));
    r.Rule();
    r.Add(r.Ui(kHeadingPrinter) + "\r\n");
    r.Rule();
    const auto identity = BlockData(in.blocks, data_request::kIdentity, kIdentityChars);
    r.Line(kLabelIdentity, TextBeforeNul(identity));
    const auto version = BlockData(in.blocks, data_request::kVersion, kVersionChars);
    // The version may contain zero bytes between its characters, and those are skipped.
    r.Line(kLabelFirmware, r.Ui(kTextFirmwarePrefix) + Characters(version, 0, kVersionChars));
    const auto mac = BlockData(in.blocks, data_request::kHardwareAddress, kHardwareBytes);
    r.Add(Format("%s : %02x-%02x-%02x-%02x-%02x-%02x\r\n", r.Ui(kLabelHardwareAddress).c_str(), mac[0], mac[1], mac[2],
                 mac[3], mac[4], mac[5]));
    const auto net = BlockData(in.blocks, data_request::kNetAddresses, kDhcpFlagByte + 1);
    for (std::size_t i = 0; i < std::size(kLabelAddresses); ++i) {
        // Address i takes four bytes from 4 * i, so the second one is bytes 4 to 7.
        r.Add(Format("%s : %d.%d.%d.%d\r\n", r.Ui(kLabelAddresses[i]).c_str(), net[4 * i], net[4 * i + 1],
                     net[4 * i + 2], net[4 * i + 3]));
    }
    r.PrinterFlag(kLabelDhcp, net[kDhcpFlagByte] != 0);
    const auto special = BlockData(in.blocks, data_request::kSpecial, 2);
    r.PrinterFlag(kLabelSpecialBit5, (special[0] & kSpecialBit5) != 0);
    r.PrinterFlag(kLabelSpecialBit7, (special[0] & kSpecialBit7) != 0);
    // Bit 3 of the first byte adds 1 and bit 0 of the second adds 2. With only the second set the
    // index is 2, which selects text 5365.
    const std::size_t pair = ((special[0] & kSpecialBit3) != 0 ? 1u : 0u) + ((special[1] & 1u) != 0 ? 2u : 0u);
    r.Line(kLabelSpecialPair, r.Ui(kTextSpecialPair[pair]));
    const auto sleep = BlockData(in.blocks, data_request::kSleepTimes, 4);
    // The first byte is the standby time; the second is not used.
    r.Add(Format("%s : %d%s\r\n", r.Ui(kLabelStandby).c_str(), sleep[0], r.Ui(kTextMinutes).c_str()));
    // High byte first: 00 3C is 60 minutes.
    const int powerOff = sleep[2] << 8 | sleep[3];
    // Zero means the printer does not switch itself off, so the word for off stands in place of a
    // time.
    if (powerOff == 0) {
        r.Line(kLabelPowerOff, r.Ui(kTextPrinterOff));
    } else {
        r.Add(Format("%s : %d%s\r\n", r.Ui(kLabelPowerOff).c_str(), powerOff, r.Ui(kTextMinutes).c_str()));
    }
    if (cutShown) {
        const auto cut = BlockData(in.blocks, data_request::kCutPositions, 2);
        for (std::size_t i = 0; i < 2; ++i) {
            const std::uint32_t label = i == 0 ? kLabelCutStop : kLabelCutPosition;
            const std::int32_t tenths = CutOffset(cut[i]);
            if (inches) {
                r.Add(Format("%s : %s%s\r\n", r.Ui(label).c_str(), Narrow(OffsetText(tenths, true)).c_str(),
                             r.Ui(kTextInches).c_str()));
            } else {
                // The offset is in tenths of a millimetre: 15 prints as 1.5.
                r.Add(Format("%s : %3.1f%s\r\n", r.Ui(label).c_str(), tenths / 10.0, r.Ui(kTextMillimetres).c_str()));
            }
        }
    }
    for (std::size_t i = 0; i < std::size(kLabelRegistration); ++i) {
        r.Number(kLabelRegistration[i], in.registration[kRegistrationShown[i]]);
    }
}

// Writes the cut settings as a chain in which each line depends on the ones before it. A setting
// whose parent is off is shown as not applicable instead of with its stored value, which has no
// effect then.
void AddCutLines(ReportText& r, const DevMode& dm) {
    const bool f = dm.cutControl != 0;
    const std::uint32_t flags = dm.cutFlags;
    r.Flag(5414, f);
    for (const auto& [label, bit] : {std::pair{5415u, kCutBefore}, std::pair{5416u, kCutAfter}}) {
        if (f) {
            r.Flag(label, (flags & bit) != 0);
        } else {
            r.NotApplicable(label);
        }
    }
    // `g` includes `f`, and `h` below includes `g`, so testing the last one covers the whole
    // chain.
    const bool g = f && (flags & kCutDuring) != 0;
    if (f) {
        r.Flag(5417, g);
    } else {
        r.NotApplicable(5417);
    }
    const bool h = g && (flags & kCutPageEnd) != 0;
    if (g) {
        r.Line(5418, r.Ui(h ? kTextPageEnd : kTextEveryLabels));
    } else {
        r.NotApplicable(5418);
    }
    const bool within = (flags & kCutWithinPage) != 0;
    if (h) {
        r.Flag(5419, within);
    } else {
        r.NotApplicable(5419);
    }
    // With the cut control on, flags 0x0010 print the interval, 0x1110 print the cut value, and
    // 0x0110, a page-end cut without the within-page bit, make this line not applicable.
    if (h && within) {
        r.Number(5420, dm.cutValue);
    } else if (g && !h) {
        r.Number(5420, dm.cutInterval);
    } else {
        r.NotApplicable(5420);
    }
}

// With the form switched off, the four dependent lines are still written as not applicable, so the
// report keeps the same number of lines.
void AddFormLines(ReportText& r, const DevMode& dm) {
    const bool form = (dm.formMode & kFormOn) != 0;
    r.Flag(5421, form);
    if (!form) {
        for (std::uint32_t label : {5422u, 5423u, 5424u, 5425u}) r.NotApplicable(label);
        return;
    }
    // Registering wins when both bits are set; with neither, the value stays empty.
    r.Line(5422, (dm.formMode & kFormRegister) != 0    ? r.Ui(kTextRegister)
                 : (dm.formMode & kFormPrintOver) != 0 ? r.Ui(kTextPrintWithForm)
                                                       : std::string());
    r.Flag(5423, dm.formPreview == 1);
    // The stored form name is left out when the page is printed over a form.
    if ((dm.formMode & kFormPrintOver) == 0) {
        r.Line(5424, Narrow(FieldText(dm.formName)));
    } else {
        r.NotApplicable(5424);
    }
    // The sense is turned round: the knock-out option reads as off and any other value as on.
    r.Line(5425, r.Ui(dm.formOption == kFormOptionKnockOut ? kTextOff : kTextOn));
}

void AddSettingsPart(ReportText& r, const ReportInputs& in, const DevMode& dm) {
    const ColourBlock& c = dm.colourBlock;
    r.Add("\r\n");
    r.Rule();
    r.Add(r.Ui(kHeadingSettings) + "\r\n");
    r.Rule();
    r.Line(5388, Narrow(FieldText(dm.currentPaper.paperName)));
    // Stays empty when no entry of the media list has the chosen number; with duplicates the first
    // one counts.
    std::string media;
    for (const auto& m : in.media) {
        if (m.mediaNumber == dm.mediaNumber) {
            media = Narrow(FieldText(m.mediaName));
            break;
        }
    }
    r.Line(5389, media);
    r.Number(5390, dm.dmCopies);
    r.Line(5391, r.Ui(dm.dmOrientation == 1 ? kTextPortrait : kTextLandscape));
    r.Flag(5392, dm.rotate180 != 0);
    // Either of the two orientation bits is enough.
    r.Flag(5393, (dm.orientationFlags & (kOrientationPortrait | kOrientationLandscape)) != 0);
    r.Line(5394, Narrow(ColourModeName(in.model, c)));
    r.Line(5401, r.Ui(dm.dmPrintQuality == kFineQuality ? kTextFine : kTextStandard));
    r.Flag(5402, c.monochrome != 0);
    if (c.monochrome != 0) {
        // Tone numbers count from 1; 0 or anything above 7 is shown as black.
        r.Line(5403, r.Ui(c.toneSelect >= 1 && c.toneSelect <= kToneCount
                              ? kTextFirstTone + static_cast<std::uint32_t>(c.toneSelect - 1)
                              : kTextBlackTone));
    } else {
        r.NotApplicable(5403);
    }
    // Any one of these settings rules the substitution out, so its stored bit is not shown.
    if (c.vivid == 1 || c.sharpness != 0 || c.monochrome == 1 || c.matchingOff == 1) {
        r.NotApplicable(5404);
    } else {
        r.Flag(5404, (c.substitutionOn & 1) != 0);
    }
    r.Line(5405, Format("%s : %d %s : %d %s : %d %s : %d ", r.Ui(kTextBalance[0]).c_str(), c.cyanBalance,
                        r.Ui(kTextBalance[1]).c_str(), c.magentaBalance, r.Ui(kTextBalance[2]).c_str(), c.yellowBalance,
                        r.Ui(kTextBalance[3]).c_str(), c.blackBalance));
    r.Line(5406, c.halftoneMethod == kHalftoneOrdered     ? r.Ui(kTextOrderedDither)
                 : c.halftoneMethod == kHalftoneDiffusion ? r.Ui(kTextErrorDiffusion)
                                                          : std::string());
    // The selection counts from 1 and the list from 0. A selection of 0 becomes -1, for which
    // Entry gives an empty name.
    r.Line(5407, Narrow(Entry(ReadColourList(in.model, DifmGetGammaInf), std::int64_t{c.gammaSelect} - 1)));
    r.Number(5408, c.sharpness);
    r.Number(5409, c.density);
    r.Number(5410, c.contrast);
    r.Flag(5411, c.vivid != 0);
    AddCutLines(r, dm);
    AddFormLines(r, dm);
    if (dm.pagesPerSide == 1) {
        // An order beyond the three known texts leaves the value empty.
        r.Line(5428, dm.pageOrder < std::size(kTextPageOrders) ? r.Ui(kTextPageOrders[dm.pageOrder]) : std::string());
    } else {
        r.NotApplicable(5428);
    }
    // A value with its top bit set is negative as a signed number and stands for automatic speed.
    if (static_cast<std::int32_t>(dm.paperOptionA) < 0) {
        r.Line(5429, r.Ui(kTextSpeedAutomatic));
    } else {
        // A speed without a text of its own gets the general one, and the suffix follows in both
        // cases.
        r.Line(5429, r.Ui(SpeedText(dm.paperOptionA).value_or(kTextSpeedOther)) + r.Ui(kTextSpeedSuffix));
    }
}

} // namespace

// Puts the report together from its inputs alone, without touching the printer or the file.
// Without a devMode the settings part is left out and the printer part is still written.
std::string BuildPrinterReport(const ReportInputs& in) {
    ReportText r(in.model);
    r.Line(kLabelDriver, Narrow(in.driverName));
    r.Line(kLabelPrinter, Narrow(in.printerName));
    r.Line(kLabelVersion, kDriverVersion);
    // Units 0, also used when there is no devMode, show the cut positions in millimetres and 1 in
    // inches; higher values leave them out.
    const std::uint32_t units = in.devMode ? in.devMode->inchUnits : 0;
    AddPrinterPart(r, in, units == 1, units <= 1);
    if (in.devMode) AddSettingsPart(r, in, *in.devMode);
    return r.Take();
}

// Returns the query's result code, or nullopt when an existing file was left alone. The printer is
// read in between, so the file may appear after the first check and is looked for again on
// creation.
std::optional<std::int32_t> WritePrinterReport(PropertySheetContext& ctx, const std::filesystem::path& path,
                                               const std::atomic<bool>* abort, const std::function<bool()>& overwrite) {
    // A link counts as there even when it leads nowhere.
    std::error_code error;
    // At first `replace` holds whether the path is free; the branches below turn it into whether
    // an existing file may be overwritten.
    bool replace = !std::filesystem::exists(std::filesystem::symlink_status(path, error));
    if (!replace) {
        // Asked before the printer is read, so a refusal costs no query. With no callback given,
        // an existing file is replaced without a question.
        if (overwrite && !overwrite()) return std::nullopt;
        replace = true;
    } else {
        replace = false; // nothing was there: nothing may be replaced
    }
    const QueryOutcome outcome = ReadPrinterData({ctx.printer, ctx.driverDirectory, abort}, QueryKind::Report);
    // Returns before the file is opened, so a failed query leaves an existing report as it was.
    if (!outcome.usable) return outcome.result;
    ReportInputs in;
    in.model = ctx.model;
    port::PrinterInfo2 info;
    // If this fails the two names stay empty and the report is still written.
    if (port::GetPrinterInfo(ctx.printer, info)) {
        in.driverName = info.driverName;
        in.printerName = info.printerName;
    }
    in.blocks = outcome.blocks;
    // A failed read resets every value to zero, so nothing half filled gets into the report.
    if (!ReadSettingItem(ctx, gs::kItemRegistration, in.registration.data())) in.registration = {};
    // Points at the live settings of the sheet, so `ctx` must stay unchanged until the text is
    // built.
    in.devMode = &ctx.working;
    in.media = ctx.media;
    const std::string text = BuildPrinterReport(in);
    if (replace) {
        // Binary mode, because the lines already end in CR LF and text mode could add a second CR.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return outcome.result;
    }
    // Not to replace: created only if still nothing is there, in the same
    // step as the check (what appeared while the printer was read is left).
    std::FILE* out = port::CreateNewFile(path);
    if (!out) {
        // errno has to be read before any other call can change it. EEXIST means a file appeared
        // during the query, and the result is the same as for a refused overwrite.
        if (errno == EEXIST) return std::nullopt;
        return outcome.result;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return outcome.result;
}

} // namespace ktr
