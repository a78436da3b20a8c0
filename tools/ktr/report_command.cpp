// ktr report: the printer information report of the utility page's P
// button (dialog 393's "save" choice), read from the printer and written
// to a text file.
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/utility_session.h"
#include "ui/utility/printer_query.h"
#include "ui/utility/printer_report.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kReportHelp =
    "usage: ktr report [PRINTER] [-o FILE] [--yes]\n"
    "\n"
    "Reads the printer's information (clock, model, version, network\n"
    "addresses, special settings, sleep timer, cut positions, head\n"
    "registration values) and adds the printer's current print settings:\n"
    "the information report of the utility page, as CR LF lines. It is\n"
    "written to FILE (setting.txt in the current folder when -o is left\n"
    "out); an existing file is replaced only with --yes. The printer is\n"
    "asked through the status-monitor service when it runs, else through\n"
    "the port library. Exits 1 with the driver's message when the printer\n"
    "cannot be read.\n";

// The flag in each pair tells whether the option takes a value: output is read with Value(), yes
// with Has().
const OptionSpec kReportOptions[] = {{"output", true}, {"yes", false}};

int Report(Arguments args) {
    int code = 0;
    // One positional word is both the least and the most accepted, so positional[0] can be read
    // further down without a size check. An empty result ends the run with the exit code left in
    // code.
    const auto parsed = ParsePrinterCommandLine("report", kReportHelp, args, kReportOptions, 1, 1, code);
    if (!parsed) return code;
    const std::filesystem::path path(std::string(parsed->Value("output").value_or("setting.txt")));
    // The default name stands in when -o is absent. An empty -o argument is kept as given, so it
    // is turned away here, before the printer is asked.
    if (path.empty()) return UsageError("report", "-o needs a file name");
    const bool replace = parsed->Has("yes");
    UtilitySession session("report", replace);
    std::string error;
    if (!session.Open(FromUtf8(parsed->positional[0]), error)) return Failure("report", error);
    // The callback answers the question of replacing an existing file with the --yes choice. A
    // result without a value is handled as that refusal; otherwise it holds the query's code.
    const auto result = WritePrinterReport(session.context(), path, nullptr, [replace] { return replace; });
    if (!result) return Failure("report", path.string() + " exists (give --yes to replace it)");
    if (*result != kQuerySuccess) {
        ShowQueryResult(nullptr, *result);
        return Failure("report", "the printer's information could not be read (code " + std::to_string(*result) + ")");
    }
    std::error_code ignored;
    // The query code tells how reading the printer went, so the file's presence is tested
    // separately. With an error_code argument a failed test gives false instead of throwing.
    if (!std::filesystem::exists(path, ignored)) return Failure("report", "cannot write " + path.string());
    if (!parsed->quiet) std::cout << "wrote the information report to " << path.string() << "\n";
    return kExitOk;
}

} // namespace

// A const object at namespace scope has internal linkage by default. Declaring it extern first
// lets other source files link to it.
extern const Command kReportCommand;
const Command kReportCommand{"report", "write the printer's information report", kReportHelp, Report};

} // namespace ktr::tool
