// ktr receipt-colours: the receipt colours registered on a printer, as the
// receipt-colour registration and selection dialogs keep them.
#include <fstream>
#include <iostream>
#include <memory>
#include <span>
#include <string>

#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/printer_devmode.h"
#include "tools/ktr/stored_value.h"
#include "tools/ktr/table_text.h"
#include "tools/ktr/utility_session.h"
#include "ui/colour/chart_printing.h"
#include "ui/colour/colour_page.h"
#include "ui/colour/receipt_chart.h"
#include "ui/colour/receipt_colours.h"
#include "ui/colour/receipt_export.h"
#include "ui/core/property_sheet_context.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kGroupHelp =
    "usage: ktr receipt-colours list|chart|register|remove|export|import|use [PRINTER] ...\n"
    "\n"
    "Receipt colours: document colours the printer replaces by a registered\n"
    "colour wherever a document uses them exactly.\n";

// `c` must point at three bytes in the order red, green, blue; both an Rgb's data and the colours
// of a table entry are passed.
std::string RgbText(const std::uint8_t* c) {
    return "R:" + std::to_string(c[0]) + " G:" + std::to_string(c[1]) + " B:" + std::to_string(c[2]);
}

// "R,G,B" with each part 0..255.
bool ParseRgb(std::string_view text, Rgb& out) {
    // The first two parts must be followed by a comma and the third must not: "1,2" fails at the
    // second part and "1,2,3,4" at the third. On false `out` may hold the parts already read.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto comma = text.find(',');
        const bool last = i == 2;
        if (last != (comma == std::string_view::npos)) return false;
        std::int64_t value = 0;
        if (!ParseInteger(last ? text : text.substr(0, comma), 0, 255, value)) return false;
        out[i] = static_cast<std::uint8_t>(value);
        // Moves past the number and its comma, so "255,128,0" becomes "128,0" and then "0".
        if (!last) text.remove_prefix(comma + 1);
    }
    return true;
}

// Done gives an empty string. For WriteFailed the text includes the port's last error, so call
// this right after the failed write, before another port call can replace that error.
std::string ResultText(ReceiptResult result) {
    switch (result) {
    case ReceiptResult::TableFull: return "the printer cannot keep more receipt colours";
    case ReceiptResult::WriteFailed: return "the receipt colours could not be written (" + port::LastError() + ")";
    case ReceiptResult::Done: break;
    }
    return {};
}

// A sub-command whose first word names the printer: its command line and
// the printer, opened for `access`.
struct PrinterCommand {
    // The printer is held by pointer because it can be opened only once its name has been parsed.
    // settings() uses the opened handle, so call it only after ParseForPrinter returned true and
    // while this object lives.
    ParsedArguments parsed;
    std::unique_ptr<OpenedPrinter> printer;
    PrinterSettings settings() const { return PrinterSettings(printer->get()); }
};

// True with `out` filled; else false with `code` the exit code of --help,
// a usage error or a printer that cannot be opened.
bool ParseForPrinter(std::string_view command, std::string_view help, Arguments args, std::size_t maxWords,
                     port::PrinterAccess access, PrinterCommand& out, int& code,
                     std::span<const OptionSpec> options = {}) {
    // The printer counts as the first word. A limit of 1 means the printer alone; with a higher
    // limit a second word is required, so callers may read positional[1] without testing the size.
    auto parsed = ParsePrinterCommandLine(command, help, args, options, maxWords == 1 ? 1 : 2, maxWords, code);
    if (!parsed) return false;
    std::u16string printerName;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", printerName, error)) {
        code = UsageError(command, error);
        return false;
    }
    out.parsed = std::move(*parsed);
    out.printer = std::make_unique<OpenedPrinter>(printerName, access);
    // An OpenedPrinter that could not be opened tests false, and the reason is in the port's last
    // error.
    if (!*out.printer) {
        code = Failure(command, port::LastError());
        return false;
    }
    return true;
}

// The index of listed entry `number` (1-based, as `list` shows them).
std::optional<std::size_t> ListedIndex(const ReceiptColourTable& table, std::int64_t number) {
    // Turns a place in the list into an index of the whole table. If Listed() gives 0, 2, 5, then
    // number 2 returns index 2 and number 4 returns nothing. The test for less than 1 comes first,
    // so the cast never sees a negative number.
    const auto listed = table.Listed();
    if (number < 1 || static_cast<std::size_t>(number) > listed.size()) return std::nullopt;
    return listed[static_cast<std::size_t>(number - 1)];
}

