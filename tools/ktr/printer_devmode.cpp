#include "tools/ktr/printer_devmode.h"

#include <cstring>

#include "platform/text.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/devmode_validation.h"

namespace ktr::tool {

bool ReadPrinterDevMode(port::PrinterHandle printer, DevMode& out, std::string& error) {
    port::PrinterInfo2 info;
    if (port::GetPrinterInfo(printer, info) && info.devMode.size() == sizeof(DevMode) &&
        IsDriverDevMode(std::span<const std::uint8_t>(info.devMode))) {
        DevMode stored{};
        std::memcpy(&stored, info.devMode.data(), sizeof stored);
        if (ValidateDevMode(stored, printer)) {
            out = stored;
            return true;
        }
    }
    if (!BuildDefaultDevMode(printer, out)) {
        error = "the printer's default settings cannot be had";
        return false;
    }
    return true;
}

bool StorePrinterDevMode(port::PrinterHandle printer, const DevMode& dm, std::string& error) {
    if (!port::SetPrinterDevMode(printer, BytesOf(dm))) {
        error = "cannot store the settings: " + port::LastError();
        return false;
    }
    return true;
}

std::string OneLine(std::u16string_view text) {
    std::string out;
    for (char c : ToUtf8(text)) {
        if (c == '\r') continue;
        if (c == '\n') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

std::string WithNewlines(std::u16string_view text) {
    std::string out;
    for (char c : ToUtf8(text)) {
        if (c != '\r') out.push_back(c);
    }
    return out;
}

} // namespace ktr::tool
