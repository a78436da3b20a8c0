// ktr help: the help texts of every command, shown, written as manual
// pages (the build makes the installed ones this way, so that they always
// say what --help says), and the command words for shell completion.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"

#ifndef KTR_VERSION
// Stands in when the build defines no version. ManPage joins it to the text around it as adjacent
// string literals, so a definition from the build must be a quoted string too.
#define KTR_VERSION "unknown"
#endif

namespace ktr::tool {

namespace {

constexpr std::string_view kHelpHelp =
    "usage: ktr help [COMMAND [SUB-COMMAND]]\n"
    "       ktr help --man FOLDER\n"
    "       ktr help --words [COMMAND]\n"
    "\n"
    "Shows the help of ktr, of a command or of a sub-command, as --help does.\n"
    "\n"
    "  --man FOLDER  write a manual page for ktr and for every command and\n"
    "                sub-command into FOLDER (ktr.1, ktr-printer.1,\n"
    "                ktr-printer-add.1...), made from the same texts\n"
    "  --words       the commands, or COMMAND's sub-commands, one per line\n"
    "                (for shell completion)\n";

// One command or sub-command with its texts. A space in the name marks a sub-command, and
// WriteManPages relies on that to tell the two apart.
struct Entry {
    std::string name; // "printer add"
    std::string summary;
    std::string help;
};

// What `run` prints on standard output for `args`.
std::string Captured(const Command& command, std::vector<std::string_view> args) {
    std::ostringstream text;
    // Points std::cout at the string for the length of the run. The old buffer has to be put back
    // before `text` is destroyed, or later output would go to a buffer that no longer exists. Text
    // sent to std::cerr is not caught, and the exit code is dropped.
    std::streambuf* kept = std::cout.rdbuf(text.rdbuf());
    command.run(args);
    std::cout.rdbuf(kept);
    return text.str();
}

// A group's sub-commands, as its --help lists them after "sub-commands:".
std::vector<std::pair<std::string, std::string>> Subcommands(const Command& group) {
    std::vector<std::pair<std::string, std::string>> subs;
    const std::string help = Captured(group, {"--help"});
    // A command whose help lacks this heading has no sub-commands, and the list stays empty. The
    // heading must match what the group's help prints, letter for letter.
    const auto at = help.find("\nsub-commands:\n");
    if (at == std::string::npos) return subs;
    // 15 is the length of the heading searched for: 13 characters and the line break on either
    // side. It has to change with that text.
    std::istringstream lines(help.substr(at + 15));
    std::string line;
    while (std::getline(lines, line)) {
        // The list ends at the first line that is not indented by two spaces or has nothing after
        // them.
        if (line.size() < 3 || line.substr(0, 2) != "  ") break;
        // In "  add   add a printer" the name runs from column 2 to the space at 5, giving 5 - 2 =
        // 3 characters, "add". The summary starts at the next character that is not a space. A
        // line with a name alone gets an empty summary.
        const auto end = line.find(' ', 2);
        const auto summary = line.find_first_not_of(' ', end);
        subs.emplace_back(line.substr(2, end - 2), summary == std::string::npos ? "" : line.substr(summary));
    }
    return subs;
}

// Collects the texts by running each command with --help, so they cannot differ from what the user
// sees. A group comes directly before its sub-commands; help itself is left out.
std::vector<Entry> AllEntries() {
    std::vector<Entry> entries;
    for (const Command* group : CommandGroups()) {
        if (group->name == "help") continue;
        entries.push_back({std::string(group->name), std::string(group->summary), Captured(*group, {"--help"})});
        for (const auto& [sub, summary] : Subcommands(*group)) {
            entries.push_back({std::string(group->name) + " " + sub, summary, Captured(*group, {sub, "--help"})});
        }
    }
    return entries;
}

// Text for roff: a backslash is \e, and a line must not start with a
// control character.
std::string Roff(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // "\&" prints nothing but keeps roff from reading the line as a request. The start of
        // `text` counts as a line start, even where the caller puts it in the middle of a line.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // Written as "\-" so that options keep a real minus sign that can be copied: "--man"
            // becomes "\-\-man".
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

// Changes the letters a to z only, and spaces to hyphens: "ktr-printer-add" becomes
// "KTR-PRINTER-ADD" for the page's title.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == ' ') c = '-';
    }
    return text;
}

// "printer add" becomes "ktr-printer-add". File names and the lists of related pages both come
// from here, so the references match the files.
std::string PageName(const std::string& name) {
    std::string page = "ktr-" + name;
    for (char& c : page) {
        if (c == ' ') c = '-';
    }
    return page;
}

// A page: the name line, the usage lines as the synopsis, the rest of the
// help as it is, and the related pages.
std::string ManPage(const std::string& page, const std::string& summary, const std::string& help,
                    const std::vector<std::string>& related) {
    // The first blank line divides the help. Adding 1 keeps the line break that ends the usage
    // lines, and adding 2 skips both breaks. Help without a blank line is all synopsis.
    std::string synopsis = help, description;
    if (const auto blank = help.find("\n\n"); blank != std::string::npos) {
        synopsis = help.substr(0, blank + 1);
        description = help.substr(blank + 2);
    }
    // The usage lines without their "usage:" and its indent, as manual
    // pages write a synopsis.
    constexpr std::string_view kUsage = "usage: ";
    // The first line loses the 7 characters of "usage: ". Each later line loses its indent, but at
    // most 7 spaces, so a continuation that is indented deeper keeps the rest and still stands
    // under its command.
    if (synopsis.rfind(kUsage, 0) == 0) {
        std::string lines;
        for (std::size_t at = 0; at < synopsis.size();) {
            const auto end = synopsis.find('\n', at);
            std::string line = synopsis.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
            const std::size_t indent = at == 0 ? kUsage.size() : line.find_first_not_of(' ');
            lines += line.substr(std::min(indent, kUsage.size()));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        synopsis = lines;
    }
    std::string out = ".TH " + Upper(page) + " 1 \"\" \"ktr " KTR_VERSION "\" \"ktr manual\"\n";
    out += ".SH NAME\n" + Roff(page) + " \\- " + Roff(summary) + "\n";
    // Between .nf and .fi roff keeps the line breaks as written, which the aligned columns of the
    // help need. The synopsis has to end in a line break, or .fi would not start a line of its
    // own.
    out += ".SH SYNOPSIS\n.nf\n" + Roff(synopsis) + ".fi\n";
    if (!description.empty()) out += ".SH DESCRIPTION\n.nf\n" + Roff(description) + ".fi\n";
    if (!related.empty()) {
        out += ".SH SEE ALSO\n";
        for (std::size_t i = 0; i < related.size(); ++i) {
            // .BR sets its arguments in bold and roman by turns: the page's name in bold, then
            // "(1)" in roman, with a comma after all but the last.
            out += ".BR " + Roff(related[i]) + " (1)" + (i + 1 < related.size() ? "," : "") + "\n";
        }
    }
    return out;
}

bool WritePage(const std::filesystem::path& folder, const std::string& page, const std::string& text,
               std::string& error) {
    const auto path = folder / (page + ".1");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test, because a full disk may show only when the buffered text is written
    // out.
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Writes ktr.1 first, then a page per entry, and stops at the first failure; pages written by then
// stay in the folder.
int WriteManPages(std::string_view folderText) {
    const std::filesystem::path folder{std::string(folderText)};
    std::error_code ec;
    // Makes missing parent folders too. A folder that already exists is no error.
    std::filesystem::create_directories(folder, ec);
    if (ec) return Failure("help", "cannot create " + folder.string() + ": " + ec.message());
    const auto entries = AllEntries();
    std::vector<std::string> pages;
    pages.reserve(entries.size());
    // Collected before anything is written, since the page of ktr itself refers to all the others.
    for (const auto& e : entries) pages.push_back(PageName(e.name));
    std::ostringstream top;
    PrintToolHelp(top);
    std::string error;
    if (!WritePage(folder, "ktr", ManPage("ktr", "set up and use KTR-9100E label printers", top.str(), pages), error))
        return Failure("help", error);
    for (const auto& e : entries) {
        // A sub-command's page names its group's; a group's names its own.
        std::vector<std::string> related = {"ktr"};
        const auto space = e.name.find(' ');
        if (space != std::string::npos) related.push_back(PageName(e.name.substr(0, space)));
        for (const auto& other : entries) {
            // The space after the group's name makes it match whole words: "form " is the start of
            // "form info" but not of a command such as "format".
            if (space == std::string::npos && other.name.rfind(e.name + " ", 0) == 0) {
                related.push_back(PageName(other.name));
            }
        }
        if (!WritePage(folder, PageName(e.name), ManPage(PageName(e.name), e.summary, e.help, related), error))
            return Failure("help", error);
    }
    return kExitOk;
}

// --man is handled first and takes no words. After that the command is looked up, so an unknown
// one is refused with or without --words.
int Help(Arguments args) {
    static constexpr OptionSpec options[] = {{"man", true}, {"words", false}};
    int code = 0;
    const auto parsed = ParseCommandLine("help", kHelpHelp, args, options, 0, 2, code);
    if (!parsed) return code;
    if (const auto folder = parsed->Value("man")) {
        if (!parsed->positional.empty()) return UsageError("help", "--man takes no other arguments");
        return WriteManPages(*folder);
    }
    const Command* group = nullptr;
    if (!parsed->positional.empty()) {
        for (const Command* g : CommandGroups()) {
            if (g->name == parsed->positional[0]) group = g;
        }
        if (!group) return UsageError("help", "unknown command '" + std::string(parsed->positional[0]) + "'");
    }
    if (parsed->Has("words")) {
        if (parsed->positional.size() > 1) return UsageError("help", "--words takes at most a COMMAND");
        if (!group) {
            for (const Command* g : CommandGroups()) std::cout << g->name << "\n";
        } else {
            for (const auto& [sub, summary] : Subcommands(*group)) std::cout << sub << "\n";
        }
        return kExitOk;
    }
    if (!group) {
        PrintToolHelp(std::cout);
        return kExitOk;
    }
    // The second word is not checked here. It goes to the group along with --help, and the group
    // answers for a sub-command it does not know. The exit code is the group's as well.
    if (parsed->positional.size() == 2)
        return group->run(std::vector<std::string_view>{parsed->positional[1], "--help"});
    return group->run(std::vector<std::string_view>{"--help"});
}

} // namespace

extern const Command kHelpCommand;
// Not a group, so `run` is Help itself. AllEntries leaves this command out by its name, which has
// to stay the same in both places.
const Command kHelpCommand = {"help", "show help, write the manual pages", kHelpHelp, Help};

} // namespace ktr::tool
