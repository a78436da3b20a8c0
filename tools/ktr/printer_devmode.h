// The device mode a printer's settings commands edit: the one stored with
// the printer when it is this driver's and valid, else the defaults.
#pragma once

#include <string>

#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr::tool {

bool ReadPrinterDevMode(port::PrinterHandle printer, DevMode& out, std::string& error);
bool StorePrinterDevMode(port::PrinterHandle printer, const DevMode& dm, std::string& error);

// A message of the driver's rules on one line: line breaks become spaces.
std::string OneLine(std::u16string_view text);
// A text of the driver with its "\r\n" line ends as "\n".
std::string WithNewlines(std::u16string_view text);

} // namespace ktr::tool
