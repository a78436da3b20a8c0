// ktr data: list, read, write and delete a printer's printer data.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/stored_value.h"
#include "tools/ktr/value_text.h"

namespace ktr::tool {

namespace {

// `data get` shows BINARY values this many bytes to a line.
constexpr std::size_t kHexBytesPerLine = 16;
// `data set` repeats at most this many bytes of a BINARY value it stored.
constexpr std::size_t kShownBytes = 16;

constexpr std::string_view kListHelp =
    "usage: ktr data list [PRINTER]\n"
    "\n"
    "Lists the printer's values: name, type and size in bytes.\n";

// Takes the value names first and then reads each value by name, since type and size come only
// with the value itself. A printer without values prints nothing and succeeds.
int List(Arguments args) {
    int code = 0;
    const auto parsed = ParsePrinterCommandLine("data list", kListHelp, args, {}, 1, 1, code);
    // When parsing yields no command line, `code` is the exit code to hand back; the other
    // sub-commands follow the same pattern.
    if (!parsed) return code;
    std::u16string printerName;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", printerName, error))
        return UsageError("data list", error);
    OpenedPrinter printer(printerName, port::PrinterAccess::Use);
    if (!printer) return Failure("data list", port::LastError());
    const auto names = port::ListPrinterData(printer.get());
    if (!names) return Failure("data list", port::LastError());
    // The name column needs its width before the first line goes out, hence two passes over the
    // names. Width and padding both count UTF-8 bytes, so `width - text.size()` cannot fall below
    // zero.
    std::size_t width = 0;
    for (const auto& name : *names) width = std::max(width, ToUtf8(name).size());
    for (const auto& name : *names) {
        const auto value = ReadStoredValue(printer.get(), name);
        // One unreadable value ends the whole listing with a failure; lines printed before it stay
        // on standard output.
        if (value.result != port::kOk) return Failure("data list", port::LastError());
        const auto text = ToUtf8(name);
        const auto type = TypeName(value.type);
        // The type column is eight wide. The subtraction is unsigned, so a type name must not be
        // longer than eight characters.
        std::cout << text << std::string(width - text.size() + 2, ' ') << type << std::string(8 - type.size(), ' ')
                  << value.bytes.size() << "\n";
    }
    return kExitOk;
}

constexpr std::string_view kGetHelp =
    "usage: ktr data get [PRINTER] NAME [--raw]\n"
    "\n"
    "Shows one value: a DWORD in decimal, BINARY as hex bytes, SZ as text.\n"
    "\n"
    "  --raw  write the value's stored bytes to standard output unchanged\n";

// Standard output as a byte stream: no line-end translation where the C
// library has a text mode.
bool WriteRaw(const std::vector<std::uint8_t>& bytes) {
#if defined(_WIN32)
    // A null path keeps the same stream and changes only its mode. Without this, each 0x0A byte
    // would leave as 0x0D 0x0A.
    if (!std::freopen(nullptr, "wb", stdout)) return false;
#endif
    // An empty value skips fwrite, as the vector's data pointer may then be null. A short count
    // means that not all bytes were taken.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) return false;
    // The bytes may still sit in the C library's buffer; flushing here lets a late write error,
    // such as a full disk, reach the exit code.
    return std::fflush(stdout) == 0;
}

// Reads the value once and then picks one of three outputs: the stored bytes, hex lines for
// BINARY, or a single line for the other types.
int Get(Arguments args) {
    static constexpr OptionSpec options[] = {{"raw", false}};
    int code = 0;
    const auto parsed = ParsePrinterCommandLine("data get", kGetHelp, args, options, 2, 2, code);
    if (!parsed) return code;
    std::u16string printerName, valueName;
    std::string error;
    // The || stops at the first name that fails, so `error` holds the message for that one.
    if (!ParseName(parsed->positional[0], "the printer name", printerName, error) ||
        !ParseName(parsed->positional[1], "the value name", valueName, error)) {
        return UsageError("data get", error);
    }
    OpenedPrinter printer(printerName, port::PrinterAccess::Use);
    if (!printer) return Failure("data get", port::LastError());
    const auto value = ReadStoredValue(printer.get(), valueName);
    if (value.result != port::kOk) return Failure("data get", port::LastError());
    // --raw is handled before any formatting, so no line end or other text is mixed into the
    // bytes.
    if (parsed->Has("raw")) {
        if (!WriteRaw(value.bytes)) return Failure("data get", "cannot write to standard output");
        return kExitOk;
    }
    if (value.type == port::DataType::Binary) {
        // A value of 20 bytes gives a line of 16 and a line of 4; std::min keeps the last slice
        // inside the value. An empty BINARY value prints no line at all.
        for (std::size_t at = 0; at < value.bytes.size(); at += kHexBytesPerLine) {
            const auto line = std::span(value.bytes).subspan(at, std::min(kHexBytesPerLine, value.bytes.size() - at));
            std::cout << FormatValue(value.type, line, false, 0) << "\n";
        }
        return kExitOk;
    }
    std::cout << FormatValue(value.type, value.bytes, false, 0) << "\n";
    return kExitOk;
}

constexpr std::string_view kSetHelp =
    "usage: ktr data set [PRINTER] NAME --type dword|binary|sz VALUE\n"
    "       ktr data set [PRINTER] NAME [--type dword|binary|sz] --from FILE\n"
    "\n"
    "Creates or replaces a value, with its type, as a whole.\n"
    "\n"
    "  --type TYPE  dword: decimal or 0x-hex, 0..4294967295\n"
    "               binary: hex digits, two per byte, blanks allowed between bytes\n"
    "               sz: UTF-8 text, stored as 16-bit characters without terminator\n"
    "  --from FILE  the file's bytes, stored unchanged (type binary unless --type);\n"
    "               at most 1048576 bytes\n"
    "  -q, --quiet  say nothing on success\n"
    "\n"
    "A VALUE that begins with '--' follows a '--' argument.\n";

// Checks the options, builds the bytes and parses the names before it opens the printer, so a
// mistake in any of these leaves the stored value as it was. Mistakes on the command line return
// kExitUsage; a file that cannot be used returns kExitFailure.
int Set(Arguments args) {
    static constexpr OptionSpec options[] = {{"type", true}, {"from", true}};
    int code = 0;
    const auto parsed = ParsePrinterCommandLine("data set", kSetHelp, args, options, 2, 3, code);
    if (!parsed) return code;
    const auto from = parsed->Value("from");
    // The parser is asked for two to three positional arguments, and the third, when present, is
    // VALUE.
    const bool haveValue = parsed->positional.size() == 3;
    if (from && haveValue) return UsageError("data set", "give either VALUE or --from FILE, not both");
    if (!from && !haveValue) return UsageError("data set", "missing VALUE (or --from FILE)");
    const auto typeText = parsed->Value("type");
    if (!typeText && !from) return UsageError("data set", "missing --type dword|binary|sz");
    // Binary survives as the type only for --from without --type, because a VALUE without --type
    // has been turned away above.
    port::DataType type = port::DataType::Binary;
    if (typeText) {
        const auto known = ParseTypeName(*typeText);
        if (!known)
            return UsageError("data set", "unknown type '" + std::string(*typeText) + "' (dword, binary or sz)");
        type = *known;
    }

    std::string error;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (from) {
        bytes = ReadWholeFile(*from, port::kMaxValueBytes, error);
        if (!bytes) return Failure("data set", error);
        // A file is taken as stored bytes, not as text to parse: one that holds the digits "12"
        // has 2 bytes and is refused as a DWORD.
        if (type == port::DataType::Dword && bytes->size() != 4) {
            return Failure("data set",
                           "a DWORD has 4 bytes; '" + std::string(*from) + "' has " + std::to_string(bytes->size()));
        }
    } else {
        bytes = ParseValue(type, parsed->positional[2], error);
        if (!bytes) return UsageError("data set", error);
    }

    std::u16string printerName, valueName;
    if (!ParseName(parsed->positional[0], "the printer name", printerName, error) ||
        !ParseName(parsed->positional[1], "the value name", valueName, error)) {
        return UsageError("data set", error);
    }
    // Writing needs the Administer access; list and get open the printer with Use.
    OpenedPrinter printer(printerName, port::PrinterAccess::Administer);
    if (!printer) return Failure("data set", port::LastError());
    if (port::SetPrinterData(printer.get(), valueName, type, *bytes) != port::kOk) {
        return Failure("data set", port::LastError());
    }
    if (!parsed->quiet) {
        // The count in brackets is the full size, even when the value before it is shortened: a
        // BINARY value of 40 bytes shows at most 16 of them, then "(40 bytes)".
        std::cout << "set " << ToUtf8(valueName) << " of '" << ToUtf8(printerName) << "' to " << TypeName(type) << " "
                  << FormatValue(type, *bytes, true, kShownBytes) << " (" << bytes->size()
                  << (bytes->size() == 1 ? " byte)" : " bytes)") << "\n";
    }
    return kExitOk;
}

constexpr std::string_view kDeleteHelp =
    "usage: ktr data delete [PRINTER] NAME [-q]\n"
    "\n"
    "Deletes one value; readers then fall back to their defaults.\n";

// Opens the printer for Administer, as Set does. Any result other than kOk from the spooler is
// reported as a failure, and --quiet silences only the success line.
int Delete(Arguments args) {
    int code = 0;
    const auto parsed = ParsePrinterCommandLine("data delete", kDeleteHelp, args, {}, 2, 2, code);
    if (!parsed) return code;
    std::u16string printerName, valueName;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", printerName, error) ||
        !ParseName(parsed->positional[1], "the value name", valueName, error)) {
        return UsageError("data delete", error);
    }
    OpenedPrinter printer(printerName, port::PrinterAccess::Administer);
    if (!printer) return Failure("data delete", port::LastError());
    if (port::DeletePrinterData(printer.get(), valueName) != port::kOk) {
        return Failure("data delete", port::LastError());
    }
    if (!parsed->quiet) std::cout << "deleted " << ToUtf8(valueName) << " of '" << ToUtf8(printerName) << "'\n";
    return kExitOk;
}

// RunSubcommand searches this table by name and prints it in this order for --help. RunGroup takes
// it as a template argument by reference, so it must keep static storage.
constexpr Command kSubcommands[] = {
    {"list", "list a printer's values with type and size", kListHelp, List},
    {"get", "show one value, or write its bytes with --raw", kGetHelp, Get},
    {"set", "create or replace one value", kSetHelp, Set},
    {"delete", "delete one value", kDeleteHelp, Delete},
};

// RunSubcommand prints the sub-command table below this text, so the names are not repeated here.
constexpr std::string_view kDataHelp =
    "usage: ktr data SUB-COMMAND [ARGUMENTS]\n"
    "\n"
    "A printer's printer data: named DWORD, BINARY and SZ values. 'ktr data\n"
    "SUB-COMMAND --help' tells more.\n";

} // namespace

extern const Command kDataCommand;
// The command names itself as RunGroup's template argument, which is how a plain function pointer
// without state still finds this group's name and help.
const Command kDataCommand = {"data", "list, read, write and delete printer data", kDataHelp,
                              RunGroup<kDataCommand, kSubcommands>};

} // namespace ktr::tool
