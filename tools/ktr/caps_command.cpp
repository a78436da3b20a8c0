// ktr caps: asks the driver one capability question through its entry
// point, as the spooler and applications do, and shows the answer.
#include <algorithm>
#include <cstdint>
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
    "usage: ktr caps PRINTER INDEX\n"
    "\n"
    "Asks the driver's device capabilities for INDEX (1 fields, 2 paper numbers,\n"
    "3 paper sizes, 4/5 minimum/maximum extent, 6 bins, 12 bin names,\n"
    "13 resolutions, 16 paper names, 18 copies, 29 media ready, 33 pages per\n"
    "sheet, ...). Prints the result, then the entries the answer writes, one\n"
    "per line. A result of 0xFFFFFFFF (not answered) exits 1.\n";

// How an index's output is laid out: entries of `bytes` each, shown by
// `show`; a fixed count when the result is not the count.
struct OutputShape {
    std::uint32_t bytes = 0;
    std::uint32_t fixedCount = 0;
    void (*show)(const std::uint8_t* entry) = nullptr;
};

template <typename T>
T Read(const std::uint8_t* p) {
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
    name.resize(std::min(name.find(u'\0'), name.size()));
    std::cout << ToUtf8(name) << "\n";
}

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

int Caps(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("caps", kCapsHelp, args, {}, 2, 2, code);
    if (!parsed) return code;
    const std::u16string name = FromUtf8(parsed->positional[0]);
    const std::string indexText(parsed->positional[1]);
    char* end = nullptr;
    const unsigned long index = std::strtoul(indexText.c_str(), &end, 0);
    if (indexText.empty() || *end != '\0' || index > 0xFFFF) return UsageError("caps", "INDEX must be a number");

    const port::PrinterHandle printer = port::OpenPrinter(name, port::PrinterAccess::Use);
    if (printer == nullptr) return Failure("caps", port::LastError());
    const auto i = static_cast<std::uint16_t>(index);
    const OutputShape shape = ShapeOf(i);
    std::uint32_t result = DrvDeviceCapabilities(printer, name.c_str(), i, nullptr, nullptr);
    std::vector<std::uint8_t> output;
    std::uint32_t entries = 0;
    if (result != kCapabilityFailed && shape.bytes != 0) {
        entries = shape.fixedCount ? shape.fixedCount : result;
        if (entries > kMaxEntries) {
            port::ClosePrinter(printer);
            return Failure("caps", "the answer claims " + std::to_string(entries) + " entries");
        }
        output.assign(std::size_t{entries} * shape.bytes + shape.bytes, 0);
        result = DrvDeviceCapabilities(printer, name.c_str(), i, output.data(), nullptr);
    }
    port::ClosePrinter(printer);
    if (result == kCapabilityFailed) {
        std::cout << "result: 0xFFFFFFFF (not answered)\n";
        return kExitFailure;
    }
    std::cout << "result: " << result << "\n";
    for (std::uint32_t e = 0; e < entries; ++e) shape.show(output.data() + std::size_t{e} * shape.bytes);
    return kExitOk;
}

} // namespace

extern const Command kCapsCommand;
const Command kCapsCommand{"caps", "ask the driver a device capability", kCapsHelp, Caps};

} // namespace ktr::tool
