// ktr paper add, change and remove: user-defined papers through the same
// checks and messages as the custom paper dialog.
#include "tools/ktr/user_paper_command.h"

#include <iostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/paper_media.h"
#include "tools/ktr/printer_devmode.h"
#include "tools/ktr/stored_value.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/model_handle.h"
#include "ui/core/page_services.h"
#include "ui/paper/paper_value_check.h"
#include "ui/paper/user_papers.h"

namespace ktr::tool {

namespace {

using namespace paper_check;

// The rules' questions answered as the command line asked: `yes` to every
// question; what they tell becomes the command's error.
class CommandLineAnswers : public PaperQuestions {
public:
    explicit CommandLineAnswers(bool yes) : yes_(yes) {}
    // A later message replaces an earlier one, so the command reports the last thing it was told.
    void Tell(std::u16string_view text, std::uint32_t) override { told_ = OneLine(text); }
    bool Ask(std::u16string_view) override { return yes_; }
    bool AskMessage(std::uint32_t, std::u16string_view) override { return yes_; }
    // The text is loaded by its id through a model handle that lives just for this call; `told_`
    // keeps its own copy.
    void TellMessage(std::uint32_t id) override {
        const ModelHandle model;
        told_ = OneLine(LoadText(model.get(), id));
    }
    // Empty when the rules said nothing, which the commands use to choose a wording of their own.
    const std::string& told() const { return told_; }

private:
    bool yes_;
    std::string told_;
};

constexpr OptionSpec kPaperOptions[] = {
    {"kind", true},  {"width", true}, {"length", true},   {"top", true},       {"bottom", true}, {"left", true},
    {"right", true}, {"gap", true},   {"left-gap", true}, {"right-gap", true}, {"inch", false},
};

// A length typed as "23.9" (or "0.94" with --inch) in hundredths.
bool ParseHundredths(std::string_view text, std::int32_t& out) {
    std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (whole.empty() || fraction.size() > 2 || whole.size() > 6) return false;
    std::int64_t w = 0, f = 0;
    if (!ParseInteger(whole, 0, 999999, w)) return false;
    if (!fraction.empty()) {
        std::string padded(fraction);
        // A single decimal counts tenths: without the added zero, 23.9 would be read as 23.09.
        if (padded.size() == 1) padded += '0';
        // Checked digit by digit because stoi would accept a sign, as in "1.+5".
        for (char c : padded) {
            if (c < '0' || c > '9') return false;
        }
        f = std::stoi(padded);
    }
    out = static_cast<std::int32_t>(w * 100 + f);
    return true;
}

// The fields a paper of `kind` offers (the field mask the dialog sets):
// width and length always, the gap or mark where the kind has one, the side
// gaps for label stock.
std::uint32_t FieldMaskOf(std::uint32_t kind) {
    // Kinds 0, 8 and 16 offer the gap and the side gaps, kind 1 or 17 only the gap, and kind 2
    // neither.
    std::uint32_t mask = kWidth | kLength;
    if (kind == 0 || kind == 1 || kind == 3 || kind == 8 || kind == 9 || (kind >= 16 && kind <= 19)) mask |= kGap;
    if (kind == 0 || kind == 8 || kind == 16) mask |= kSideGaps;
    return mask;
}

// Turns a stored length into the unit ParseHundredths yields, so stored and typed values can be
// mixed. 1050 tenths of a millimetre give 10500 (105.00 mm), or with --inch (105000 + 127) / 254 =
// 413 (4.13 inches); adding 127, half of 254, rounds to the nearest. The 64-bit product can't
// overflow.
std::int32_t Typed(std::uint32_t tenths, bool inch) {
    return static_cast<std::int32_t>(inch ? (std::int64_t{tenths} * 100 + 127) / 254 : std::int64_t{tenths} * 10);
}

// The width is cut at its first blank, so that what follows the number stands once, after the
// length.
std::string Size(const PaperRecord& p, bool inch) {
    return inch ? Inches(p.paperWidth).substr(0, Inches(p.paperWidth).find(' ')) + " x " + Inches(p.paperLength)
                : Millimetres(p.paperWidth).substr(0, Millimetres(p.paperWidth).find(' ')) + " x " +
                      Millimetres(p.paperLength);
}

// Filled in two steps: ParseNames sets the names, which are needed to open the printer, and
// ReadList then sets the state.
struct OpenedList {
    std::u16string printerName;
    std::u16string paperName;
    PaperListState state;
};

int ParseNames(const char* command, const ParsedArguments& parsed, OpenedList& list) {
    std::string error;
    // The second name is parsed only if the first was good, so `error` belongs to the first one
    // that failed.
    if (!ParseName(parsed.positional[0], "the printer name", list.printerName, error) ||
        !ParseName(parsed.positional[1], "the paper name", list.paperName, error)) {
        return UsageError(command, error);
    }
    return kExitOk;
}

int ReadList(const char* command, const OpenedPrinter& printer, OpenedList& list) {
    // LastError has to be read here, straight after the caller's open, before another port call
    // could replace it.
    if (!printer) return Failure(command, port::LastError());
    const PrinterSettings settings(printer.get());
    if (!ReadPaperListState(settings, SpecialSettingsAllowed(settings), list.state)) {
        return Failure(command,
                       "the printer's paper list (APUI_PAPERINFO, APUI_PAPERSUPCOUNT, APUI_PAPERUSERMAX) "
                       "cannot be read");
    }
    list.state.preferences = true;
    return kExitOk;
}

// The user-defined paper of that name; null when there is none.
const PaperRecord* FindUserPaper(const OpenedList& list) {
    for (std::size_t i = list.state.presetCount; i < list.state.papers.size(); ++i) {
        if (FieldText(list.state.papers[i].paperName) == list.paperName) return &list.state.papers[i];
    }
    return nullptr;
}

std::string NotUserPaper(const OpenedList& list) {
    return "'" + ToUtf8(list.paperName) + "' is not a user-defined paper of the printer (see 'ktr paper list PRINTER')";
}

// Add and change differ in the record they start from and in the answer given to the rules'
// questions. Both copy a base paper, lay the typed options over it and leave the checking and
// writing to CheckAndStorePaper.
int Store(const char* command, Arguments args, std::string_view help, bool change) {
    int code = 0;
    const auto parsed = ParsePrinterCommandLine(command, help, args, kPaperOptions, 2, 2, code);
    if (!parsed) return code;
    OpenedList list;
    if (const int named = ParseNames(command, *parsed, list); named != kExitOk) return named;
    OpenedPrinter printer(list.printerName, port::PrinterAccess::Administer);
    if (const int read = ReadList(command, printer, list); read != kExitOk) return read;
    if (change && !FindUserPaper(list)) return Failure(command, NotUserPaper(list));
    const bool inch = parsed->Has("inch");
    list.state.inch = inch;

    // Fields left out keep the values of the paper being changed, or of the
    // custom-size entry for a new one.
    const PaperRecord* base = change ? FindUserPaper(list) : CustomSizeEntry(list.state);
    // A change has already found its paper above, so only an add can end here.
    if (!base) return Failure(command, "the printer's paper list has no custom-size entry");
    PaperRecord paper = *base;
    // The base's number must not go into the check as the number of this paper; what is printed at
    // the end is the number the record holds after the call.
    paper.paperNumber = 0;
    SetFieldText(paper.paperName, list.paperName);
    if (const auto kind = parsed->Value("kind")) {
        std::int64_t k = 0;
        if (!ParseInteger(*kind, 0, 255, k)) return UsageError(command, "--kind takes a paper kind from 0 to 255");
        paper.paperKind = static_cast<std::uint32_t>(k);
    }
    // Derived anew even without --kind, so the mask fits the kind and not whatever the base record
    // had.
    paper.fieldMask = FieldMaskOf(paper.paperKind);
    // The base values are brought to the typed unit first. With --width 80 on a paper 105 mm wide,
    // width goes from 10500 to 8000 and the other eight fields stay as they were.
    PaperFields typed{Typed(paper.paperWidth, inch),   Typed(paper.paperLength, inch), Typed(paper.topMargin, inch),
                      Typed(paper.bottomMargin, inch), Typed(paper.leftMargin, inch),  Typed(paper.rightMargin, inch),
                      Typed(paper.labelGap, inch),     Typed(paper.leftLiner, inch),   Typed(paper.rightLiner, inch)};
    // Ties each option name to its field, so one loop parses them all. A new length option needs
    // an entry here and in kPaperOptions.
    const struct {
        const char* option;
        std::int32_t PaperFields::*field;
    } options[] = {
        {"width", &PaperFields::width},   {"length", &PaperFields::length},    {"top", &PaperFields::top},
        {"bottom", &PaperFields::bottom}, {"left", &PaperFields::left},        {"right", &PaperFields::right},
        {"gap", &PaperFields::gap},       {"left-gap", &PaperFields::leftGap}, {"right-gap", &PaperFields::rightGap}};
    for (const auto& o : options) {
        if (const auto value = parsed->Value(o.option)) {
            if (!ParseHundredths(*value, typed.*o.field)) {
                return UsageError(command, std::string("--") + o.option + " takes a length such as 12.5 (" +
                                               (inch ? "inches" : "mm") + ", at most two decimals)");
            }
        }
    }
    StoreFields(TenthsOfMillimetre(typed, inch), paper);

    // A change answers Yes to the rules' questions and an add No, so adding a name that is taken
    // doesn't overwrite that paper.
    CommandLineAnswers answers(change);
    const std::uint32_t result =
        CheckAndStorePaper(paper, typed, list.state, true, true, answers, PrinterSettings(printer.get()));
    // An add refused without a message is taken as a question answered No, which is reported as an
    // existing name.
    if (result == user_papers::kRefused && !change && answers.told().empty()) {
        return Failure(command,
                       "a paper named '" + ToUtf8(list.paperName) + "' exists already (see 'ktr paper change')");
    }
    if (result != user_papers::kAdded && result != user_papers::kChanged) {
        return Failure(command, answers.told().empty() ? "refused" : answers.told());
    }
    if (!parsed->quiet) {
        std::cout << (result == user_papers::kChanged ? "changed" : "added") << " paper " << paper.paperNumber << " '"
                  << ToUtf8(list.paperName) << "' (kind " << paper.paperKind << ", " << Size(paper, inch) << ")\n";
    }
    return kExitOk;
}

} // namespace

int PaperAdd(Arguments args) { return Store("paper add", args, kPaperAddHelp, false); }
int PaperChange(Arguments args) { return Store("paper change", args, kPaperChangeHelp, true); }

int PaperRemove(Arguments args) {
    const char* command = "paper remove";
    int code = 0;
    const auto parsed = ParsePrinterCommandLine(command, kPaperRemoveHelp, args, {}, 2, 2, code);
    if (!parsed) return code;
    OpenedList list;
    if (const int named = ParseNames(command, *parsed, list); named != kExitOk) return named;
    OpenedPrinter printer(list.printerName, port::PrinterAccess::Administer);
    if (const int read = ReadList(command, printer, list); read != kExitOk) return read;
    const PaperRecord* found = FindUserPaper(list);
    if (!found) return Failure(command, NotUserPaper(list));
    // A copy, because `found` points into the list state handed to DeletePaper, and the number is
    // still needed for the output.
    const PaperRecord paper = *found;
    std::string error;
    DevMode working{}, defaults{};
    // DeletePaper is given both the printer's settings and the defaults, so failing to get either
    // ends the command before anything is deleted.
    if (!ReadPrinterDevMode(printer.get(), working, error)) return Failure(command, error);
    if (!BuildDefaultDevMode(printer.get(), defaults)) return Failure(command, "the default paper cannot be had");
    // The command has no --yes option: calling it counts as consent to every question.
    CommandLineAnswers answers(true);
    const std::uint32_t result =
        DeletePaper(paper, list.state, working, defaults, answers, PrinterSettings(printer.get()));
    // kAdded is the success result of a deletion too; any other value is a refusal.
    if (result != user_papers::kAdded) return Failure(command, answers.told().empty() ? "refused" : answers.told());
    if (!parsed->quiet) {
        std::cout << "removed paper " << paper.paperNumber << " '" << ToUtf8(list.paperName) << "'\n";
    }
    return kExitOk;
}

} // namespace ktr::tool
