// ktr devmode: the driver's device mode records as files: the default of a
// printer, validation and repair against a printer, and every field shown.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/stored_value.h"
#include "ui/core/records.h"
#include "ui/zrt45ui.h"

namespace ktr::tool {

namespace {

// Record files larger than this are not read: a record is 1384 bytes.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Reads the file whole and unconverted. Only the upper limit is checked here: an empty or short
// file succeeds, and the caller decides what its length means.
bool ReadRecordFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // The stream-buffer iterators copy every byte, including those that formatted reading would
    // skip as white space.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() > kMaxFileBytes) {
        error = path + " is too large for a device mode";
        return false;
    }
    return true;
}

// Writes the structure's memory as it stands, so the file layout is the layout of DevMode and the
// file is sizeof(DevMode) bytes long. An existing file is replaced.
bool WriteRecordFile(const std::string& path, const DevMode& dm) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&dm), sizeof dm);
    // A stream that failed to open or to write stays failed, so this one test covers opening,
    // writing and flushing.
    return static_cast<bool>(out.flush());
}

// Shared by two sub-commands: default insists on the option, validate writes a file only when it
// is given.
constexpr OptionSpec kOutputOption[] = {{"output", true}};

constexpr std::string_view kDefaultHelp =
    "usage: ktr devmode default [PRINTER] -o FILE [-q]\n"
    "\n"
    "Writes the driver's default device mode for PRINTER (1384 bytes) to FILE.\n";

// Gets the record from the driver itself. The output option is checked before the printer is
// opened, and the file is created only once the record is complete, so a failed conversion leaves
// an existing FILE alone.
int Default(Arguments args) {
    int code = 0;
    const auto parsed = ParsePrinterCommandLine("devmode default", kDefaultHelp, args, kOutputOption, 1, 1, code);
    if (!parsed) return code;
    const auto output = parsed->Value("output");
    if (!output) return UsageError("devmode default", "missing -o FILE");
    OpenedPrinter printer(FromUtf8(parsed->positional[0]), port::PrinterAccess::Use);
    if (!printer) return Failure("devmode default", port::LastError());
    const std::u16string name = FromUtf8(parsed->positional[0]);
    DevMode dm{};
    // Passed by address along with the buffer; it tells the driver how much room `dm` has.
    std::int32_t size = sizeof dm;
    // There is no source record to convert, hence the nullptr: CDM_DRIVER_DEFAULT asks for the
    // driver's defaults.
    if (!DrvConvertDevMode(name.c_str(), nullptr, &dm, &size, CDM_DRIVER_DEFAULT)) {
        return Failure("devmode default", "the model's defaults cannot be had");
    }
    if (!WriteRecordFile(std::string(*output), dm))
        return Failure("devmode default", "cannot write " + std::string(*output));
    if (!parsed->quiet) {
        std::cout << "wrote the default device mode of '" << parsed->positional[0] << "' (" << sizeof dm
                  << " bytes) to " << *output << "\n";
    }
    return kExitOk;
}

// "name: old -> new" for each field that differs between the records.
std::vector<std::string> ChangedFields(const DevMode& before, const DevMode& after);

constexpr std::string_view kValidateHelp =
    "usage: ktr devmode validate [PRINTER] FILE [-o OUT]\n"
    "\n"
    "Validates the device mode in FILE against PRINTER, as the driver does\n"
    "before it uses a record, and repairs it. Exits 0 when the record is\n"
    "usable, lists each field the repair changed (old -> new) and writes the\n"
    "repaired record to OUT; exits 1 when it is not usable.\n";

