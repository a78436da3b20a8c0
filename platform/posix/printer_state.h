// What stands behind a printer handle, and the table of live handles, so a
// closed or made-up handle is refused instead of followed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "platform/posix/ports.h"
#include "platform/posix/store_database.h"
#include "platform/spooler.h"

namespace ktr::port::posix {

// The spooler document open on a handle.
struct OpenDocument {
    std::uint32_t jobId = 0;
    std::unique_ptr<PortWriter> writer;
    std::uint64_t written = 0;
    std::uint32_t pages = 0;
    std::chrono::steady_clock::time_point lastCancelCheck;
    bool waiting = false; // the job's record says it waits, and why
    std::string waitReason;
};

struct PrinterState {
    std::mutex mutex;             // one call at a time on a handle
    std::unique_ptr<Database> db; // each handle has its own connection
    std::int64_t printerId = 0;
    std::u16string name;
    PrinterAccess access = PrinterAccess::Use;
    std::unique_ptr<OpenDocument> document;
    PortWaitHandler waitHandler;
    std::function<void(std::span<const std::uint8_t>)> documentCopy; // SetDocumentCopy
    // The printer-data unit open on the handle (BeginPrinterDataUnit):
    // its transaction, how deeply units are nested, and whether an inner
    // one ended uncommitted. Declared after `db`, so it ends first.
    std::unique_ptr<Transaction> unit;
    DataUnit unitKind = DataUnit::Read;
    int unitDepth = 0;
    bool unitFailed = false;
};

// A handle's state, locked for the length of one call.
class LockedPrinter {
public:
    LockedPrinter() = default;
    explicit LockedPrinter(std::shared_ptr<PrinterState> state) : state_(std::move(state)), lock_(state_->mutex) {}
    explicit operator bool() const { return state_ != nullptr; }
    PrinterState* operator->() const { return state_.get(); }
    PrinterState& operator*() const { return *state_; }

private:
    std::shared_ptr<PrinterState> state_;
    std::unique_lock<std::mutex> lock_;
};

PrinterHandle RegisterPrinter(std::shared_ptr<PrinterState> state);
// Null, with the failure text set, for a handle that is not open.
LockedPrinter FindPrinter(PrinterHandle handle);
// Takes the handle out of the table; null when it was not open.
std::shared_ptr<PrinterState> ReleasePrinter(PrinterHandle handle);

// Fails (failure text set) unless the handle may change the printer.
bool CanAdminister(const PrinterState& printer);
// Fails (failure text set) when the printer was removed since the handle
// was opened.
bool PrinterStillExists(PrinterState& printer);

} // namespace ktr::port::posix
