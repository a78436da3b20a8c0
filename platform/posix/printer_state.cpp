/*
 * Keeps the process's open printer handles and gives out the state behind them. A state is
 * registered under a new number, found by that number for each call, and finally released from the
 * table. The table's mutex covers only the map, while the state's own mutex is held for a whole
 * call through the LockedPrinter. The two checks at the end work on a state that was already
 * found.
 */
#include "platform/posix/printer_state.h"

#include <unordered_map>

#include "platform/posix/last_error.h"

namespace ktr::port::posix {

namespace {

// Handles are numbers never given out twice, so a stale handle cannot reach
// a printer opened later.
struct HandleTable {
    std::mutex mutex;
    // Starts at 1 because 0 would become a null handle, which OpenPrinter returns for failure.
    std::uintptr_t next = 1;
    std::unordered_map<std::uintptr_t, std::shared_ptr<PrinterState>> open;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

} // namespace

PrinterHandle RegisterPrinter(std::shared_ptr<PrinterState> state) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    const auto id = table.next++;
    table.open.emplace(id, std::move(state));
    return reinterpret_cast<PrinterHandle>(id);
}

LockedPrinter FindPrinter(PrinterHandle handle) {
    std::shared_ptr<PrinterState> state;
    {
        auto& table = Table();
        std::lock_guard lock(table.mutex);
        const auto it = table.open.find(reinterpret_cast<std::uintptr_t>(handle));
        // The copied pointer keeps the state alive if another thread closes the handle right after
        // the table is unlocked.
        if (it != table.open.end()) state = it->second;
    }
    if (!state) {
        Fail("not an open printer handle");
        return {};
    }
    // Waits for the state's mutex only after the table's is released; otherwise a long call on one
    // printer would hold up lookups for the others.
    return LockedPrinter(std::move(state));
}

std::shared_ptr<PrinterState> ReleasePrinter(PrinterHandle handle) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.open.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table.open.end()) {
        Fail("not an open printer handle");
        return nullptr;
    }
    // The state comes back unlocked, and a call that found it earlier may still be running, so the
    // caller must take its mutex before using it.
    auto state = std::move(it->second);
    table.open.erase(it);
    return state;
}

bool CanAdminister(const PrinterState& printer) {
    if (printer.access == PrinterAccess::Administer) return true;
    return Fail("access denied: printer " + Quoted(printer.name) + " was opened for use, not to administer it");
}

bool PrinterStillExists(PrinterState& printer) {
    Statement q(*printer.db, "SELECT 1 FROM printers WHERE id = ?1");
    q.Bind(1, printer.printerId);
    switch (q.Next()) {
    case Statement::Step::Row: return true;
    case Statement::Step::Done: return Fail("printer " + Quoted(printer.name) + " has been removed");
    case Statement::Step::Error: return false;
    }
    return false;
}

} // namespace ktr::port::posix