constexpr std::string_view kListHelp =
    "usage: ktr receipt-colours list [PRINTER]\n"
    "\n"
    "Lists the registered receipt colours: number, document colour, replacement\n"
    "colour, name, and whether the entry is in use.\n";

int List(Arguments args) {
    PrinterCommand c;
    int code = 0;
    if (!ParseForPrinter("receipt-colours list", kListHelp, args, 1, port::PrinterAccess::Use, c, code)) return code;
    const auto table = ReadReceiptColours(c.settings());
    std::vector<std::vector<std::string>> rows = {{"No.", "Document color", "Replacement color", "Name", "In use"}};
    std::size_t number = 0;
    // `i` is the index in the table while `number` counts the rows shown. The two differ as soon
    // as Listed() skips an entry, and ListedIndex turns one into the other.
    for (const std::size_t i : table.Listed()) {
        const auto& e = table.entries[i];
        // Compared with the whole mask, not with zero, so an entry counts as in use only when
        // every bit of the mask is set.
        const bool used = (e.flags & kReceiptColourActive) == kReceiptColourActive;
        rows.push_back({std::to_string(++number), RgbText(e.source), RgbText(e.replacement), ToUtf8(table.NameOf(i)),
                        used ? "yes" : "no"});
    }
    PrintTable(rows, std::cout);
    return kExitOk;
}

// The chart options of 'chart' and 'register': the patch count, the step
// and a fine chart around one of its patches.
struct ChartChoice {
    // A `fine` of -1 means that no fine chart was asked for. `around` starts at 0, so --fine
    // without --around centres on the first patch.
    std::int64_t chart = 25, step = 3, fine = -1, around = 0;
};

// The document colour (second word) and the chart options: kExitOk, else
// the usage error.
int ParseChartChoice(std::string_view command, const ParsedArguments& parsed, Rgb& document, ChartChoice& c) {
    if (!ParseRgb(parsed.positional[1], document)) return UsageError(command, "the colour is R,G,B, each 0..255");
    // ParseInteger limits the value to 7..25, and the two comparisons then leave just the ends of
    // that range.
    if (const auto v = parsed.Value("chart");
        v && (!ParseInteger(*v, 7, 25, c.chart) || (c.chart != 7 && c.chart != 25))) {
        return UsageError(command, "--chart is 7 or 25");
    }
    if (const auto v = parsed.Value("step"); v && (!ParseInteger(*v, 1, 5, c.step) || c.step == 2 || c.step == 4)) {
        return UsageError(command, "--step is 5, 3 or 1");
    }
    if (const auto v = parsed.Value("fine"); v && !ParseInteger(*v, 0, kFineChartKinds - 1, c.fine)) {
        return UsageError(command, "--fine is a chart kind 0..5");
    }
    // Checked last because it depends on the options before it: the limit comes from the patch
    // count, so --chart 7 allows 0 to 6, and a `fine` still at -1 shows that --fine is missing.
    if (const auto v = parsed.Value("around"); v && (c.fine < 0 || !ParseInteger(*v, 0, c.chart - 1, c.around))) {
        return UsageError(command, "--around P takes a patch of the chart and goes with --fine");
    }
    return kExitOk;
}

// The patches of the chart chosen around `document`.
std::vector<ChartPatch> ChosenPatches(const Rgb& document, const ChartChoice& c) {
    const auto step = static_cast<std::int32_t>(c.step);
    // The chosen chart is built even when a fine one is wanted, because its patches supply the
    // centre. With --chart 7 --fine 2 --around 4 the seven patches are made, and the colour of
    // patch 4 becomes the centre of fine chart 2.
    auto base = ChartPatches(document, step, c.chart == 7 ? ChartKind::Seven : ChartKind::TwentyFive);
    if (c.fine < 0) return base;
    // ParseChartChoice has kept `around` below the chart's patch count, which this index relies
    // on.
    return ChartPatches(base[static_cast<std::size_t>(c.around)].colour, step, ChartKind::Fine,
                        static_cast<std::int32_t>(c.fine));
}

constexpr std::string_view kChartHelp =
    "usage: ktr receipt-colours chart [PRINTER] R,G,B [--chart 7|25] [--step 5|3|1]\n"
    "                                 [--fine KIND --around P] [--yes]\n"
    "\n"
    "Prints a test chart of numbered colour patches around the document colour\n"
    "R,G,B on the printer, with its current settings, each patch with its number\n"
    "and values; 'register' then takes the patch that looks right. The question\n"
    "before printing is answered No unless --yes is given; a printer that does\n"
    "not print to a file is waited for until it is idle.\n"
    "\n"
    "  --chart 7|25    the chart's patch count (default 25)\n"
    "  --step 5|3|1    the step between patches (default 3)\n"
    "  --fine KIND     a fine chart of kind 0..5 around patch P of the chart\n"
    "  -q, --quiet     say nothing on success\n";

