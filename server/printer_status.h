// A printer's state as IPP shows it, read from the printer through the
// port library's link as the status monitor reads it: printer-state-reasons,
// the four inks as supplies, and the words for why it cannot print (those
// of `ktr print`'s waiting line and `ktr status`).
//
// While a printer cannot print its queue is held: PAPPL starts no job on a
// stopped printer, so its jobs stay pending (job-state-reasons
// printer-stopped, the reason in job-state-message) instead of being taken
// into PAPPL's retry loop as "processing".
#pragma once

#include <array>
#include <cstdint>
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
    // Why it cannot print ("the printer is stopped: paper out", "the
    // printer does not answer"); empty when it can.
    std::string message;
    // The printer's own job counter (0 when no job is open) and the pages
    // of that job it has printed.
    std::uint32_t printerJob = 0, pagesPrinted = 0;
};

PrinterStatus ReadPrinterStatus(port::PrinterHandle printer);
// The same for the printer's first port (the store is not asked: usable
// while a document of the printer is being written).
PrinterStatus ReadPortStatus(const std::string& portName);
// The printer's first port; empty when it cannot be read.
std::string FirstPortOf(port::PrinterHandle printer);
// The reading turned into the printer's reasons and supplies; a printer
// that cannot print has its queue held (and its jobs told why) until it
// can again.
void ApplyPrinterStatus(pappl_printer_t* printer, const PrinterStatus& status);
// Why the printer cannot print, from its last reading: empty when it can
// (or has not been read). PAPPL 1.3 keeps printer-state-message to its own
// "Idle.", "Printing.", "Stopped.", so this is what the web pages and the
// jobs' messages show.
std::string PrinterStateMessage(pappl_printer_t* printer);
// The server no longer serves the printer: what is kept of it goes.
void ForgetPrinterStatus(pappl_printer_t* printer);

} // namespace ktr::server
