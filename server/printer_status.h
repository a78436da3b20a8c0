// A printer's state as IPP shows it, read from the printer through the
// port library's link as the status monitor reads it: printer-state-reasons
// and the four inks as supplies.
#pragma once

#include <array>
#include <string>

#include <pappl/pappl.h>

#include "platform/spooler.h"

namespace ktr::server {

struct PrinterStatus {
    bool answers = false;  // the printer replied (always true for a file port)
    bool canPrint = false; // a job may start now
    bool inkKnown = false;
    pappl_preason_t reasons = PAPPL_PREASON_NONE;
    std::array<int, 4> ink{-1, -1, -1, -1}; // percent left: cyan, magenta, yellow, black
    std::string message;                    // why it cannot print, for the job's log
};

PrinterStatus ReadPrinterStatus(port::PrinterHandle printer);
// The same for the printer's first port (the store is not asked: usable
// while a document of the printer is being written).
PrinterStatus ReadPortStatus(const std::string& portName);
// The printer's first port; empty when it cannot be read.
std::string FirstPortOf(port::PrinterHandle printer);
// The reading turned into the printer's reasons and supplies.
void ApplyPrinterStatus(pappl_printer_t* printer, const PrinterStatus& status);

} // namespace ktr::server