// Opens the printer through a UtilitySession instead of ParseForPrinter, because printing asks a
// question that the session answers according to --yes. The words and options are checked before
// that, so a usage error is reported without opening the printer.
int Chart(Arguments args) {
    static constexpr OptionSpec options[] = {
        {"chart", true}, {"step", true}, {"fine", true}, {"around", true}, {"yes", false}};
    const std::string_view command = "receipt-colours chart";
    int code = 0;
    const auto parsed = ParsePrinterCommandLine(command, kChartHelp, args, options, 2, 2, code);
    if (!parsed) return code;
    Rgb document{};
    ChartChoice choice;
    if (const int chosen = ParseChartChoice(command, *parsed, document, choice)) return chosen;
    std::u16string printerName;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", printerName, error)) return UsageError(command, error);
    UtilitySession session("receipt-colours chart", parsed->Has("yes"));
    if (!session.Open(printerName, error)) return Failure(command, error);
    PropertySheetContext& ctx = session.context();
    // Puts the printer's device mode into the context's working settings, which is how the chart
    // comes to be printed with the current settings.
    if (!ReadPrinterDevMode(ctx.printer, ctx.working, error)) return Failure(command, error);
    const auto patches = ChosenPatches(document, choice);
    // Each outcome other than Printed returns from the switch, so the lines below it run only for
    // a printed chart.
    switch (PrintReceiptChart(nullptr, ctx, patches, choice.fine >= 0)) {
    case ChartOutcome::Printed: break;
    case ChartOutcome::Declined:
        // The hint is left out when --yes was already given.
        return Failure(
            command, std::string("the chart was not printed") + (parsed->Has("yes") ? "" : " (give --yes to confirm)"));
    case ChartOutcome::NotReady: return Failure(command, "the printer is not ready");
    case ChartOutcome::TooSmall: return Failure(command, "the paper is too small for the chart");
    case ChartOutcome::NoPrinter: return Failure(command, port::LastError());
    case ChartOutcome::Failed: return Failure(command, "the chart could not be printed");
    }
    if (!parsed->quiet) {
        std::cout << "printed a chart of " << patches.size() << " patches around " << RgbText(document.data()) << "\n";
        for (const auto& p : patches) std::cout << "  " << p.number << "  " << ToUtf8(PatchValueText(p.colour)) << "\n";
    }
    return kExitOk;
}

constexpr std::string_view kRegisterHelp =
    "usage: ktr receipt-colours register [PRINTER] R,G,B --patch K [--chart 7|25] [--step 5|3|1]\n"
    "                                    [--fine KIND --around P] [--name NAME]\n"
    "\n"
    "Registers the colour of patch K of a test chart around the document colour\n"
    "R,G,B as its replacement, under NAME (at most 31 characters), with the\n"
    "printer's current settings.\n"
    "\n"
    "  --chart 7|25    the chart's patch count (default 25)\n"
    "  --step 5|3|1    the step between patches (default 3)\n"
    "  --fine KIND     a fine chart of kind 0..5 around patch P of the chart\n"
    "  -q, --quiet     say nothing on success\n";

// Knows nothing of a chart printed earlier: it computes the patches again from the same colour and
// options. The options must therefore match those given to `chart`, or the same patch number
// stands for another colour. The printer is opened before the colour and options are checked, so a
// printer that cannot be opened is reported first.
int Register(Arguments args) {
    static constexpr OptionSpec options[] = {{"patch", true}, {"chart", true},  {"step", true},
                                             {"fine", true},  {"around", true}, {"name", true}};
    const std::string_view command = "receipt-colours register";
    PrinterCommand c;
    int code = 0;
    if (!ParseForPrinter(command, kRegisterHelp, args, 2, port::PrinterAccess::Administer, c, code, options))
        return code;
    Rgb document{};
    ChartChoice choice;
    if (const int chosen = ParseChartChoice(command, c.parsed, document, choice)) return chosen;
    const auto patchText = c.parsed.Value("patch");
    if (!patchText) return UsageError(command, "missing --patch K");
    const auto patches = ChosenPatches(document, choice);
    std::int64_t patch = 0;
    // The limit is the size of the chart actually chosen, so the patches are built before the
    // number is read. A list of 25 patches allows 0 to 24.
    if (!ParseInteger(*patchText, 0, static_cast<std::int64_t>(patches.size()) - 1, patch))
        return UsageError(command, "--patch is a patch number 0.." + std::to_string(patches.size() - 1));
    std::u16string name;
    std::string error;
    if (const auto v = c.parsed.Value("name")) {
        // An empty NAME is let through even where ParseName refuses it.
        if (!ParseName(*v, "the name", name, error) && !v->empty()) return UsageError(command, error);
        // The length is counted in UTF-16 units, so a character outside the basic plane counts as
        // two.
        if (name.size() > kReceiptNameMaxTyped) return UsageError(command, "the name has at most 31 characters");
    }
    DevMode dm{};
    // The device mode is handed to the registration along with the colours, so failing to read it
    // ends the command before anything is registered.
    if (!ReadPrinterDevMode(c.printer->get(), dm, error)) return Failure(command, error);
    const Rgb replacement = patches[static_cast<std::size_t>(patch)].colour;
    const auto result = RegisterReceiptColour(c.settings(), document, replacement, name, dm);
    if (result != ReceiptResult::Done) return Failure(command, ResultText(result));
    if (!c.parsed.quiet) {
        std::cout << "registered " << RgbText(document.data()) << " -> " << RgbText(replacement.data()) << "\n";
    }
    return kExitOk;
}

