// Printers: opening and closing handles, level-2 information and the
// device mode, and the store's administration (add, remove, list).
#include <sqlite3.h>

#include "platform/posix/drivers.h"
#include "platform/posix/jobs.h"
#include "platform/posix/last_error.h"
#include "platform/posix/names.h"
#include "platform/posix/ports.h"
#include "platform/posix/printer_state.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace ktr::port {

using namespace posix;

// The handle keeps the printer's id, and later calls look the row up by it. Removing the printer
// therefore does not invalidate the handle itself; the next call that looks for the row finds it
// gone.
PrinterHandle OpenPrinter(std::u16string_view name, PrinterAccess access) {
    std::string utf8;
    if (!CheckPrinterName(name, utf8)) return nullptr;
    // Writes through the handle prepare the store first (see StartDocument).
    auto db = Database::Open(StoreUse::Read);
    if (!db) return nullptr;
    Statement q(*db, "SELECT id, name FROM printers WHERE name = ?1");
    q.Bind(1, utf8);
    switch (q.Next()) {
    case Statement::Step::Error: return nullptr;
    case Statement::Step::Done: Fail("no printer named " + Quoted(name)); return nullptr;
    case Statement::Step::Row: break;
    }
    auto state = std::make_shared<PrinterState>();
    state->printerId = q.Int(0);
    // Takes the name as the store has it, not as the caller wrote it.
    state->name = FromUtf8(q.Text(1));
    state->access = access;
    // Only ownership moves: the Database object stays at its address, so q, which was made on it,
    // still has a live connection behind it.
    state->db = std::move(db);
    return RegisterPrinter(std::move(state));
}

bool ClosePrinter(PrinterHandle printer) {
    // The handle leaves the table first, so no new call can find it while this one waits for a
    // running call to end. Of two threads closing the same handle, only one gets the state.
    auto state = ReleasePrinter(printer);
    if (!state) return false;
    // Declared after `state`, so the mutex is unlocked before the last reference to the state,
    // which contains it, can go away.
    std::lock_guard lock(state->mutex); // another thread may still be in a call
    if (state->document) AbandonDocument(*state);
    return true;
}

bool GetPrinterInfo(PrinterHandle printer, PrinterInfo2& out) {
    auto p = FindPrinter(printer);
    if (!p) return false;
    Statement q(*p->db, "SELECT name, server, share, ports, driver, attributes, devmode FROM printers WHERE id = ?1");
    q.Bind(1, p->printerId);
    switch (q.Next()) {
    case Statement::Step::Error: return false;
    case Statement::Step::Done: return Fail("printer " + Quoted(p->name) + " has been removed");
    case Statement::Step::Row: break;
    }
    // `out` is filled only once the row is there, so a failure leaves it unchanged. The column
    // numbers follow the order of the SELECT list and must change with it.
    out.printerName = FromUtf8(q.Text(0));
    out.serverName = FromUtf8(q.Text(1));
    out.shareName = FromUtf8(q.Text(2));
    out.portName = FromUtf8(q.Text(3));
    out.driverName = FromUtf8(q.Text(4));
    out.attributes = static_cast<std::uint32_t>(q.Int(5));
    out.devMode = q.Blob(6);
    return true;
}

bool SetPrinterDevMode(PrinterHandle printer, std::span<const std::uint8_t> devMode) {
    auto p = FindPrinter(printer);
    if (!p || !CanAdminister(*p)) return false;
    Transaction tx(*p->db);
    if (!tx.ok()) return false;
    Statement u(*p->db, "UPDATE printers SET devmode = ?1 WHERE id = ?2");
    u.BindBlob(1, devMode).Bind(2, p->printerId);
    if (u.Next() == Statement::Step::Error) return false;
    // SQLite counts a matched row even when the new bytes equal the old ones, so 0 can only mean
    // that the printer's row is gone.
    if (p->db->Changes() == 0) return Fail("printer " + Quoted(p->name) + " has been removed");
    return tx.Commit();
}

