// A small command-line parser: options of the form --name, --name VALUE or
// --name=VALUE anywhere after the command ("-o" standing for "--output"),
// "--" ending them, and the rest as positional words. Every command accepts
// --help (-h) and --quiet (-q: no report of what a change did).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ktr/command.h"

namespace ktr::tool {

struct OptionSpec {
    std::string_view name; // without the leading dashes
    bool takesValue = false;
    char letter = 0; // its one-letter form, as -n for --copies; 0 for none
};

// The option of the commands that work on one printer: --printer NAME, or
// -d NAME as lp has it.
inline constexpr OptionSpec kPrinterOption = {"printer", true, 'd'};

class ParsedArguments {
public:
    bool help = false;
    bool quiet = false;
    std::vector<std::string_view> positional;

    bool Has(std::string_view name) const;
    std::optional<std::string_view> Value(std::string_view name) const;

    void Add(std::string_view name, std::optional<std::string_view> value);

    // Puts `name` in front of the positional words (the printer a command
    // works on when it was left out of them); the words keep it alive.
    void InsertFirst(std::string name);

private:
    std::vector<std::shared_ptr<const std::string>> owned_;
    struct Given {
        std::string_view name;
        std::optional<std::string_view> value;
    };
    std::vector<Given> given_;
};

// A name from the command line (a printer's, a value's) as the store keeps
// it; false with `error` set when it is not valid UTF-8, which would
// otherwise turn into U+FFFD and meet another name.
bool ParseName(std::string_view text, std::string_view what, std::u16string& out, std::string& error);

// A whole decimal (or 0x-hex) number within [low, high].
bool ParseInteger(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& out);

// Parses `args` against `options`. On a malformed command line, returns
// nullopt with `error` set to a one-line description.
std::optional<ParsedArguments> ParseArguments(Arguments args, std::span<const OptionSpec> options, std::string& error);

// Parses and checks the number of positional words; on any problem prints
// the usage error for `command` and returns nullopt with `exitCode` set.
// With --help, prints `help` and returns nullopt with exitCode 0.
std::optional<ParsedArguments> ParseCommandLine(std::string_view command, std::string_view help, Arguments args,
                                                std::span<const OptionSpec> options, std::size_t minPositional,
                                                std::size_t maxPositional, int& exitCode);

// A command whose first positional word is PRINTER: it may be left out, and
// is then --printer NAME (-d NAME), else KTR_PRINTER, else the store's
// default printer. `options` is the command's own; --printer is added. On
// success positional[0] is always the printer's name.
std::optional<ParsedArguments> ParsePrinterCommandLine(std::string_view command, std::string_view help, Arguments args,
                                                       std::span<const OptionSpec> options, std::size_t minPositional,
                                                       std::size_t maxPositional, int& exitCode);

// The second half of ParsePrinterCommandLine, for a command that decides
// itself whether PRINTER was left out (`leftOut`; a --printer option always
// means it was): puts the chosen printer first, or reports the problem and
// returns false with `exitCode` set. `options` must hold kPrinterOption.
bool TakePrinter(std::string_view command, ParsedArguments& parsed, bool leftOut, int& exitCode);

// `options` and kPrinterOption in one list.
std::vector<OptionSpec> WithPrinterOption(std::span<const OptionSpec> options);

} // namespace ktr::tool
