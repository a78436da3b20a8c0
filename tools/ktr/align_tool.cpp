// ktr align: head alignment as dialog 5110 does it: the pattern printed,
// the eight readings checked against their ranges, folded into the
// printer's registration record, stored and sent.
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/utility_session.h"
#include "ui/core/property_sheet_context.h"
#include "ui/utility/head_alignment.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kAlignHelp =
    "usage: ktr align [PRINTER] [--print] [--readings A1,A2,A3,A4,B1,B2,B3,B4] [--yes]\n"
    "\n"
    "Aligns the print head. --print prints the alignment pattern; --readings\n"
    "takes the eight readings off it (the best-matching element of each row:\n"
    "a1 to a4 for the first group, b1 to b4 for the second), checks each\n"
    "against its range, folds them into the printer's registration values,\n"
    "stores them (APUI_REGPOSITION) and sends them. Without --readings after\n"
    "--print, the readings are asked for on standard input. The questions are\n"
    "answered No unless --yes is given.\n";

// The flag is true only for readings, the one option whose text Align fetches with Value(); the
// other two are just tested with Has().
const OptionSpec kAlignOptions[] = {{"print", false}, {"readings", true}, {"yes", false}};
// Indexed like the readings themselves: 0 to 3 are the first group and 4 to 7 the second, so index
// 5 reads "b2" in a range message.
constexpr const char* kNames[] = {"a1", "a2", "a3", "a4", "b1", "b2", "b3", "b4"};

// Serves both the option's text and a line typed at the prompt, so commas and white space separate
// alike and "1,,2" reads as "1 2". On failure the readings before the bad word are already in
// `out`, so callers must not use it then.
bool ParseReadings(std::string text, Readings& out, std::string& error) {
    for (char& c : text) {
        if (c == ',') c = ' ';
    }
    std::istringstream in(text);
    for (std::size_t i = 0; i < 8; ++i) {
        std::string word;
        std::int64_t v = 0;
        // Running out of words and a malformed word end in the same error. The limits here are
        // only the outer ones, since the ranges that depend on the printer need an open session
        // and are left to CheckRanges.
        if (!(in >> word) || !ParseInteger(word, -127, 127, v)) {
            error = "expected eight readings from -127 to 127 (a1 to a4, b1 to b4)";
            return false;
        }
        (i < 4 ? out.a[i] : out.b[i - 4]) = static_cast<std::int32_t>(v);
    }
    // A trailing comma has become a space by now and leaves no word, so only a real ninth entry is
    // refused.
    std::string extra;
    if (in >> extra) {
        error = "more than eight readings";
        return false;
    }
    return true;
}

// Each reading within its range, as the dialog's up-downs hold them.
bool CheckRanges(PropertySheetContext& ctx, const Readings& x, std::string& error) {
    RegistrationRecord record{};
    // An unreadable record counts as all zeros, so the readings are still checked, against the
    // ranges such a record gives.
    if (AnalyzeRegistration(ctx, record) == kRegistrationUnreadable) record = {};
    const bool narrow = NarrowPattern(ctx.working.currentPaper);
    const bool extended = ExtendedRange(record);
    for (std::size_t i = 0; i < 8; ++i) {
        // The range is worked out afresh for each reading and is given the whole set `x`, so all
        // eight must be filled in before this check.
        const ReadingRange range = ReadingRangeOf(i, record, x, narrow, extended);
        const std::int32_t v = i < 4 ? x.a[i] : x.b[i - 4];
        if (v < range.low || v > range.high) {
            error = std::string(kNames[i]) + " must be from " + std::to_string(range.low) + " to " +
                    std::to_string(range.high);
            return false;
        }
    }
    return true;
}

int Align(Arguments args) {
    int code = 0;
    const auto parsed = ParsePrinterCommandLine("align", kAlignHelp, args, kAlignOptions, 1, 1, code);
    if (!parsed) return code;
    const bool print = parsed->Has("print");
    const auto given = parsed->Value("readings");
    if (!print && !given) return UsageError("align", "give --print, --readings or both");
    Readings readings;
    std::string error;
    // Syntax is checked before the session opens, so a mistyped list fails without touching the
    // printer.
    if (given && !ParseReadings(std::string(*given), readings, error)) return UsageError("align", error);

    UtilitySession session("align", parsed->Has("yes"));
    if (!session.Open(FromUtf8(parsed->positional[0]), error)) return Failure("align", error);
    PropertySheetContext& ctx = session.context();
    if (TooSmallForAlignment(ctx.working.currentPaper)) {
        return Failure("align", "the printer's paper is too small for head alignment");
    }
    // The ranges need the opened printer's context, yet the check still comes before printing, so
    // readings out of range cost no pattern sheet.
    if (given && !CheckRanges(ctx, readings, error)) return UsageError("align", error);
    StoreAlignmentPaperClass(ctx);
    if (print && PrintAlignmentPattern(nullptr, ctx) != Outcome::Done) {
        return Failure("align", "the alignment pattern was not printed");
    }
    const std::string patternDone = "printed the alignment pattern" + session.PortNote();
    if (!given) {
        // The readings are asked for on a terminal; a script gives them
        // with --readings.
        std::string line;
        // Input that is not a terminal is never read: `line` stays empty and the command ends
        // after the pattern instead of waiting in a script.
        if (::isatty(STDIN_FILENO) == 1) {
            std::cout << "readings (a1 a2 a3 a4 b1 b2 b3 b4): " << std::flush;
            if (!std::getline(std::cin, line)) line.clear();
        }
        // An empty line or end of input is no error, because the pattern was printed: without
        // readings, --print must have been given to get here.
        if (line.empty()) {
            if (!parsed->quiet) {
                std::cout << patternDone << "; set what it shows with 'ktr align --readings A1,...,B4'" << std::endl;
            }
            return kExitOk;
        }
        if (!ParseReadings(line, readings, error) || !CheckRanges(ctx, readings, error)) {
            return Failure("align", error);
        }
    }
    if (SetAlignment(nullptr, ctx, readings) != Outcome::Done) {
        return Failure("align", session.declined() && !parsed->Has("yes") ? "not set (give --yes to confirm)"
                                                                          : "the alignment values were not set");
    }
    if (!parsed->quiet) {
        if (print) std::cout << patternDone << "\n";
        std::cout << "set the alignment values" << session.PortNote() << std::endl;
    }
    return kExitOk;
}

} // namespace

// A const object at namespace scope has internal linkage by default; this declaration ahead of the
// definition lets other source files link to it.
extern const Command kAlignCommand;
const Command kAlignCommand{"align", "align the print head (pattern, readings, registration values)", kAlignHelp,
                            Align};

} // namespace ktr::tool