constexpr std::string_view kRemoveHelp =
    "usage: ktr receipt-colours remove [PRINTER] NUMBER\n"
    "\n"
    "Deletes the receipt colour of NUMBER (as 'list' shows it).\n";

// NUMBER is a place in the current list, not a lasting name for the entry. Once an entry has gone
// from the list those after it move up, so list again before removing another.
int Remove(Arguments args) {
    const std::string_view command = "receipt-colours remove";
    PrinterCommand c;
    int code = 0;
    if (!ParseForPrinter(command, kRemoveHelp, args, 2, port::PrinterAccess::Administer, c, code)) return code;
    std::int64_t number = 0;
    // The upper limit only bounds the parsing; whether the number exists is decided by
    // ListedIndex.
    if (!ParseInteger(c.parsed.positional[1], 1, 100000, number)) return UsageError(command, "NUMBER is 1 or more");
    const PrinterSettings settings = c.settings();
    // The index belongs to the table read on this line, so it goes straight to the removal through
    // the same settings.
    const auto index = ListedIndex(ReadReceiptColours(settings), number);
    if (!index) return Failure(command, "there is no receipt colour " + std::to_string(number));
    const auto result = RemoveReceiptColour(settings, *index);
    if (result != ReceiptResult::Done) return Failure(command, ResultText(result));
    if (!c.parsed.quiet) std::cout << "deleted receipt colour " << number << "\n";
    return kExitOk;
}

constexpr std::string_view kExportHelp =
    "usage: ktr receipt-colours export [PRINTER] FILE.bin\n"
    "\n"
    "Writes the registered receipt colours, their names and settings to FILE\n"
    "(created or replaced).\n";

// The table is read and encoded before the file is opened, because opening it discards what it
// held.
int Export(Arguments args) {
    const std::string_view command = "receipt-colours export";
    PrinterCommand c;
    int code = 0;
    if (!ParseForPrinter(command, kExportHelp, args, 2, port::PrinterAccess::Use, c, code)) return code;
    const auto table = ReadReceiptColours(c.settings());
    const auto bytes = EncodeReceiptExport(table);
    const std::string path(c.parsed.positional[1]);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // One test covers opening, writing and the final flush: a failure in one of them leaves the
    // stream in a failed state, and close() comes first so that the flush is included.
    if (!out) return Failure(command, "cannot write '" + path + "'");
    if (!c.parsed.quiet) std::cout << "exported " << table.size() << " receipt colours to " << path << "\n";
    return kExitOk;
}

constexpr std::string_view kImportHelp =
    "usage: ktr receipt-colours import [PRINTER] FILE.bin\n"
    "\n"
    "Adds the receipt colours of an export file to the printer's, each with a\n"
    "new number.\n";

// The file is read and parsed completely before the printer's table is touched, so one that does
// not parse changes nothing.
int Import(Arguments args) {
    const std::string_view command = "receipt-colours import";
    PrinterCommand c;
    int code = 0;
    if (!ParseForPrinter(command, kImportHelp, args, 2, port::PrinterAccess::Administer, c, code)) return code;
    std::string error;
    const std::string path(c.parsed.positional[1]);
    // The limit is the size of the largest possible export: the header and a full table of
    // records.
    const auto bytes = ReadWholeFile(path, kReceiptExportHeaderBytes + kMaxReceiptEntries * kReceiptRecordBytes, error);
    if (!bytes) return Failure(command, error);
    const auto imported = ParseReceiptExport(*bytes, error);
    if (!imported) return Failure(command, path + ": " + error);
    const auto result = AppendReceiptColours(c.settings(), *imported);
    if (result != ReceiptResult::Done) return Failure(command, ResultText(result));
    if (!c.parsed.quiet) std::cout << "imported " << imported->size() << " receipt colours from " << path << "\n";
    return kExitOk;
}

