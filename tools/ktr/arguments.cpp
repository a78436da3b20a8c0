/*
 * Turns a command's words into options and positional words and reports misuse. ParseCommandLine
 * wraps ParseArguments, then deals with help, parse errors and the number of positional words, in
 * that order. ParseArguments walks the words once from left to right and records options through
 * Add, which Has and Value later search. The results are views, not copies, so the argument text
 * must outlive them. ParseName and ParseInteger convert single words and write their output only
 * on success.
 */
#include "tools/ktr/arguments.h"

#include <charconv>
#include <iostream>

#include "platform/text.h"

namespace ktr::tool {

bool ParsedArguments::Has(std::string_view name) const {
    for (const auto& g : given_) {
        if (g.name == name) return true;
    }
    return false;
}

// Empty both when the option is absent and when it was given as a plain flag; Has tells the two
// apart. "--name=" gives a value that is present but has no characters.
std::optional<std::string_view> ParsedArguments::Value(std::string_view name) const {
    // The last one given wins, as usual for options.
    std::optional<std::string_view> value;
    for (const auto& g : given_) {
        if (g.name == name) value = g.value;
    }
    return value;
}

void ParsedArguments::Add(std::string_view name, std::optional<std::string_view> value) {
    given_.push_back({name, value});
}

std::optional<ParsedArguments> ParseArguments(Arguments args, std::span<const OptionSpec> options, std::string& error) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "-o FILE" is the short form of "--output FILE", "-h" of "--help",
        // "-q" of "--quiet".
        auto word = args[i];
        // After "--" a word such as "-o" is left as typed and becomes positional. Only the exact
        // short word is expanded, so "-oFILE" is positional too.
        if (!optionsEnded) {
            if (word == "-o") word = "--output";
            if (word == "-h") word = "--help";
            if (word == "-q") word = "--quiet";
        }
        // A single leading dash does not make an option: "-" and "-5" are kept as positional
        // words.
        if (optionsEnded || word.size() < 2 || word.substr(0, 2) != "--") {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        auto name = word.substr(2);
        std::optional<std::string_view> inlineValue;
        // Splits at the first '=', so "--output=a=b" has the name "output" and the value "a=b".
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Parsing goes on after --help, so a malformed option later in the line still gives an
        // error instead of the help text. "--help=x" falls through to the table lookup.
        if (name == "help" && !inlineValue) {
            parsed.help = true;
            continue;
        }
        if (name == "quiet" && !inlineValue) {
            parsed.quiet = true;
            continue;
        }
        const OptionSpec* spec = nullptr;
        for (const auto& option : options) {
            if (option.name == name) spec = &option;
        }
        if (!spec) {
            error = "unknown option --" + std::string(name);
            return std::nullopt;
        }
        if (!spec->takesValue) {
            if (inlineValue) {
                error = "option --" + std::string(name) + " takes no value";
                return std::nullopt;
            }
            parsed.Add(name, std::nullopt);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error = "option --" + std::string(name) + " needs a value";
                return std::nullopt;
            }
            // The next word is taken whatever it looks like, which lets a value start with a
            // minus, as in "--readings -1,0,2,...". It also means "--readings --yes" uses "--yes"
            // as the value. Advancing `i` keeps the word from being parsed again.
            inlineValue = args[++i];
        }
        parsed.Add(name, inlineValue);
    }
    return parsed;
}

std::optional<ParsedArguments> ParseCommandLine(std::string_view command, std::string_view help, Arguments args,
                                                std::span<const OptionSpec> options, std::size_t minPositional,
                                                std::size_t maxPositional, int& exitCode) {
    std::string error;
    auto parsed = ParseArguments(args, options, error);
    // Comes before the count check, so --help works without the required positional words.
    if (parsed && parsed->help) {
        std::cout << help;
        exitCode = kExitOk;
        return std::nullopt;
    }
    if (!parsed) {
        exitCode = UsageError(command, error);
        return std::nullopt;
    }
    if (parsed->positional.size() < minPositional) {
        exitCode = UsageError(command, "missing argument");
        return std::nullopt;
    }
    if (parsed->positional.size() > maxPositional) {
        // The index is that of the first surplus word: with a maximum of 1, "P Q" reports 'Q'.
        exitCode = UsageError(command, "unexpected argument '" + std::string(parsed->positional[maxPositional]) + "'");
        return std::nullopt;
    }
    return parsed;
}

bool ParseName(std::string_view text, std::string_view what, std::u16string& out, std::string& error) {
    if (!IsValidUtf8(text)) {
        error = std::string(what) + " is not valid UTF-8 text";
        return false;
    }
    out = FromUtf8(text);
    return true;
}

bool ParseInteger(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& out) {
    std::int64_t value = 0;
    int base = 10;
    // Needs a digit position after the prefix: "0x" alone stays decimal and is refused at the 'x',
    // as is "-0x10".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The end test refuses trailing characters, as in "12a". Empty text, a leading '+' and numbers
    // too large for 64 bits already fail in from_chars.
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

} // namespace ktr::tool
