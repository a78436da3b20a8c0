// ktr maintain: the maintenance operations of the utility page, with the
// page's questions answered by --yes and its waits shown as progress.
#include <iomanip>
#include <iostream>
#include <string>

#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/utility_session.h"
#include "ui/utility/maintenance.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kMaintainHelp =
    "usage: ktr maintain [PRINTER] OPERATION [--yes]\n"
    "       ktr maintain --list\n"
    "\n"
    "Runs one maintenance operation of the utility page on the printer: the\n"
    "same question, the same waits for the printer (shown as progress lines)\n"
    "and the same jobs, then one result line. On a terminal the question is\n"
    "asked (y/N); elsewhere it is answered No unless --yes is given (for\n"
    "scripts). An offer to retry after a printer error is always declined.\n"
    "Without PRINTER: the default printer. Exits 0 when\n"
    "the operation completed, 1 when it was declined or failed (the printer's\n"
    "or the driver's message says why). --list names the operations.\n";

const OptionSpec kMaintainOptions[] = {{"yes", false}, {"list", false}};

// Names are padded to 19 columns so that the summaries line up.
int List() {
    for (const auto& n : MaintenanceNames()) {
        std::cout << std::left << std::setw(19) << n.name << n.summary << "\n";
    }
    return kExitOk;
}

int Maintain(Arguments args) {
    int code = 0;
    static const auto options = WithPrinterOption(kMaintainOptions);
    auto parsed = ParseCommandLine("maintain", kMaintainHelp, args, options, 0, 2, code);
    if (!parsed) return code;
    if (parsed->Has("list")) {
        if (!parsed->positional.empty()) return UsageError("maintain", "--list takes no other arguments");
        return List();
    }
    if (parsed->positional.empty()) return UsageError("maintain", "expected [PRINTER] OPERATION");
    if (!TakePrinter("maintain", *parsed, parsed->positional.size() == 1, code)) return code;
    if (parsed->positional.size() != 2) return UsageError("maintain", "expected [PRINTER] OPERATION");
    const auto operation = FindMaintenance(parsed->positional[1]);
    if (!operation) {
        return UsageError("maintain",
                          "unknown operation '" + std::string(parsed->positional[1]) + "' (see 'ktr maintain --list')");
    }
    UtilitySession session("maintain", parsed->Has("yes"));
    std::string error;
    if (!session.Open(FromUtf8(parsed->positional[0]), error)) return Failure("maintain", error);
    const std::string name(parsed->positional[1]);
    switch (RunMaintenance(*operation, nullptr, session.context())) {
    case Outcome::Done:
        if (!parsed->quiet) std::cout << name << ": done" << session.PortNote() << std::endl;
        return kExitOk;
    case Outcome::Declined:
        return Failure("maintain", std::string(parsed->positional[1]) + " was not carried out" +
                                       (session.declined() && !parsed->Has("yes") ? " (give --yes to confirm)" : ""));
    case Outcome::Failed: break;
    }
    return Failure("maintain", std::string(parsed->positional[1]) + " did not complete");
}

} // namespace

// Declared extern first because a const would otherwise be visible in this file only.
extern const Command kMaintainCommand;
const Command kMaintainCommand{"maintain", "run a maintenance operation of the utility page", kMaintainHelp, Maintain};

} // namespace ktr::tool
