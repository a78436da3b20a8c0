// ktr paper list and ktr media list: the papers and media a printer offers,
// by number and name, as --paper and --media of 'ktr print' take them.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/paper_media.h"
#include "tools/ktr/stored_value.h"
#include "tools/ktr/table_text.h"
#include "tools/ktr/user_media_tool.h"
#include "tools/ktr/user_paper_command.h"
#include "ui/core/paper_extent.h"

namespace ktr::tool {

namespace {

// Opens the printer named by the one positional word.
bool OpenNamed(const char* command, const std::string_view help, Arguments args, std::u16string& name, int& code) {
    const auto parsed = ParsePrinterCommandLine(command, help, args, {}, 1, 1, code);
    if (!parsed) return false;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", name, error)) {
        code = UsageError(command, error);
        return false;
    }
    return true;
}

constexpr std::string_view kPaperListHelp =
    "usage: ktr paper list [PRINTER]\n"
    "\n"
    "Lists the printer's papers: number, name, kind (media class), size (with\n"
    "liners and gap) in mm and inches, and the margins top, bottom, left and\n"
    "right in mm. 'ktr print --paper' takes the number or the name.\n";

int PaperList(Arguments args) {
    std::u16string name;
    int code = 0;
    // A false result means code already holds what the process should return, so no further
    // message is printed here.
    if (!OpenNamed("paper list", kPaperListHelp, args, name, code)) return code;
    OpenedPrinter printer(name, port::PrinterAccess::Use);
    if (!printer) return Failure("paper list", port::LastError());
    std::string error;
    const auto papers = PrinterPapers(printer.get(), error);
    if (!papers) return Failure("paper list", error);
    // The first row holds the headings, so each row pushed below must have six cells in this same
    // order.
    std::vector<std::vector<std::string>> rows = {{"NUMBER", "NAME", "KIND", "SIZE (MM)", "SIZE (IN)", "MARGINS (MM)"}};
    for (const auto& p : *papers) {
        const auto size = PhysicalExtent(p);
        // Keeps the text before its first space, which drops a unit written after the number. Text
        // without a space comes back whole, because find then gives npos and substr takes
        // everything.
        auto bare = [](const std::string& text) { return text.substr(0, text.find(' ')); };
        // Width and margins go through bare while the length does not, so whatever follows the
        // number is shown once, after the length. If the texts were "100.0 mm" and "62.0 mm", the
        // cell would read "100.0 x 62.0 mm". The margins carry no unit at all, which is why their
        // heading names it.
        rows.push_back({std::to_string(p.paperNumber), ToUtf8(FieldText(p.paperName)), std::to_string(p.paperKind),
                        bare(Millimetres(size.width)) + " x " + Millimetres(size.length),
                        bare(Inches(size.width)) + " x " + Inches(size.length),
                        bare(Millimetres(p.topMargin)) + " " + bare(Millimetres(p.bottomMargin)) + " " +
                            bare(Millimetres(p.leftMargin)) + " " + bare(Millimetres(p.rightMargin))});
    }
    PrintTable(rows, std::cout);
    return kExitOk;
}

constexpr std::string_view kMediaListHelp =
    "usage: ktr media list [PRINTER]\n"
    "\n"
    "Lists the printer's media types: number, name and kind (the media class).\n"
    "'ktr print --media' takes the number or the name.\n";

// Works in the same steps as PaperList: parse the name, open the printer for use, fetch the
// records, print a table. Each step that fails ends the command with its own exit code before
// anything is written to standard output.
int MediaList(Arguments args) {
    std::u16string name;
    int code = 0;
    if (!OpenNamed("media list", kMediaListHelp, args, name, code)) return code;
    OpenedPrinter printer(name, port::PrinterAccess::Use);
    if (!printer) return Failure("media list", port::LastError());
    std::string error;
    const auto media = PrinterMedia(printer.get(), error);
    if (!media) return Failure("media list", error);
    // Three headings, matched by the three cells of each row below. The kind is printed as a bare
    // number, the same value that a print job receives together with the media number.
    std::vector<std::vector<std::string>> rows = {{"NUMBER", "NAME", "KIND"}};
    for (const auto& m : *media) rows.push_back({std::to_string(m.number), ToUtf8(m.name), std::to_string(m.kind)});
    PrintTable(rows, std::cout);
    return kExitOk;
}

// Each entry ties a word to its summary, help text and handler. The list handlers are defined
// above, the others come from the user paper and user media headers.
constexpr Command kPaperSubcommands[] = {
    {"list", "list the printer's papers", kPaperListHelp, PaperList},
    {"add", "register a user-defined paper", kPaperAddHelp, PaperAdd},
    {"change", "change a user-defined paper", kPaperChangeHelp, PaperChange},
    {"remove", "remove a user-defined paper", kPaperRemoveHelp, PaperRemove},
};
constexpr Command kMediaSubcommands[] = {
    {"list", "list the printer's media types", kMediaListHelp, MediaList},
    {"add", "register a user media type", kMediaAddHelp, MediaAdd},
    {"change", "change a user media type's kind and ink duties", kMediaChangeHelp, MediaChange},
    {"remove", "remove a user media type", kMediaRemoveHelp, MediaRemove},
};

constexpr std::string_view kPaperHelp =
    "usage: ktr paper list|add|change|remove [PRINTER] ...\n"
    "\n"
    "The papers a printer offers, and its user-defined papers.\n";
constexpr std::string_view kMediaHelp =
    "usage: ktr media list|add|change|remove [PRINTER] ...\n"
    "\n"
    "The media types a printer offers, and its user media types.\n";

} // namespace

extern const Command kPaperCommand;
const Command kPaperCommand = {"paper", "list a printer's papers; add, change and remove user-defined papers",
                               kPaperHelp, RunGroup<kPaperCommand, kPaperSubcommands>};
extern const Command kMediaCommand;
const Command kMediaCommand = {"media", "list a printer's media types by number and name", kMediaHelp,
                               RunGroup<kMediaCommand, kMediaSubcommands>};

} // namespace ktr::tool
