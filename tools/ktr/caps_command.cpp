// ktr caps: asks the driver one capability question through its entry
// point, as the spooler and applications do, and shows the answer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "ui/zrt45ui.h"

namespace ktr::tool {

namespace {

// Lists longer than this are not believed.
constexpr std::uint32_t kMaxEntries = 100000;

constexpr std::string_view kCapsHelp =
    "usage: ktr caps [PRINTER] CAPABILITY [--raw]\n"
    "\n"
    "Asks the driver's device capabilities for CAPABILITY, a number or a name:\n"
    "fields (1), papers (2), papersize (3), minextent (4), maxextent (5),\n"
    "bins (6), duplex (7), size (8), extra (9), version (10), driver (11),\n"
    "binnames (12), resolutions (13), truetype (15), papernames (16),\n"
    "orientation (17), copies (18), collate (22), printrate (26),\n"
    "printrateunit (27), printermem (28), mediaready (29), staple (30),\n"
    "printrateppm (31), colordevice (32), nup (33); a DC_ prefix is allowed.\n"
    "Prints the result, then the entries decoded: papers with their names and\n"
    "sizes, sizes and extents in mm, resolutions in dpi, bins with their names.\n"
    "A result of 0xFFFFFFFF (not answered) exits 1.\n"
    "\n"
    "  --raw  the entries as the answer writes them, one per line\n";

struct CapabilityName {
    std::string_view name;
    std::uint16_t index;
};

// Names must be in lower case without "dc_", since ParseCapability brings the user's word to that
// form before comparing. One index may have two names, as resolutions and enumresolutions do. An
// index not listed can still be asked for by number.
constexpr CapabilityName kCapabilityNames[] = {
    {"fields", DC_FIELDS},
    {"papers", DC_PAPERS},
    {"papersize", DC_PAPERSIZE},
    {"minextent", DC_MINEXTENT},
    {"maxextent", DC_MAXEXTENT},
    {"bins", DC_BINS},
    {"duplex", DC_DUPLEX},
    {"size", DC_SIZE},
    {"extra", DC_EXTRA},
    {"version", DC_VERSION},
    {"driver", DC_DRIVER},
    {"binnames", DC_BINNAMES},
    {"resolutions", DC_ENUMRESOLUTIONS},
    {"enumresolutions", DC_ENUMRESOLUTIONS},
    {"filedependencies", DC_FILEDEPENDENCIES},
    {"truetype", DC_TRUETYPE},
    {"papernames", DC_PAPERNAMES},
    {"orientation", DC_ORIENTATION},
    {"copies", DC_COPIES},
    {"collate", DC_COLLATE},
    {"personality", DC_PERSONALITY},
    {"printrate", DC_PRINTRATE},
    {"printrateunit", DC_PRINTRATEUNIT},
    {"printermem", DC_PRINTERMEM},
    {"mediaready", DC_MEDIAREADY},
    {"staple", DC_STAPLE},
    {"printrateppm", DC_PRINTRATEPPM},
    {"colordevice", DC_COLORDEVICE},
    {"nup", DC_NUP},
};

// A number, or a name of the table above (any letter case, DC_ allowed).
bool ParseCapability(std::string_view text, std::uint16_t& index) {
    std::int64_t number = 0;
    // A number is tried first, in decimal or hex, so 16 and 0x10 ask the same question. One out of
    // range, such as 70000, falls through to the names and matches none.
    if (ParseInteger(text, 0, 0xFFFF, number)) {
        index = static_cast<std::uint16_t>(number);
        return true;
    }
    std::string name;
    for (char c : text) name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Done after the lowering, so "DC_Papers" becomes "dc_papers" and then "papers".
    if (name.rfind("dc_", 0) == 0) name.erase(0, 3);
    for (const auto& known : kCapabilityNames) {
        if (known.name == name) {
            index = known.index;
            return true;
        }
    }
    return false;
}

// How an index's output is laid out: entries of `bytes` each, shown by
// `show`; a fixed count when the result is not the count.
struct OutputShape {
    // 0 means the index writes no entries: Ask then makes no second call and leaves the count at
    // 0, so the null `show` is not reached.
    std::uint32_t bytes = 0;
    std::uint32_t fixedCount = 0;
    void (*show)(const std::uint8_t* entry) = nullptr;
};

template <typename T>
T Read(const std::uint8_t* p) {
    // Copied byte by byte because an entry in the byte buffer need not be aligned for T; T must be
    // a plain type that can be copied this way.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void ShowU16(const std::uint8_t* e) { std::cout << Read<std::uint16_t>(e) << "\n"; }
void ShowI32(const std::uint8_t* e) { std::cout << Read<std::int32_t>(e) << "\n"; }
void ShowPair(const std::uint8_t* e) {
    std::cout << Read<std::int32_t>(e) << " x " << Read<std::int32_t>(e + 4) << "\n";
}
template <std::size_t Chars>
void ShowName(const std::uint8_t* e) {
    std::u16string name(Chars, u'\0');
    std::memcpy(name.data(), e, Chars * 2);
    // A name that fills its whole field has no terminator; find then gives npos and min keeps all
    // the characters.
    name.resize(std::min(name.find(u'\0'), name.size()));
    std::cout << ToUtf8(name) << "\n";
}

// `bytes` must match what `show` reads: 48 is 24 UTF-16 units of 2 bytes, 128 is 64 units, and 8
// is two 32-bit numbers. ShowDecoded steps through the name and size lists with the same figures
// written out, so change them together.
OutputShape ShapeOf(std::uint16_t index) {
    switch (index) {
    case DC_PAPERS: return {2, 0, ShowU16};
    case DC_PAPERSIZE:
    case DC_ENUMRESOLUTIONS: return {8, 0, ShowPair};
    case DC_MINEXTENT:
    case DC_MAXEXTENT: return {8, 1, ShowPair};
    case DC_BINS: return {2, 0, ShowU16};
    case DC_BINNAMES: return {48, 0, ShowName<24>};
    case DC_PAPERNAMES: return {128, 0, ShowName<64>};
    case DC_MEDIAREADY: return {128, 1, ShowName<64>};
    case DC_NUP: return {4, 0, ShowI32};
    default: return {};
    }
}

// One answer: the result, and the entries it wrote.
struct Answer {
    std::uint32_t result = kCapabilityFailed;
    std::uint32_t entries = 0;
    std::vector<std::uint8_t> output;
};

// Asks once without a buffer to learn the count, then again with one to get the entries. False
// means only that the count was not believable; a question the driver doesn't answer returns true
// with `result` at kCapabilityFailed, so callers must look at that too.
bool Ask(port::PrinterHandle printer, const std::u16string& name, std::uint16_t index, Answer& answer,
         std::string& error) {
    const OutputShape shape = ShapeOf(index);
    answer = {};
    answer.result = DrvDeviceCapabilities(printer, name.c_str(), index, nullptr, nullptr);
    if (answer.result != kCapabilityFailed && shape.bytes != 0) {
        answer.entries = shape.fixedCount ? shape.fixedCount : answer.result;
        // Checked before the buffer is allocated, so a wild result can't ask for gigabytes; the
        // longest list allowed is 100000 entries of 128 bytes, about 12.8 MB.
        if (answer.entries > kMaxEntries) {
            error = "the answer claims " + std::to_string(answer.entries) + " entries";
            return false;
        }
        // One zeroed entry more than claimed: 5 papers of 2 bytes get 12 bytes. With a count of 0
        // the buffer still isn't empty, so the second call passes a real pointer and not the null
        // that asks for the count.
        answer.output.assign(std::size_t{answer.entries} * shape.bytes + shape.bytes, 0);
        answer.result = DrvDeviceCapabilities(printer, name.c_str(), index, answer.output.data(), nullptr);
    }
    return true;
}

// Sizes come in tenths of a millimetre: 2100 gives "210.0" and 2159 gives "215.9".
std::string Tenths(std::int32_t tenths) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
    return text;
}

std::string PairInMm(const std::uint8_t* e) {
    return Tenths(Read<std::int32_t>(e)) + " x " + Tenths(Read<std::int32_t>(e + 4)) + " mm";
}

// The same decoding as ShowName, but returned, so that it can share a line with a number and a
// size.
template <std::size_t Chars>
std::string NameAt(const std::uint8_t* e) {
    std::u16string name(Chars, u'\0');
    std::memcpy(name.data(), e, Chars * 2);
    name.resize(std::min(name.find(u'\0'), name.size()));
    return ToUtf8(name);
}

// The entries as a person reads them; false when the index has no decoding
// of its own (the raw entries are shown).
bool ShowDecoded(port::PrinterHandle printer, const std::u16string& name, std::uint16_t index, const Answer& answer) {
    const auto entry = [&](std::uint32_t e) { return answer.output.data() + std::size_t{e} * ShapeOf(index).bytes; };
    switch (index) {
    case DC_PAPERS: {
        // Each paper with its name and size, from the two lists beside it.
        Answer names, sizes;
        std::string ignored;
        // The lists are matched by position, which makes sense only when they are equally long. If
        // a list can't be had or its length differs, that column is dropped and the numbers are
        // still shown.
        const bool haveNames = Ask(printer, name, DC_PAPERNAMES, names, ignored) && names.entries == answer.entries;
        const bool haveSizes = Ask(printer, name, DC_PAPERSIZE, sizes, ignored) && sizes.entries == answer.entries;
        for (std::uint32_t e = 0; e < answer.entries; ++e) {
            std::cout << Read<std::uint16_t>(entry(e));
            if (haveNames) std::cout << "  " << NameAt<64>(names.output.data() + std::size_t{e} * 128);
            if (haveSizes) std::cout << "  " << PairInMm(sizes.output.data() + std::size_t{e} * 8);
            std::cout << "\n";
        }
        return true;
    }
    case DC_PAPERSIZE:
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
        for (std::uint32_t e = 0; e < answer.entries; ++e) std::cout << PairInMm(entry(e)) << "\n";
        return true;
    case DC_ENUMRESOLUTIONS:
        for (std::uint32_t e = 0; e < answer.entries; ++e) {
            std::cout << Read<std::int32_t>(entry(e)) << " x " << Read<std::int32_t>(entry(e) + 4) << " dpi\n";
        }
        return true;
    case DC_BINS: {
        Answer names;
        std::string ignored;
        // As for papers: the names are shown only when there is one for each bin.
        const bool haveNames = Ask(printer, name, DC_BINNAMES, names, ignored) && names.entries == answer.entries;
        for (std::uint32_t e = 0; e < answer.entries; ++e) {
            std::cout << Read<std::uint16_t>(entry(e));
            if (haveNames) std::cout << "  " << NameAt<24>(names.output.data() + std::size_t{e} * 48);
            std::cout << "\n";
        }
        return true;
    }
    // Nothing has been printed yet at this point, so Caps can go on to show the raw entries.
    default: return false;
    }
}

int Caps(Arguments args) {
    static constexpr OptionSpec options[] = {{"raw", false}};
    int code = 0;
    // Exactly two words once the printer is counted; with only CAPABILITY given, the printer is
    // chosen and put in front, so the indexes below hold either way.
    const auto parsed = ParsePrinterCommandLine("caps", kCapsHelp, args, options, 2, 2, code);
    if (!parsed) return code;
    const std::u16string name = FromUtf8(parsed->positional[0]);
    std::uint16_t index = 0;
    // Done before the printer is opened, so a mistyped name needs no printer and leaves nothing to
    // close.
    if (!ParseCapability(parsed->positional[1], index)) {
        return UsageError("caps", "CAPABILITY must be a number from 0 to 65535 or a capability name such as papers");
    }

    // From here on each return must close the printer first. It stays open until the entries are
    // shown, because ShowDecoded asks it further questions.
    const port::PrinterHandle printer = port::OpenPrinter(name, port::PrinterAccess::Use);
    if (printer == nullptr) return Failure("caps", port::LastError());
    Answer answer;
    std::string error;
    if (!Ask(printer, name, index, answer, error)) {
        port::ClosePrinter(printer);
        return Failure("caps", error);
    }
    if (answer.result == kCapabilityFailed) {
        port::ClosePrinter(printer);
        std::cout << "result: 0xFFFFFFFF (not answered)\n";
        return kExitFailure;
    }
    std::cout << "result: " << answer.result << "\n";
    // ShowDecoded prints as it is tested, so it must not run with --raw. For an index with a bare
    // result, such as copies, it returns false and the loop below has no entries to show.
    if (parsed->Has("raw") || !ShowDecoded(printer, name, index, answer)) {
        const OutputShape shape = ShapeOf(index);
        for (std::uint32_t e = 0; e < answer.entries; ++e)
            shape.show(answer.output.data() + std::size_t{e} * shape.bytes);
    }
    port::ClosePrinter(printer);
    return kExitOk;
}

} // namespace

// A const at namespace scope is private to its source file unless declared extern first; this lets
// other sources refer to the command.
extern const Command kCapsCommand;
const Command kCapsCommand{"caps", "ask the driver a device capability", kCapsHelp, Caps};

} // namespace ktr::tool
