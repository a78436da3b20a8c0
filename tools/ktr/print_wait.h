// ktr print in the foreground: while the printer takes no data it asks the
// printer for its state and tells why the job waits, on one line that
// updates in place on a terminal (a line per change otherwise); Ctrl+C ends
// the job. A printer that does not answer is tried for a bounded time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/spooler.h"

namespace ktr::tool {

class PrintWait {
public:
    virtual ~PrintWait() = default;
    // The wait handler for the printer's documents.
    virtual port::PortWaitHandler Handler() = 0;
    // Ends the waiting line, if one is shown.
    virtual void EndLine() = 0;
    // After the job ended unfinished: tells the printer to throw away what
    // it holds of the job (a cancelled job), and the pages it took.
    virtual std::uint32_t PagesTaken(bool cancelled) = 0;
    // True once Ctrl+C was pressed.
    virtual bool Interrupted() const = 0;
};

// For printer `printer` (UTF-8) and its first port `port`; `patience`
// bounds the wait for a printer that does not answer. Ctrl+C is taken
// while the object lives.
std::unique_ptr<PrintWait> MakePrintWait(const std::string& printer, const std::string& port,
                                         std::chrono::seconds patience);

} // namespace ktr::tool
