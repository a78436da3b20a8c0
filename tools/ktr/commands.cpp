// The table of command groups, and what all groups share: sub-command
// dispatch and the one-line error reports.
#include <iostream>
#include <string>

#include "tools/ktr/command.h"

// Adding a command group: a new file NAME_command.cpp that defines
// `const Command kNameCommand`, and one line in this list.
#define KTR_COMMAND_GROUPS(X) \
    X(kPrinterCommand)        \
    X(kDataCommand)           \
    X(kPaperCommand)          \
    X(kMediaCommand)          \
    X(kSettingsCommand)       \
    X(kFavouritesCommand)     \
    X(kCapsCommand)           \
    X(kDevModeCommand)        \
    X(kPrintCommand)          \
    X(kJobsCommand)           \
    X(kCancelCommand)         \
    X(kJobCommand)            \
    X(kMaintainCommand)       \
    X(kAlignCommand)          \
    X(kReportCommand)         \
    X(kFormCommand)           \
    X(kDumpCommand)           \
    X(kPreviewCommand)        \
    X(kColourPreviewCommand)  \
    X(kReceiptColoursCommand) \
    X(kStatusCommand)         \
    X(kMonitorCommand)        \
    X(kServiceCommand)        \
    X(kServerCommand)         \
    X(kHelpCommand)

namespace ktr::tool {

// The extern keeps each constant's linkage external: a plain const at namespace scope would be
// private to its own file, and the table below could not refer to it.
#define KTR_DECLARE_GROUP(group) extern const Command group;
KTR_COMMAND_GROUPS(KTR_DECLARE_GROUP)
#undef KTR_DECLARE_GROUP

namespace {
#define KTR_LIST_GROUP(group) &(group),
// Each list entry becomes one address, so the table follows the macro's order. Only addresses are
// taken here, so it doesn't matter whether the commands themselves have been initialised yet.
const Command* const kGroups[] = {KTR_COMMAND_GROUPS(KTR_LIST_GROUP)};
#undef KTR_LIST_GROUP
} // namespace

std::span<const Command* const> CommandGroups() { return kGroups; }

int UsageError(std::string_view command, std::string_view message) {
    std::cerr << "ktr " << command << ": " << message << " (see 'ktr " << command << " --help')\n";
    return kExitUsage;
}

int Failure(std::string_view command, std::string_view message) {
    std::cerr << "ktr " << command << ": " << message << "\n";
    return kExitFailure;
}

// The empty check comes first because everything after it reads args[0]. A sub-command's return
// value is passed on unchanged as the exit code.
int RunSubcommand(const Command& group, std::span<const Command> subcommands, Arguments args) {
    if (args.empty()) {
        return UsageError(group.name, "missing sub-command");
    }
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << group.help << "\nsub-commands:\n";
        for (const auto& sub : subcommands) {
            // Names are padded to ten columns: "list" gets six blanks, "validate" two. A name of
            // ten or more characters gets one blank, which also keeps the unsigned subtraction
            // from wrapping.
            std::cout << "  " << sub.name << std::string(sub.name.size() < 10 ? 10 - sub.name.size() : 1, ' ')
                      << sub.summary << "\n";
        }
        return kExitOk;
    }
    for (const auto& sub : subcommands) {
        // The sub-command's own name is dropped, so its function sees only the words after it. The
        // first match wins.
        if (sub.name == args[0]) return sub.run(args.subspan(1));
    }
    return UsageError(group.name, "unknown sub-command '" + std::string(args[0]) + "'");
}

} // namespace ktr::tool
