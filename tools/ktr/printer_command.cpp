// ktr printer: add, list, show and remove printers of the store.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/chosen_printer.h"
#include "tools/ktr/command.h"
#include "tools/ktr/printer_settings_tool.h"
#include "tools/ktr/printer_setup.h"
#include "tools/ktr/printer_simulator.h"
#include "tools/ktr/stored_value.h"
#include "tools/ktr/table_text.h"
#include "tools/ktr/value_text.h"

namespace ktr::tool {

namespace {

// Documents of a printer without --port go to files beside the store
// (output/NAME/job-ID.prn, one per job), so printing works unattended from
// the start.
constexpr const char16_t* kDefaultPort = kDefaultPrinterPort;
// `printer show` abbreviates BINARY values longer than this.
constexpr std::size_t kShownBinaryBytes = 16;

// Each help text is used twice, by its command's ParseCommandLine call and by the kSubcommands
// table, and has to be kept in step with the command's options array by hand.
constexpr std::string_view kAddHelp =
    "usage: ktr printer add NAME [--port PORT] [--share NAME] [--server NAME]\n"
    "\n"
    "Adds a printer of the package's driver to the store (creating the store and\n"
    "its folder when there is none) and runs the driver's install event on it.\n"
    "\n"
    "  --port PORT    where documents go: FILE:PATH or a path with '/' writes that\n"
    "                 file (replaced whole when a document ends); a relative path\n"
    "                 is made absolute now, and its folder must exist. Without\n"
    "                 --port, or with FILE:, each job is kept in its own file\n"
    "                 output/NAME/job-ID.prn beside the store ('ktr jobs' lists them).\n"
    "                 socket://HOST:PORT streams them to a printer's raw port\n"
    "                 (ktr printer simulate runs one).\n"
    "                 A comma-separated list may be given; documents use the first\n"
    "  --share NAME   the printer is shared under NAME\n"
    "  --server NAME  the printer is reached through the print server NAME\n"
    "  -q, --quiet    say nothing on success\n";

// Everything the user typed is checked before AddStorePrinter, so a usage error leaves the store
// untouched.
int Add(Arguments args) {
    static constexpr OptionSpec options[] = {{"port", true}, {"share", true}, {"server", true}};
    int code = 0;
    // The two numbers are the fewest and the most positional words allowed, here exactly one. When
    // nothing comes back, code already holds the exit status to return.
    const auto parsed = ParseCommandLine("printer add", kAddHelp, args, options, 1, 1, code);
    if (!parsed) return code;
    port::NewPrinter printer;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", printer.name, error)) {
        return UsageError("printer add", error);
    }
    printer.portName = parsed->Value("port") ? FromUtf8(*parsed->Value("port")) : kDefaultPort;
    if (parsed->Value("share")) printer.shareName = FromUtf8(*parsed->Value("share"));
    if (parsed->Value("server")) printer.serverName = FromUtf8(*parsed->Value("server"));
    // An option given with an empty value is refused here; left out, it has no value at all and
    // passes. Without this, --port "" would hand over an empty port name instead of the default
    // one.
    for (const char* option : {"port", "share", "server"}) {
        if (parsed->Value(option) && parsed->Value(option)->empty()) {
            return UsageError("printer add", std::string("option --") + option + " needs a non-empty value");
        }
    }
    bool madeDefault = false;
    if (!AddStorePrinter(printer, madeDefault, error)) return Failure("printer add", error);
    if (!parsed->quiet) {
        // The port is read back from the store because it can differ from what was typed, such as
        // a relative path made absolute. If reading fails, the typed port is shown and the command
        // still succeeds.
        port::PrinterInfo2 info;
        OpenedPrinter added(printer.name, port::PrinterAccess::Use);
        const bool known = added && port::GetPrinterInfo(added.get(), info);
        // The note about output files compares the port's text, so it also appears when the
        // default port was typed out with --port.
        std::cout << "added printer '" << ToUtf8(printer.name) << "' with port "
                  << ToUtf8(known ? info.portName : printer.portName)
                  << (printer.portName == kDefaultPort ? " (each job to output/NAME/job-ID.prn beside the store)" : "")
                  << "\n";
        if (madeDefault) std::cout << "'" << ToUtf8(printer.name) << "' is the default printer\n";
    }
    return kExitOk;
}

constexpr std::string_view kListHelp =
    "usage: ktr printer list [--names]\n"
    "\n"
    "Lists the printers of the store, as 'lpstat -p -d' does: each one's name,\n"
    "its port and its state (idle, or the job being spooled to it), the\n"
    "default printer marked with '*', then the default printer.\n"
    "\n"
    "  --names  only the names, one per line\n";

// What the store knows of a printer's state: the job being spooled to it.
std::string PrinterState(const std::u16string& name) {
    // Failing to open the printer or to list its jobs gives "unknown" instead of an error, so one
    // bad printer does not stop the whole listing.
    OpenedPrinter printer(name, port::PrinterAccess::Use);
    if (!printer) return "unknown";
    const auto jobs = port::EnumJobs(printer.get());
    if (!jobs) return "unknown";
    // The first job found in the Spooling state names the printer's state; jobs in other states
    // count as idle.
    for (const auto& job : *jobs) {
        if (job.state == port::JobState::Spooling) return "printing job " + std::to_string(job.id);
    }
    return "idle";
}

int List(Arguments args) {
    static constexpr OptionSpec options[] = {{"names", false}};
    int code = 0;
    const auto parsed = ParseCommandLine("printer list", kListHelp, args, options, 0, 0, code);
    if (!parsed) return code;
    const auto names = port::ListPrinters();
    if (!names) return Failure("printer list", port::LastError());
    // Handled before the test for an empty store, so --names prints nothing at all there and still
    // exits with success, and no default printer is looked up.
    if (parsed->Has("names")) {
        for (const auto& name : *names) std::cout << ToUtf8(name) << "\n";
        return kExitOk;
    }
    if (names->empty()) {
        std::cout << "no printers (add one with 'ktr printer add NAME')\n";
        return kExitOk;
    }
    // A null result is a failed lookup, while an empty name means that no default is set; the two
    // must be kept apart.
    const auto standard = port::GetDefaultPrinter();
    if (!standard) return Failure("printer list", port::LastError());
    // The first row holds the headings, and each later row needs the same four cells in the same
    // order. The unnamed first column carries the default printer's mark.
    std::vector<std::vector<std::string>> rows = {{"", "NAME", "PORT", "STATE"}};
    for (const auto& name : *names) {
        port::PrinterInfo2 info;
        OpenedPrinter printer(name, port::PrinterAccess::Use);
        // A printer whose information cannot be read keeps its row, with "unknown" as its port.
        const bool known = printer && port::GetPrinterInfo(printer.get(), info);
        rows.push_back({name == *standard ? "*" : "", ToUtf8(name), known ? ToUtf8(info.portName) : "unknown",
                        PrinterState(name)});
    }
    PrintTable(rows, std::cout);
    std::cout << (standard->empty() ? std::string("no default printer") : "default printer: " + ToUtf8(*standard))
              << "\n";
    return kExitOk;
}

constexpr std::string_view kModifyHelp =
    "usage: ktr printer modify NAME [--port PORT] [--name NEW-NAME] [-q]\n"
    "\n"
    "Gives a printer another port or another name (as 'lpadmin -p NAME -v'\n"
    "does); its settings, printer data, favourites and jobs stay with it, and\n"
    "it stays the default printer when it was.\n"
    "\n"
    "  --port PORT     the new port, as for 'ktr printer add'\n"
    "  --name NEW-NAME the new name\n";

// Changes the port, the name or both in one ModifyPrinter call, then reads the printer back for
// the message.
int Modify(Arguments args) {
    static constexpr OptionSpec options[] = {{"port", true}, {"name", true}};
    const char* command = "printer modify";
    int code = 0;
    const auto parsed = ParseCommandLine(command, kModifyHelp, args, options, 1, 1, code);
    if (!parsed) return code;
    const auto port = parsed->Value("port");
    const auto newName = parsed->Value("name");
    if (!port && !newName) return UsageError(command, "give --port PORT, --name NEW-NAME or both");
    // From here on an empty string stands for "leave as it is", both in the call to ModifyPrinter
    // and in the message, so an empty value typed by the user has to be refused first.
    for (const auto& [option, value] : {std::pair{"port", port}, std::pair{"name", newName}}) {
        if (value && value->empty()) return UsageError(command, std::string("option --") + option + " needs a value");
    }
    std::u16string name, renamed;
    std::string error;
    // Both names go through ParseName before the store is touched, so a bad new name cannot leave
    // the printer half changed.
    if (!ParseName(parsed->positional[0], "the printer name", name, error)) return UsageError(command, error);
    if (newName && !ParseName(*newName, "the new name", renamed, error)) return UsageError(command, error);
    // An option that was not given is passed as an empty string: with only --port, renamed stays
    // empty; with only --name, the port argument is empty.
    if (!port::ModifyPrinter(name, renamed, port ? FromUtf8(*port) : std::u16string()))
        return Failure(command, port::LastError());
    if (!parsed->quiet) {
        // After a rename the printer can only be opened under its new name, so the lookup has to
        // use that one.
        const std::u16string& now = renamed.empty() ? name : renamed;
        port::PrinterInfo2 info;
        OpenedPrinter printer(now, port::PrinterAccess::Use);
        const bool known = printer && port::GetPrinterInfo(printer.get(), info);
        std::cout << "printer '" << ToUtf8(name) << "'";
        // The two parts join into one sentence: both options give "printer 'A' is now 'B' with
        // port P", the port alone gives "printer 'A' now has port P".
        if (!renamed.empty()) std::cout << " is now '" << ToUtf8(renamed) << "'";
        if (port)
            std::cout << (renamed.empty() ? " now has" : " with") << " port "
                      << (known ? ToUtf8(info.portName) : std::string(*port));
        std::cout << "\n";
    }
    return kExitOk;
}

constexpr std::string_view kShowHelp =
    "usage: ktr printer show NAME\n"
    "\n"
    "Shows the printer's information, its driver's files and all its printer\n"
    "data: DWORD values in decimal and hex, BINARY values as hex bytes (long\n"
    "ones cut short, with their size), SZ values as text.\n";

std::string OrNone(const std::u16string& text, const char* none) { return text.empty() ? none : ToUtf8(text); }

// A driver file's path when it is there (a bare name is looked for in
// `folder`), else what is known of it.
std::string Existing(const std::u16string& file, const std::u16string& folder) {
    if (file.empty()) return "(none)";
    std::filesystem::path path(file);
    // Joined only when both sides allow it: an absolute path is kept, and with an empty folder a
    // relative path is looked up from the current directory.
    if (path.is_relative() && !folder.empty()) path = std::filesystem::path(folder) / path;
    // The error_code form does not throw; a path that cannot be examined is reported as not
    // installed, like one that is missing.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path.string();
    // Only the last part of the path is shown: a missing drivers/sample.bin gives "(not installed:
    // sample.bin)".
    return "(not installed: " + path.filename().string() + ")";
}

// The printer's information and the list of its value names are fetched before the first line is
// printed, so a failure there gives an error and no partial output. Missing driver information is
// not fatal and takes up a single line.
int Show(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("printer show", kShowHelp, args, {}, 1, 1, code);
    if (!parsed) return code;
    std::u16string name;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", name, error)) return UsageError("printer show", error);
    OpenedPrinter printer(name, port::PrinterAccess::Use);
    if (!printer) return Failure("printer show", port::LastError());
    port::PrinterInfo2 info;
    if (!port::GetPrinterInfo(printer.get(), info)) return Failure("printer show", port::LastError());
    port::DriverInfo driver;
    const bool haveDriver = port::GetDriverInfo(printer.get(), driver);
    const auto names = port::ListPrinterData(printer.get());
    if (!names) return Failure("printer show", port::LastError());

    // Room for "0x", eight hex digits and the closing null, 11 of the 16 characters.
    char attributes[16];
    std::snprintf(attributes, sizeof attributes, "0x%08X", static_cast<unsigned>(info.attributes));
    std::cout << "Name:          " << ToUtf8(info.printerName) << "\n"
              << "Server:        " << OrNone(info.serverName, "(local)") << "\n"
              << "Share:         " << OrNone(info.shareName, "(not shared)") << "\n"
              << "Ports:         " << ToUtf8(info.portName) << "\n"
              << "Driver:        " << ToUtf8(info.driverName) << "\n"
              << "Attributes:    " << attributes << ((info.attributes & port::kAttributeShared) ? " shared" : "")
              << ((info.attributes & port::kAttributeNetwork) ? " network" : "")
              << ((info.attributes & port::kAttributeDefault) ? " default" : "") << "\n"
              << "Device mode:   "
              << (info.devMode.empty() ? std::string("none") : std::to_string(info.devMode.size()) + " bytes") << "\n";
    if (haveDriver) {
        std::cout << "Driver folder: " << Existing(driver.driverDirectory, {}) << "\n"
                  << "Driver file:   " << Existing(driver.driverPath, driver.driverDirectory) << "\n"
                  << "Help file:     " << Existing(driver.helpFile, driver.driverDirectory) << "\n";
    } else {
        std::cout << "Driver folder: (unknown: " << port::LastError() << ")\n";
    }
    std::cout << "Printer data:  " << names->size() << (names->size() == 1 ? " value" : " values") << "\n";
    std::size_t width = 0;
    // Widths are counted in UTF-8 bytes, the same measure the padding below subtracts, so the
    // subtraction there cannot go below zero. Names of 5 and 9 bytes give a width of 9 and are
    // followed by 6 and 2 spaces.
    for (const auto& valueName : *names) width = std::max(width, ToUtf8(valueName).size());
    for (const auto& valueName : *names) {
        const auto value = ReadStoredValue(printer.get(), valueName);
        const auto text = ToUtf8(valueName);
        std::cout << "  " << text << std::string(width - text.size() + 2, ' ');
        // One unreadable value gets its own note and the loop goes on; the exit status stays a
        // success.
        if (value.result != port::kOk) {
            std::cout << "(cannot be read: " << port::LastError() << ")\n";
            continue;
        }
        const auto type = TypeName(value.type);
        // The type column is eight wide, so a six-letter type name is followed by two spaces. The
        // subtraction is unsigned: a type name longer than eight characters would wrap to a huge
        // count, so a longer one needs a wider column.
        std::cout << type << std::string(8 - type.size(), ' ')
                  << FormatValue(value.type, value.bytes, true, kShownBinaryBytes) << "\n";
    }
    return kExitOk;
}

constexpr std::string_view kRemoveHelp =
    "usage: ktr printer remove NAME [-q]\n"
    "\n"
    "Removes the printer with its printer data and its job records (the files\n"
    "its jobs wrote stay).\n";

// No question is asked before removing. The quiet option drops only the success message; errors
// are still reported.
int Remove(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("printer remove", kRemoveHelp, args, {}, 1, 1, code);
    if (!parsed) return code;
    std::u16string name;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", name, error)) return UsageError("printer remove", error);
    if (!RemoveStorePrinter(name, error)) return Failure("printer remove", error);
    if (!parsed->quiet) std::cout << "removed printer '" << ToUtf8(name) << "'\n";
    return kExitOk;
}

constexpr std::string_view kDefaultHelp =
    "usage: ktr printer default [NAME | --clear] [-q]\n"
    "\n"
    "Makes NAME the printer that every command working on one printer uses\n"
    "when none is named (like 'lpoptions -d'); without NAME, shows it. The\n"
    "environment variable KTR_PRINTER, when set, names the printer instead.\n"
    "The first printer added becomes the default while there is none.\n"
    "\n"
    "  --clear  no default printer any more\n";

// Three uses share this function: no argument shows the default, NAME sets it and --clear unsets
// it. Only the last two write to the store.
int Default(Arguments args) {
    static constexpr OptionSpec options[] = {{"clear", false}};
    int code = 0;
    const auto parsed = ParseCommandLine("printer default", kDefaultHelp, args, options, 0, 1, code);
    if (!parsed) return code;
    const bool clear = parsed->Has("clear");
    if (clear && !parsed->positional.empty()) return UsageError("printer default", "give either NAME or --clear");
    if (!clear && parsed->positional.empty()) {
        const auto current = port::GetDefaultPrinter();
        if (!current) return Failure("printer default", port::LastError());
        std::cout << (current->empty() ? std::string("no default printer") : ToUtf8(*current)) << "\n";
        // An empty variable counts as not set. The line is added below the stored default, which
        // it does not change, because the variable takes precedence for commands run from this
        // shell.
        if (const char* variable = std::getenv(kPrinterVariable); variable && *variable) {
            std::cout << kPrinterVariable << " names '" << variable << "' for this shell\n";
        }
        return kExitOk;
    }
    std::u16string name;
    std::string error;
    // With --clear there is no positional word to read, so the test on clear must come first; it
    // keeps positional[0] from being reached on an empty list.
    if (!clear && !ParseName(parsed->positional[0], "the printer name", name, error)) {
        return UsageError("printer default", error);
    }
    // With --clear the name is still empty here, and an empty name is how the store is told to
    // have no default; List and the display above read it back the same way.
    if (!port::SetDefaultPrinter(name)) return Failure("printer default", port::LastError());
    if (!parsed->quiet) {
        std::cout << (clear ? std::string("no default printer any more")
                            : "the default printer is now '" + ToUtf8(name) + "'")
                  << "\n";
    }
    return kExitOk;
}

// Each entry holds the word typed, its one-line summary, the full help and the function to run. A
// new sub-command needs an entry here to be reached; the last four functions and their help texts
// come from the included headers.
constexpr Command kSubcommands[] = {
    {"add", "add a printer and install the driver's settings on it", kAddHelp, Add},
    {"list", "list the printers with their ports and states", kListHelp, List},
    {"modify", "give a printer another port or name", kModifyHelp, Modify},
    {"show", "show a printer's information and printer data", kShowHelp, Show},
    {"remove", "remove a printer with its data and jobs", kRemoveHelp, Remove},
    {"default", "show or set the printer used when none is named", kDefaultHelp, Default},
    {"simulate", "run a simulated printer in the foreground", kSimulateHelp, Simulate},
    {"fault", "make a running simulated printer act out a fault", kFaultHelp, InjectFault},
    {"get", "read the printer's own settings from it", kPrinterGetHelp, GetPrinterSettings},
    {"set", "send the printer's own settings to it", kPrinterSetHelp, SetPrinterSettings},
};

constexpr std::string_view kPrinterHelp =
    "usage: ktr printer SUB-COMMAND [ARGUMENTS]\n"
    "\n"
    "Printers of the store. 'ktr printer SUB-COMMAND --help' tells more.\n";

} // namespace

// A const at namespace scope is private to its source file by default; declaring it extern first
// gives it external linkage, so other files can refer to it.
extern const Command kPrinterCommand;
// RunGroup takes the command and its table as template arguments, so the result is a plain
// function with no extra parameters and fits the same field that Add or List fill in the table
// above.
const Command kPrinterCommand = {"printer", "add, list, show, modify and remove printers", kPrinterHelp,
                                 RunGroup<kPrinterCommand, kSubcommands>};

} // namespace ktr::tool