constexpr std::string_view kUseHelp =
    "usage: ktr receipt-colours use [PRINTER] on [NUMBER...]\n"
    "       ktr receipt-colours use [PRINTER] off\n"
    "\n"
    "Switches receipt colours on, using the entries NUMBER (as 'list' shows\n"
    "them) and no others, or off for every entry; documents printed on the\n"
    "printer with its stored settings follow.\n";

// Works in two stages, first the flags of the entries and then the option bit in the printer's
// device mode. Every word is checked before the first write. If the second stage fails, the
// entries written in the first stay changed.
int Use(Arguments args) {
    const std::string_view command = "receipt-colours use";
    PrinterCommand c;
    int code = 0;
    if (!ParseForPrinter(command, kUseHelp, args, 1000, port::PrinterAccess::Administer, c, code)) return code;
    const auto& words = c.parsed.positional;
    const std::string_view state = words[1];
    if (state != "on" && state != "off") return UsageError(command, "say 'on' or 'off'");
    const bool on = state == "on";
    if (!on && words.size() > 2) return UsageError(command, "'off' takes no numbers");
    const PrinterSettings settings = c.settings();
    ReceiptColourTable table = ReadReceiptColours(settings);
    // One flag for each table entry, indexed as the table is and not by the number typed. It stays
    // all false for 'off' and for 'on' without numbers.
    std::vector<bool> chosen(table.size(), false);
    for (std::size_t i = 2; i < words.size(); ++i) {
        std::int64_t number = 0;
        // A word that is no number and a number not in the list end the same way, as an empty
        // index. If Listed() gives 0 and 3, the word "2" sets chosen[3].
        const auto index = ParseInteger(words[i], 1, 100000, number) ? ListedIndex(table, number) : std::nullopt;
        if (!index) return UsageError(command, "there is no receipt colour " + std::string(words[i]));
        chosen[*index] = true;
    }
    ChooseReceiptColours(table, on, chosen);
    // With no entries there is nothing to write, yet the option bit below is still switched.
    if (!table.entries.empty() && !WriteReceiptEntries(settings, table))
        return Failure(command, ResultText(ReceiptResult::WriteFailed));
    // Documents substitute only while the option bit of the printer's own
    // settings is set, as the selection dialog leaves it.
    DevMode dm{};
    std::string error;
    if (!ReadPrinterDevMode(c.printer->get(), dm, error)) return Failure(command, error);
    // The device mode is read, changed in this one bit and stored again, so the other settings in
    // it are kept.
    if (on) {
        dm.colourBlock.substitutionOn |= colour_page::kSubstitutionOn;
    } else {
        dm.colourBlock.substitutionOn &= ~colour_page::kSubstitutionOn;
    }
    if (!StorePrinterDevMode(c.printer->get(), dm, error)) return Failure(command, error);
    if (!c.parsed.quiet) std::cout << "receipt colours " << (on ? "on" : "off") << "\n";
    return kExitOk;
}

// RunGroup works from this table, so a new sub-command needs a row here. Its name also has to be
// added to the usage line of kGroupHelp, which is written by hand.
constexpr Command kSubcommands[] = {
    {"list", "list the registered receipt colours", kListHelp, List},
    {"chart", "print a test chart around a colour", kChartHelp, Chart},
    {"register", "register a chart patch as a receipt colour", kRegisterHelp, Register},
    {"remove", "delete a receipt colour", kRemoveHelp, Remove},
    {"export", "write the receipt colours to a .bin file", kExportHelp, Export},
    {"import", "add the receipt colours of a .bin file", kImportHelp, Import},
    {"use", "switch receipt colours on or off", kUseHelp, Use},
};

} // namespace

// A const at namespace scope is visible only in its own source file unless it was first declared
// extern. The declaration also makes the name known before the definition, which passes the
// command itself to RunGroup as a template argument.
extern const Command kReceiptColoursCommand;
const Command kReceiptColoursCommand = {"receipt-colours", "register and choose receipt colours", kGroupHelp,
                                        RunGroup<kReceiptColoursCommand, kSubcommands>};

} // namespace ktr::tool
