/*
 * Turns a command's words into flags, option values and positional words, and reports a malformed
 * line as one usage error. ParseArguments does the splitting; ParseCommandLine adds help and the
 * count check; ParsePrinterCommandLine wraps that with a printer option and lets TakePrinter fill
 * in a printer that was left out. The results are mostly views into the caller's words, so those
 * words must outlive them; a printer name put in later is owned by the result itself.
 */
#include "tools/ktr/arguments.h"

#include <charconv>
#include <iostream>

#include "platform/text.h"
#include "tools/ktr/chosen_printer.h"

namespace ktr::tool {

bool ParsedArguments::Has(std::string_view name) const {
    for (const auto& g : given_) {
        if (g.name == name) return true;
    }
    return false;
}

// Gives nullopt both for an option not given and for a flag, which has no value; use Has to test a
// flag.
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

void ParsedArguments::InsertFirst(std::string name) {
    // The string lives on the heap behind a shared pointer, so the view into it stays good when
    // owned_ grows or the whole object is moved or copied.
    auto kept = std::make_shared<const std::string>(std::move(name));
    positional.insert(positional.begin(), std::string_view(*kept));
    owned_.push_back(std::move(kept));
}

namespace {

// A word that reads as an option: "--NAME" or "-L..." with L a letter ("-"
// alone is standard input, "-5" a negative number).
bool LooksLikeOption(std::string_view word) {
    if (word.size() < 2 || word[0] != '-') return false;
    // "--" alone passes too, so that the parser sees it and can end the options.
    if (word[1] == '-') return true;
    const char c = word[1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The result points into `options`, so it is good only as long as that list; nullptr means no such
// name.
const OptionSpec* FindOption(std::span<const OptionSpec> options, std::string_view name) {
    for (const auto& option : options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

} // namespace

std::optional<ParsedArguments> ParseArguments(Arguments args, std::span<const OptionSpec> options, std::string& error) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto word = args[i];
        if (optionsEnded || !LooksLikeOption(word)) {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name;
        std::optional<std::string_view> inlineValue;
        const OptionSpec* spec = nullptr;
        std::string shown; // the option as the user wrote it, for errors
        if (word[1] != '-') {
            // One letter: -h, -q and -o for every command, others as the
            // command names them; a value may follow at once (-n2).
            const char letter = word[1];
            // Taken before the command's own letters, and only as a whole word: "-qx" goes on to
            // the lookup below.
            if (word.size() == 2 && letter == 'h') {
                parsed.help = true;
                continue;
            }
            if (word.size() == 2 && letter == 'q') {
                parsed.quiet = true;
                continue;
            }
            for (const auto& option : options) {
                if (option.letter == letter) spec = &option;
            }
            // "-o" falls back to the option named "output" when no option claims that letter, so a
            // command need not give one.
            if (!spec && letter == 'o') spec = FindOption(options, "output");
            shown = std::string("-") + letter;
            if (!spec) {
                error = "unknown option " + (word.size() == 2 ? shown : std::string(word));
                return std::nullopt;
            }
            // Stored under the long name, so Has and Value find "-d X" and "--printer X" alike.
            name = spec->name;
            if (word.size() > 2) {
                // Flags can't be bundled: text after a flag's letter makes the whole word unknown.
                if (!spec->takesValue) {
                    error = "unknown option " + std::string(word);
                    return std::nullopt;
                }
                inlineValue = word.substr(2);
            }
        } else {
            name = word.substr(2);
            // Splits at the first '=', so "--name=a=b" has the value "a=b". "--name=" has an empty
            // value, which still counts as given and takes no further word.
            if (const auto eq = name.find('='); eq != std::string_view::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            if (name == "help" && !inlineValue) {
                parsed.help = true;
                continue;
            }
            if (name == "quiet" && !inlineValue) {
                parsed.quiet = true;
                continue;
            }
            spec = FindOption(options, name);
            shown = "--" + std::string(name);
            if (!spec) {
                error = "unknown option " + shown;
                return std::nullopt;
            }
        }
        if (!spec->takesValue) {
            if (inlineValue) {
                error = "option " + shown + " takes no value";
                return std::nullopt;
            }
            parsed.Add(name, std::nullopt);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error = "option " + shown + " needs a value";
                return std::nullopt;
            }
            // The next word is taken whatever it looks like, so "--cyan -20" works, and so would a
            // value that reads as an option or "--".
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
    // Tested before the counts, so --help works without the required words. A malformed option
    // elsewhere on the line still wins, since then nothing was parsed.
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
        // The count is above maxPositional, so this index exists and names the first word too
        // many.
        exitCode = UsageError(command, "unexpected argument '" + std::string(parsed->positional[maxPositional]) + "'");
        return std::nullopt;
    }
    return parsed;
}

std::vector<OptionSpec> WithPrinterOption(std::span<const OptionSpec> options) {
    std::vector<OptionSpec> all(options.begin(), options.end());
    all.push_back(kPrinterOption);
    return all;
}

bool TakePrinter(std::string_view command, ParsedArguments& parsed, bool leftOut, int& exitCode) {
    const auto named = parsed.Value("printer");
    // The printer is already among the words, so nothing is chosen or inserted.
    if (!leftOut && !named) return true;
    std::u16string printer;
    std::string error;
    if (const int chosen = ChoosePrinter(named, printer, error); chosen != kExitOk) {
        exitCode = chosen == kExitUsage ? UsageError(command, error) : Failure(command, error);
        return false;
    }
    parsed.InsertFirst(ToUtf8(printer));
    return true;
}

std::optional<ParsedArguments> ParsePrinterCommandLine(std::string_view command, std::string_view help, Arguments args,
                                                       std::span<const OptionSpec> options, std::size_t minPositional,
                                                       std::size_t maxPositional, int& exitCode) {
    // This list may go when the function returns: the parsed result copies the name views, not
    // pointers to the entries.
    const auto all = WithPrinterOption(options);
    // Counted here with PRINTER left out; TakePrinter then decides.
    auto parsed =
        ParseCommandLine(command, help, args, all, minPositional > 0 ? minPositional - 1 : 0, maxPositional, exitCode);
    if (!parsed) return std::nullopt;
    // With two words required, "caps papers" has one, so the printer was left out; "caps P papers"
    // has both. --printer says so whatever the count.
    const bool leftOut = parsed->positional.size() < minPositional || parsed->Has("printer");
    // Inserting the printer adds a word, so there must be room for it: "caps -d X P papers"
    // already has two of two and is refused.
    if (leftOut && parsed->positional.size() >= maxPositional) {
        exitCode = UsageError(command, "unexpected argument '" + std::string(parsed->positional.back()) + "'");
        return std::nullopt;
    }
    if (!TakePrinter(command, *parsed, leftOut, exitCode)) return std::nullopt;
    return parsed;
}

// Checks before converting, and leaves `out` alone on failure. `what` begins the message, as in
// "the printer name is not valid UTF-8 text".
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
    // Needs a digit after the prefix: "0x" alone is read as decimal, stops at the x and is refused
    // below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up, so "12a" fails, as do empty text, a leading '+' or space,
    // and a number too big for 64 bits. `out` changes only on success.
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

} // namespace ktr::tool