// Works in two driver calls: DevQueryPrintEx decides whether the record is usable, and only then
// does DrvDocumentPropertySheets produce the repaired copy. The input record and the repaired one
// are kept apart so that ChangedFields can compare them afterwards.
int Validate(Arguments args) {
    int code = 0;
    const auto parsed = ParsePrinterCommandLine("devmode validate", kValidateHelp, args, kOutputOption, 2, 2, code);
    if (!parsed) return code;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadRecordFile(std::string(parsed->positional[1]), bytes, error)) return Failure("devmode validate", error);
    OpenedPrinter printer(FromUtf8(parsed->positional[0]), port::PrinterAccess::Use);
    if (!printer) return Failure("devmode validate", port::LastError());
    // A record cut short would be asked about with zeros for its missing
    // part; the spooler never holds one.
    if (bytes.size() < kDevModeSize) {
        return Failure("devmode validate", std::string(parsed->positional[1]) + " is not usable: it holds " +
                                               std::to_string(bytes.size()) + " of the record's " +
                                               std::to_string(kDevModeSize) + " bytes");
    }
    // Asked the way the spooler asks, then repaired the way the
    // document-properties call repairs a usable record.
    DevMode in{};
    CopyDevModeIn(bytes, in);
    DEVQUERYPRINT_INFO query{};
    query.cbSize = sizeof query;
    query.hPrinter = printer.get();
    query.pDevMode = &in;
    // This call only gives a verdict. A refusal ends the command with kExitFailure, before
    // anything is repaired or written.
    if (!DevQueryPrintEx(&query)) {
        return Failure("devmode validate", std::string(parsed->positional[1]) + " is not usable on '" +
                                               std::string(parsed->positional[0]) + "'");
    }
    // The repaired record goes to its own buffer; pointing pdmOut at `in` would lose the old
    // values that the report needs.
    DevMode dm{};
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer.get();
    header.pdmIn = &in;
    header.pdmOut = &dm;
    header.cbOut = sizeof dm;
    // One record in, one record out. No prompt flag is set, so no dialog is asked for.
    header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
    // With a null first argument the second one carries the header's address, and the driver
    // merges the records without showing any pages. Only a result of 1 counts as success.
    if (DrvDocumentPropertySheets(nullptr, reinterpret_cast<std::intptr_t>(&header)) != 1) {
        return Failure("devmode validate", "the record cannot be repaired");
    }
    // An empty list means that no field reads differently after the repair, which gives "usable,
    // nothing repaired".
    const auto changes = ChangedFields(in, dm);
    std::cout << "usable" << (changes.empty() ? ", nothing repaired" : ", repaired:") << "\n";
    for (const auto& line : changes) std::cout << "  " << line << "\n";
    // The report is already printed at this point, so a file that cannot be written still turns
    // the exit code into kExitFailure after "usable" has been shown.
    if (const auto output = parsed->Value("output")) {
        if (!WriteRecordFile(std::string(*output), dm))
            return Failure("devmode validate", "cannot write " + std::string(*output));
        // --quiet drops only this line; the verdict and the list of changes are the command's
        // result and are printed regardless.
        if (!parsed->quiet) std::cout << "wrote the repaired record to " << *output << "\n";
    }
    return kExitOk;
}

// ---------------------------------------------------------------------------
// Every field by name.

enum class Kind { U16, I16, U32, I32, Text, Bytes };

// Tells Shown where a field lies in the record and how to read it. The numeric kinds imply their
// own width and leave count at 0.
struct Field {
    const char* name;
    // Counted from the start of DevMode, for members of the nested records too.
    std::size_t offset;
    Kind kind;
    std::size_t count; // characters of Text, bytes of Bytes
};