// All texts are checked before the store is opened for creation, so a refused printer does not
// bring a store into being.
bool AddPrinter(const NewPrinter& printer) {
    std::string name, port, driver, share, server;
    if (!CheckPrinterName(printer.name, name) || !CheckText(printer.portName, "port name", port) ||
        !CheckText(printer.driverName, "driver name", driver) || !CheckText(printer.shareName, "share name", share) ||
        !CheckText(printer.serverName, "server name", server)) {
        return false;
    }
    // Looks at the first port only, since that is where documents go: ",FILE:" is refused although
    // a port follows the comma.
    if (FirstPort(port).empty()) return Fail("printer " + Quoted(name) + " needs a port");
    if (!NormalizePortList(port)) return false;
    if (driver.empty()) return Fail("printer " + Quoted(name) + " needs a driver name");
    // The attributes follow the names, as the spooler keeps them.
    // A new printer becomes the default only through SetDefaultPrinter.
    std::uint32_t attributes = printer.attributes & ~(kAttributeShared | kAttributeNetwork | kAttributeDefault);
    // The names alone decide these bits, which were cleared above: a caller's shared bit without a
    // share name is dropped, and a share name sets it even if the caller did not.
    if (!share.empty()) attributes |= kAttributeShared;
    if (!server.empty()) attributes |= kAttributeNetwork;

    auto db = Database::Open(StoreUse::Create);
    if (!db) return false;
    Transaction tx(*db);
    // Runs in the printer's transaction, so what it writes through this connection is committed
    // only together with the new printer.
    if (!tx.ok() || !EnsureDriver(*db, driver)) return false;
    Statement insert(*db,
                     "INSERT INTO printers (name, server, share, ports, driver, attributes) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.Bind(1, name).Bind(2, server).Bind(3, share).Bind(4, port).Bind(5, driver).Bind(6, std::int64_t{attributes});
    if (insert.Next() == Statement::Step::Error) {
        // The insert itself finds a duplicate name. A SELECT beforehand would need the same
        // handling here, as another process could add the name in between.
        if (insert.lastResult() == SQLITE_CONSTRAINT_UNIQUE) {
            return Fail("a printer named " + Quoted(name) + " exists already");
        }
        return false;
    }
    return tx.Commit();
}

bool DeletePrinter(std::u16string_view name) {
    std::string utf8;
    if (!CheckPrinterName(name, utf8)) return false;
    auto db = Database::Open(StoreUse::Write);
    if (!db) return false;
    Transaction tx(*db);
    if (!tx.ok()) return false;
    // Its printer data and jobs go with it.
    Statement remove(*db, "DELETE FROM printers WHERE name = ?1");
    remove.Bind(1, utf8);
    if (remove.Next() == Statement::Step::Error) return false;
    // Without this an unknown name would count as a success, because a DELETE without a match is
    // no error.
    if (db->Changes() == 0) return Fail("no printer named " + Quoted(name));
    return tx.Commit();
}

bool ModifyPrinter(std::u16string_view name, std::u16string_view newName, std::u16string_view newPortName) {
    std::string utf8, renamed, port;
    if (!CheckPrinterName(name, utf8)) return false;
    if (!newName.empty() && !CheckPrinterName(newName, renamed)) return false;
    if (!newPortName.empty()) {
        if (!CheckText(newPortName, "port name", port)) return false;
        if (FirstPort(port).empty()) return Fail("printer " + Quoted(name) + " needs a port");
        if (!NormalizePortList(port)) return false;
    }
    auto db = Database::Open(StoreUse::Write);
    if (!db) return false;
    Transaction tx(*db);
    if (!tx.ok()) return false;
    // Printer data and jobs refer to the printer's id, not to its name.
    Statement update(*db,
                     "UPDATE printers SET name = CASE WHEN ?2 = '' THEN name ELSE ?2 END, "
                     "ports = CASE WHEN ?3 = '' THEN ports ELSE ?3 END WHERE name = ?1");
    update.Bind(1, utf8).Bind(2, renamed).Bind(3, port);
    if (update.Next() == Statement::Step::Error) {
        if (update.lastResult() == SQLITE_CONSTRAINT_UNIQUE) {
            return Fail("a printer named " + Quoted(newName) + " exists already");
        }
        return false;
    }
    if (db->Changes() == 0) return Fail("no printer named " + Quoted(name));
    return tx.Commit();
}

std::optional<std::vector<std::u16string>> ListPrinters() {
    auto db = Database::Open(StoreUse::Read);
    if (!db) return std::nullopt;
    Statement q(*db, "SELECT name FROM printers ORDER BY name");
    return ReadNames(q);
}

// An empty name only takes the mark away and leaves the store without a default printer.
bool SetDefaultPrinter(std::u16string_view name) {
    std::string utf8;
    if (!name.empty() && !CheckPrinterName(name, utf8)) return false;
    auto db = Database::Open(StoreUse::Write);
    if (!db) return false;
    Transaction tx(*db);
    if (!tx.ok()) return false;
    // Clears just the one bit: if it were 4, attributes of 13 would become 9, and the update below
    // would turn 9 back into 13. Rows without the bit are not written.
    Statement clear(*db, "UPDATE printers SET attributes = attributes & ~?1 WHERE attributes & ?1");
    clear.Bind(1, std::int64_t{kAttributeDefault});
    if (clear.Next() == Statement::Step::Error) return false;
    if (!name.empty()) {
        Statement mark(*db, "UPDATE printers SET attributes = attributes | ?1 WHERE name = ?2");
        mark.Bind(1, std::int64_t{kAttributeDefault}).Bind(2, utf8);
        if (mark.Next() == Statement::Step::Error) return false;
        // Returns before the commit, so an unknown name does not cost the old default printer its
        // mark.
        if (db->Changes() == 0) return Fail("no printer named " + Quoted(name));
    }
    return tx.Commit();
}

std::optional<std::u16string> GetDefaultPrinter() {
    auto db = Database::Open(StoreUse::Read);
    if (!db) return std::nullopt;
    // Should several rows carry the bit, the lowest id wins, so the answer stays the same from
    // call to call.
    Statement q(*db, "SELECT name FROM printers WHERE attributes & ?1 ORDER BY id LIMIT 1");
    q.Bind(1, std::int64_t{kAttributeDefault});
    switch (q.Next()) {
    case Statement::Step::Error: return std::nullopt;
    // An empty name means that no default is set; nullopt is kept for a store that could not be
    // read.
    case Statement::Step::Done: return std::u16string();
    case Statement::Step::Row: return FromUtf8(q.Text(0));
    }
    return std::nullopt;
}

} // namespace ktr::port
