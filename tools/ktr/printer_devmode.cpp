/*
 * Wraps the reading and storing of a printer's device mode so that callers get a ready error text,
 * and turns the driver's texts into UTF-8 with line ends fit for a terminal.
 */
#include "tools/ktr/printer_devmode.h"

#include "platform/text.h"
#include "ui/core/stored_devmode.h"

namespace ktr::tool {

bool ReadPrinterDevMode(port::PrinterHandle printer, DevMode& out, std::string& error) {
    if (!ReadStoredDevMode(printer, out)) {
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
        // A run of spaces and line breaks shrinks to one space, so "a\r\n\r\nb" becomes "a b". A
        // run at the start also leaves one.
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
