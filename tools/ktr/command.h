// The shape of a ktr command: a name, a one-line summary for the command
// list, a help text for --help, and the function that runs it.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace ktr::tool {

// Exit codes: success, a failed action, a command line that cannot be
// understood.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The words after the command's own name.
using Arguments = std::span<const std::string_view>;

struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view help; // starts with the usage line(s)
    int (*run)(Arguments args);
};

// The command groups `ktr` knows, in the order --help lists them
// (commands.cpp).
std::span<const Command* const> CommandGroups();

// Runs a group's sub-command: `args` starts with the sub-command's name.
// The group answers --help, no arguments and unknown sub-commands itself.
int RunSubcommand(const Command& group, std::span<const Command> subcommands, Arguments args);

// The `run` of a group that only dispatches to its sub-commands:
//   const Command kNameCommand = {"name", "...", kNameHelp, RunGroup<kNameCommand, kSubcommands>};
template <const Command& Group, const auto& Subcommands>
int RunGroup(Arguments args) {
    return RunSubcommand(Group, Subcommands, args);
}

// What 'ktr --help' prints.
void PrintToolHelp(std::ostream& out);

// A usage error: one line on stderr, exit code kExitUsage.
int UsageError(std::string_view command, std::string_view message);
// A failed action: one line on stderr, exit code kExitFailure.
int Failure(std::string_view command, std::string_view message);

} // namespace ktr::tool