// The member's name serves both as the label and for offsetof, so a renamed member stops the build
// instead of showing the wrong bytes. The kind is not checked against the member: it must match in
// width and sign, because Shown copies 2 or 4 bytes on its word alone.
#define KTR_FIELD(name, kind) \
    { #name, offsetof(DevMode, name), Kind::kind, 0 }
// Text is counted in 16-bit characters, so a member of 64 bytes gets a count of 32.
#define KTR_TEXT(name) \
    { #name, offsetof(DevMode, name), Kind::Text, sizeof(DevMode::name) / 2 }
// The offset is the nested record's place in DevMode plus the member's place in the nested record;
// the label carries the prefix so that it stays unique.
#define KTR_PAPER(name, kind) \
    { "currentPaper." #name, offsetof(DevMode, currentPaper) + offsetof(PaperRecord, name), Kind::kind, 0 }
// Works like KTR_PAPER, but with a fixed kind: each member listed through it is read as a signed
// 32-bit number.
#define KTR_COLOUR(name) \
    { "colourBlock." #name, offsetof(DevMode, colourBlock) + offsetof(ColourBlock, name), Kind::I32, 0 }

// Both Show and ChangedFields walk this table, and its order is the order of their output. A
// member left out here is neither listed nor reported as repaired, so a new DevMode field needs a
// line of its own. Byte ranges and members that the macros don't fit are written out by hand.
const Field kFields[] = {
    KTR_TEXT(dmDeviceName),
    KTR_FIELD(dmSpecVersion, U16),
    KTR_FIELD(dmDriverVersion, U16),
    KTR_FIELD(dmSize, U16),
    KTR_FIELD(dmDriverExtra, U16),
    KTR_FIELD(dmFields, U32),
    KTR_FIELD(dmOrientation, I16),
    KTR_FIELD(dmPaperSize, I16),
    KTR_FIELD(dmPaperLength, I16),
    KTR_FIELD(dmPaperWidth, I16),
    KTR_FIELD(dmScale, I16),
    KTR_FIELD(dmCopies, I16),
    KTR_FIELD(dmDefaultSource, I16),
    KTR_FIELD(dmPrintQuality, I16),
    KTR_FIELD(dmColor, I16),
    KTR_FIELD(dmDuplex, I16),
    KTR_FIELD(dmYResolution, I16),
    KTR_FIELD(dmTTOption, I16),
    KTR_FIELD(dmCollate, I16),
    KTR_TEXT(dmFormName),
    KTR_FIELD(dmLogPixels, U16),
    KTR_FIELD(dmBitsPerPel, U32),
    KTR_FIELD(dmPelsWidth, U32),
    KTR_FIELD(dmPelsHeight, U32),
    KTR_FIELD(dmNup, U32),
    KTR_FIELD(dmDisplayFrequency, U32),
    KTR_FIELD(dmICMMethod, U32),
    KTR_FIELD(dmICMIntent, U32),
    KTR_FIELD(dmMediaType, U32),
    KTR_FIELD(dmDitherType, U32),
    KTR_FIELD(dmReserved1, U32),
    KTR_FIELD(dmReserved2, U32),
    KTR_FIELD(dmPanningWidth, U32),
    KTR_FIELD(dmPanningHeight, U32),
    KTR_TEXT(signature),
    KTR_FIELD(reserved232, U32),
    KTR_FIELD(jobEndValue, U32),
    KTR_FIELD(paperOptionA, U32),
    KTR_FIELD(inchUnits, U32),
    KTR_FIELD(scalingOn, U32),
    KTR_FIELD(rotate180, U32),
    KTR_PAPER(paperTag, U32),
    KTR_PAPER(paperNumber, U32),
    {"currentPaper.paperName", offsetof(DevMode, currentPaper) + offsetof(PaperRecord, paperName), Kind::Text, 64},
    KTR_PAPER(fieldMask, U32),
    KTR_PAPER(paperKind, U32),
    KTR_PAPER(reserved144, U32),
    KTR_PAPER(paperWidth, U32),
    KTR_PAPER(paperLength, U32),
    KTR_PAPER(printableWidth, U32),
    KTR_PAPER(printableLength, U32),
    KTR_PAPER(topMargin, U32),
    KTR_PAPER(bottomMargin, U32),
    KTR_PAPER(leftMargin, U32),
    KTR_PAPER(rightMargin, U32),
    KTR_PAPER(labelGap, U32),
    KTR_PAPER(leftLiner, U32),
    KTR_PAPER(rightLiner, U32),
    KTR_PAPER(unitsInch, U32),
    {"currentPaper.reserved196", offsetof(DevMode, currentPaper) + 196, Kind::Bytes, 12},
    KTR_PAPER(notPrintable, U32),
    {"currentPaper.reserved212", offsetof(DevMode, currentPaper) + 212, Kind::Bytes, 12},
    KTR_FIELD(paperCount, U32),
    KTR_FIELD(paperOptionD, U32),
    KTR_COLOUR(planeCount),
    KTR_COLOUR(substitutionOn),
    KTR_COLOUR(cyanBalance),
    KTR_COLOUR(magentaBalance),
    KTR_COLOUR(yellowBalance),
    KTR_COLOUR(blackBalance),
    KTR_COLOUR(density),
    KTR_COLOUR(contrast),
    KTR_COLOUR(matchingMode),
    KTR_COLOUR(matchingTable),
    KTR_COLOUR(gammaSelect),
    KTR_COLOUR(halftoneMethod),
    KTR_COLOUR(mediaCode),
    KTR_COLOUR(matchingOff),
    KTR_COLOUR(monochrome),
    KTR_COLOUR(toneSelect),
    KTR_COLOUR(vivid),
    KTR_COLOUR(sharpness),
    {"colourBlock.matchingParams", offsetof(DevMode, colourBlock) + offsetof(ColourBlock, matchingParams), Kind::Bytes,
     4},
    KTR_COLOUR(targetFlags),
    KTR_COLOUR(processFlags),
    {"colourBlock.reserved572", offsetof(DevMode, colourBlock) + offsetof(ColourBlock, reserved572), Kind::Bytes, 12},
    KTR_TEXT(entrySetName),
    KTR_FIELD(entrySetNumber, U32),
    KTR_FIELD(pagesPerSide, U32),
    KTR_FIELD(pageBorder, U32),
    KTR_FIELD(pageOrder, U32),
    KTR_FIELD(cutControl, U32),
    KTR_FIELD(cutValue, U32),
    KTR_FIELD(cutInterval, U32),
    KTR_FIELD(cutFlags, U32),
    KTR_FIELD(formMode, U32),
    KTR_FIELD(formOption, U32),
    KTR_TEXT(formName),
    KTR_TEXT(formPath),
    KTR_FIELD(formPage, U32),
    KTR_FIELD(reserved1340, U32),
    KTR_FIELD(formJobKind, U32),
    KTR_FIELD(monoBands, U32),
    KTR_FIELD(formPreview, U32),
    KTR_FIELD(mediaNumber, U32),
    KTR_FIELD(orientationFlags, U32),
    {"reserved1364", offsetof(DevMode, reserved1364), Kind::Bytes, 20},
};

#undef KTR_FIELD
#undef KTR_TEXT
#undef KTR_PAPER
#undef KTR_COLOUR

// Flag words read better in hexadecimal.
bool ShownInHex(std::string_view name) {
    // Matched against the label in kFields, so a nested field needs its prefix, and a renamed
    // member must be renamed here as well. Shown asks only for 32-bit kinds; a 16-bit field added
    // here would still appear in decimal.
    return name == "dmFields" || name == "paperOptionA" || name == "cutFlags" || name == "formMode" ||
           name == "formPage" || name == "orientationFlags" || name == "colourBlock.processFlags";
}

// Turns one field into text. `record` must point to a whole DevMode, as the offset and width are
// used without a bounds check. ChangedFields compares these texts, so the format also decides what
// counts as a change.
std::string Shown(const Field& f, const std::uint8_t* record) {
    const std::uint8_t* p = record + f.offset;
    // 255 becomes "0xFF". The longest result, "0x" with eight digits and the terminator, takes 11
    // of the 16 characters.
    auto hex = [](std::uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", v);
        return std::string(text);
    };
    switch (f.kind) {
    case Kind::U16: {
        std::uint16_t v;
        // The value is copied out with memcpy because p is a plain byte pointer; this avoids
        // reading through a pointer of another type and makes no demand on alignment.
        std::memcpy(&v, p, 2);
        return std::to_string(v);
    }
    case Kind::I16: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return std::to_string(v);
    }
    case Kind::U32: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return ShownInHex(f.name) ? hex(v) : std::to_string(v);
    }
    case Kind::I32: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        // The cast keeps the bit pattern, so a negative flag word such as -1 appears as
        // 0xFFFFFFFF.
        return ShownInHex(f.name) ? hex(static_cast<std::uint32_t>(v)) : std::to_string(v);
    }
    case Kind::Text: {
        std::u16string text(f.count, u'\0');
        std::memcpy(text.data(), p, f.count * 2);
        // Cuts the text at its first terminator. If there is none, find returns npos, the minimum
        // is the full length, and all f.count characters are kept.
        text.resize(std::min(text.find(u'\0'), text.size()));
        return "\"" + ToUtf8(text) + "\"";
    }
    case Kind::Bytes: {
        std::string out;
        for (std::size_t i = 0; i < f.count; ++i) {
            // Exactly enough for a blank, two hex digits and the terminator. The first byte has no
            // blank before it, so 0x0A and 0xFF give "0A FF".
            char b[4];
            std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", p[i]);
            out += b;
        }
        return out;
    }
    }
    return {};
}

// Compares the fields as Shown writes them rather than byte by byte, so a line never shows the
// same text on both sides. A difference after a text's terminator therefore does not count. A
// changed copy count reads, for example, "dmCopies: 0 -> 1".
std::vector<std::string> ChangedFields(const DevMode& before, const DevMode& after) {
    std::vector<std::string> lines;
    const auto* a = reinterpret_cast<const std::uint8_t*>(&before);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&after);
    for (const auto& f : kFields) {
        const auto old = Shown(f, a);
        const auto now = Shown(f, b);
        if (old != now) lines.push_back(std::string(f.name) + ": " + old + " -> " + now);
    }
    return lines;
}

