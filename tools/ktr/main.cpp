// ktr: the driver package's jobs on this machine, one sub-command per group
// of jobs, like git.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "tools/ktr/command.h"

#ifndef KTR_VERSION
// Used when the build does not define KTR_VERSION, so --version has something to print.
#define KTR_VERSION "unknown"
#endif

namespace ktr::tool {
namespace {

// Kept apart from the long help because a missing command prints just this line, on the error
// stream.
constexpr std::string_view kUsage = "usage: ktr [--store PATH] [--help] [--version] COMMAND [ARGUMENTS]\n";

constexpr std::string_view kGlobalHelp =
    "\n"
    "Sets up printers of the Prismalane KTR-9100E driver package and reads and\n"
    "writes their settings in the package's store.\n"
    "\n"
    "options:\n"
    "  --store PATH  use the store at PATH (sets KTR_STORE for this program and\n"
    "                the programs it starts); without it: KTR_STORE, else\n"
    "                $XDG_DATA_HOME/ktr/store.db, else ~/.local/share/ktr/store.db;\n"
    "                'ktr printer add' creates it, other commands only use it\n"
    "  -h, --help    show this help (a command's own: 'ktr COMMAND --help')\n"
    "  --version     show the version\n"
    "\n"
    "A command that works on one printer takes it as its first argument, or\n"
    "as --printer NAME (-d NAME); without either: KTR_PRINTER, else the default\n"
    "printer ('ktr printer default'). 'ktr help COMMAND' and 'man ktr-COMMAND'\n"
    "tell more.\n"
    "\n"
    "commands:\n";

void PrintHelp() { PrintToolHelp(std::cout); }

// Global options count only before the command. The loop stops at the first word that does not
// begin with "-", and whatever follows that word is passed on for the command to interpret, even
// if it looks like a global option.
int Main(std::vector<std::string_view> args) {
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const auto word = args[i];
        // Options act in the order given, so "--help --bogus" shows the help, while "--bogus
        // --help" fails on the first word.
        if (word == "--help" || word == "-h") {
            PrintHelp();
            return kExitOk;
        }
        if (word == "--version") {
            std::cout << "ktr " << KTR_VERSION << "\n";
            return kExitOk;
        }
        // 8 is the length of "--store=". substr from position 0 just returns less for a shorter
        // word, so no length check is needed.
        if (word == "--store" || word.substr(0, 8) == "--store=") {
            std::string_view path;
            if (word == "--store") {
                if (i + 1 >= args.size()) {
                    std::cerr << "ktr: option --store needs a path\n";
                    return kExitUsage;
                }
                // Takes the next word whatever it is, so a path may begin with "-". The increment
                // keeps the loop from reading the path as a command.
                path = args[++i];
            } else {
                path = word.substr(8);
            }
            // Done during the scan, so the store is selected before any command runs.
            if (!port::SelectStore(path)) {
                std::cerr << "ktr: " << port::LastError() << "\n";
                return kExitUsage;
            }
            continue;
        }
        // An empty word does not match here; it ends the loop and is reported as an unknown
        // command.
        if (word.substr(0, 1) == "-") {
            std::cerr << "ktr: unknown option " << word << " (see 'ktr --help')\n";
            return kExitUsage;
        }
        break;
    }
    if (i >= args.size()) {
        std::cerr << kUsage << "ktr: missing command (see 'ktr --help')\n";
        return kExitUsage;
    }
    for (const Command* group : CommandGroups()) {
        if (group->name == args[i]) {
            // The span points into this function's own vector, which outlives the call to run.
            return group->run(std::span<const std::string_view>(args).subspan(i + 1));
        }
    }
    std::cerr << "ktr: unknown command '" << args[i] << "' (see 'ktr --help')\n";
    return kExitUsage;
}

} // namespace

void PrintToolHelp(std::ostream& out) {
    out << kUsage << kGlobalHelp;
    // The summaries in one column; a longer name keeps two spaces before its
    // summary, so that "favourites list" does not read as one command.
    constexpr std::size_t kColumn = 10, kGap = 2;
    for (const Command* group : CommandGroups()) {
        const std::size_t n = group->name.size();
        out << "  " << group->name << std::string(n + kGap <= kColumn ? kColumn - n : kGap, ' ') << group->summary
            << "\n";
    }
}

} // namespace ktr::tool

int main(int argc, char** argv) {
    // Whatever escapes a command still ends in one line and a failure code.
    try {
        std::vector<std::string_view> args;
        // Skips the program name. The views point into argv, which lasts as long as the program.
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        return ktr::tool::Main(std::move(args));
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught ahead of std::exception, its base class, whose handler would
        // otherwise take it.
        std::cerr << "ktr: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "ktr: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "ktr: unexpected failure\n";
    }
    // Reached only from the handlers above, since the try block returns.
    return ktr::tool::kExitFailure;
}