constexpr std::string_view kShowHelp =
    "usage: ktr devmode show FILE\n"
    "\n"
    "Lists every field of the device mode in FILE by name. A file shorter than\n"
    "a record is shown as far as it declares itself; the rest reads as zero.\n";

// Needs no printer, so it uses the plain parser. Unlike Validate it accepts a file shorter than a
// record and lists whatever could be copied.
int Show(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("devmode show", kShowHelp, args, {}, 1, 1, code);
    if (!parsed) return code;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadRecordFile(std::string(parsed->positional[0]), bytes, error)) return Failure("devmode show", error);
    // Zeroed first, because the copy may cover only part of the record and every field is listed
    // afterwards.
    DevMode dm{};
    const std::size_t copied = CopyDevModeIn(bytes, dm);
    // The leading # sets this line apart from the fields. A record that is not this driver's is
    // only labelled as such; its fields are listed all the same.
    std::cout << "# " << copied << " of " << bytes.size() << " bytes"
              << (IsDriverDevMode(bytes) ? ", this driver's record" : ", not this driver's record") << "\n";
    // Values line up two blanks after the longest label, nested prefixes included.
    std::size_t width = 0;
    for (const auto& f : kFields) width = std::max(width, std::strlen(f.name));
    const auto* record = reinterpret_cast<const std::uint8_t*>(&dm);
    for (const auto& f : kFields) {
        std::cout << f.name << std::string(width - std::strlen(f.name) + 2, ' ') << Shown(f, record) << "\n";
    }
    return kExitOk;
}

const Command kSubcommands[] = {
    {"default", "write a printer's default device mode to a file", kDefaultHelp, Default},
    {"validate", "validate and repair a device mode file against a printer", kValidateHelp, Validate},
    {"show", "list every field of a device mode file", kShowHelp, Show},
};

constexpr std::string_view kDevModeHelp =
    "usage: ktr devmode SUB-COMMAND ...\n"
    "\n"
    "The driver's device mode records (1384 bytes) as files.\n";

} // namespace

// As with the other groups, extern comes first so that the const object is visible to the table in
// commands.cpp.
extern const Command kDevModeCommand;
const Command kDevModeCommand{"devmode", "default, validate and show device mode records", kDevModeHelp,
                              RunGroup<kDevModeCommand, kSubcommands>};

} // namespace ktr::tool
