// Printer data: named values of type DWORD, BINARY or SZ per printer, read
// and written with the spooler's result codes.
#include <cstring>

#include "platform/posix/last_error.h"
#include "platform/posix/names.h"
#include "platform/posix/printer_state.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace ktr::port {

using namespace posix;

namespace {

constexpr std::size_t kDwordSize = 4;

bool KnownType(DataType type) { return type == DataType::Sz || type == DataType::Binary || type == DataType::Dword; }

// The code for "not found" when the printer itself is still there.
std::uint32_t AbsentValue(PrinterState& printer, std::u16string_view name) {
    // A handle can outlive its printer, so this is asked first: otherwise a removed printer would
    // be reported as one that merely lacks the value.
    if (!PrinterStillExists(printer)) return kErrorInvalidHandle;
    return FailWith(kErrorFileNotFound, "printer " + Quoted(printer.name) + " has no value " + Quoted(name));
}

} // namespace

std::uint32_t GetPrinterData(PrinterHandle printer, std::u16string_view name, DataType* type, std::uint8_t* data,
                             std::uint32_t size, std::uint32_t* needed) {
    auto p = FindPrinter(printer);
    if (!p) return kErrorInvalidHandle;
    std::string key;
    if (!CheckValueName(name, key)) return kErrorInvalidParameter;
    Statement q(*p->db, "SELECT type, value FROM printer_data WHERE printer_id = ?1 AND name = ?2");
    q.Bind(1, p->printerId).Bind(2, key);
    switch (q.Next()) {
    case Statement::Step::Error: return kErrorStoreFailed;
    case Statement::Step::Done:
        if (needed) *needed = 0;
        return AbsentValue(*p, name);
    case Statement::Step::Row: break;
    }
    const auto value = q.Blob(1);
    const auto valueSize = static_cast<std::uint32_t>(value.size());
    // Size and type are handed out before the room is checked, so a caller may ask with null data,
    // learn the size and come back. A 6-byte value read into 4 bytes gives kErrorMoreData with
    // needed at 6 and nothing copied; an empty value succeeds even with null data.
    if (needed) *needed = valueSize;
    if (type) *type = static_cast<DataType>(q.Int(0));
    if (valueSize > size || (!data && valueSize > 0)) {
        return FailWith(kErrorMoreData, "value " + Quoted(name) + " needs " + std::to_string(valueSize) + " bytes");
    }
    if (valueSize > 0) std::memcpy(data, value.data(), valueSize);
    return kOk;
}

std::uint32_t SetPrinterData(PrinterHandle printer, std::u16string_view name, DataType type,
                             std::span<const std::uint8_t> data) {
    auto p = FindPrinter(printer);
    if (!p) return kErrorInvalidHandle;
    if (!CanAdminister(*p)) return kErrorAccessDenied;
    std::string key;
    if (!CheckValueName(name, key)) return kErrorInvalidParameter;
    if (!KnownType(type)) {
        return FailWith(kErrorInvalidParameter, "value type " + std::to_string(static_cast<std::uint32_t>(type)) +
                                                    " is not DWORD (4), BINARY (3) or SZ (1)");
    }
    if (type == DataType::Dword && data.size() != kDwordSize) {
        return FailWith(kErrorInvalidParameter, "a DWORD value has 4 bytes, not " + std::to_string(data.size()));
    }
    if (data.size() > kMaxValueBytes) {
        return FailWith(kErrorInvalidParameter, "a value holds at most " + std::to_string(kMaxValueBytes) +
                                                    " bytes, not " + std::to_string(data.size()));
    }

    Transaction tx(*p->db);
    if (!tx.ok()) return kErrorStoreFailed;
    // Asked inside the transaction, so that the check and the write belong together; returning
    // here leaves it uncommitted.
    if (!PrinterStillExists(*p)) return kErrorInvalidHandle;
    // Adds or replaces in one statement: a name the printer already has gets the new type along
    // with the new bytes, so the two always match. The conflict clause needs a unique key over
    // printer_id and name.
    Statement upsert(*p->db,
                     "INSERT INTO printer_data (printer_id, name, type, value) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT (printer_id, name) DO UPDATE SET type = excluded.type, value = excluded.value");
    upsert.Bind(1, p->printerId).Bind(2, key).Bind(3, static_cast<std::int64_t>(type)).BindBlob(4, data);
    if (upsert.Next() == Statement::Step::Error || !tx.Commit()) return kErrorStoreFailed;
    return kOk;
}

std::uint32_t DeletePrinterData(PrinterHandle printer, std::u16string_view name) {
    auto p = FindPrinter(printer);
    if (!p) return kErrorInvalidHandle;
    if (!CanAdminister(*p)) return kErrorAccessDenied;
    std::string key;
    if (!CheckValueName(name, key)) return kErrorInvalidParameter;
    Transaction tx(*p->db);
    if (!tx.ok()) return kErrorStoreFailed;
    Statement remove(*p->db, "DELETE FROM printer_data WHERE printer_id = ?1 AND name = ?2");
    remove.Bind(1, p->printerId).Bind(2, key);
    if (remove.Next() == Statement::Step::Error) return kErrorStoreFailed;
    // With no row removed there is nothing to commit, and AbsentValue tells a missing name from a
    // missing printer.
    if (p->db->Changes() == 0) return AbsentValue(*p, name);
    if (!tx.Commit()) return kErrorStoreFailed;
    return kOk;
}

// Opens a unit on the handle or joins the one already open: only the outermost begin starts a
// transaction, inner ones just raise unitDepth. Each begin that returns kOk needs its own
// EndPrinterDataUnit; a failed one leaves the depth unchanged and must not be ended.
std::uint32_t BeginPrinterDataUnit(PrinterHandle printer, DataUnit kind) {
    auto p = FindPrinter(printer);
    if (!p) return kErrorInvalidHandle;
    if (kind != DataUnit::Read && kind != DataUnit::Edit) {
        return FailWith(kErrorInvalidParameter, "a printer-data unit reads or edits");
    }
    if (kind == DataUnit::Edit && !CanAdminister(*p)) return kErrorAccessDenied;
    if (p->unitDepth > 0) {
        // A joined unit keeps the outer kind, so a read may sit inside an edit, but an edit inside
        // a read would have to write in a transaction opened for reading.
        if (kind == DataUnit::Edit && p->unitKind == DataUnit::Read) {
            return FailWith(kErrorInvalidParameter, "an edit cannot begin inside a read of the printer's data");
        }
        ++p->unitDepth;
        return kOk;
    }
    // Held locally until the printer is confirmed, so a failure leaves the handle without a unit.
    auto unit = std::make_unique<Transaction>(
        *p->db, kind == DataUnit::Edit ? Transaction::Kind::Write : Transaction::Kind::Read);
    if (!unit->ok()) return kErrorStoreFailed;
    if (!PrinterStillExists(*p)) return kErrorInvalidHandle;
    p->unit = std::move(unit);
    p->unitKind = kind;
    p->unitDepth = 1;
    p->unitFailed = false;
    return kOk;
}

// Closes one level; only the last commits or rolls back. With an edit begun twice, ending the
// inner one with commit false returns kOk at depth 1, and ending the outer one with commit true
// then rolls everything back and returns kErrorStoreFailed.
std::uint32_t EndPrinterDataUnit(PrinterHandle printer, bool commit) {
    auto p = FindPrinter(printer);
    if (!p) return kErrorInvalidHandle;
    if (p->unitDepth == 0) return FailWith(kErrorInvalidParameter, "no printer-data unit is open on the handle");
    if (!commit) p->unitFailed = true;
    if (--p->unitDepth > 0) return kOk;
    // Taken off the handle before the outcome is known, so a new unit can begin even after a
    // failed Commit.
    auto unit = std::move(p->unit);
    const bool undone = p->unitFailed;
    p->unitFailed = false;
    if (undone) {
        unit.reset(); // rolls back
        // An error only for a caller who asked to keep an edit; one who asked to undo, or whose
        // unit only read, has lost nothing.
        return p->unitKind == DataUnit::Edit && commit
                   ? FailWith(kErrorStoreFailed, "a part of the edit failed, so none of it was kept")
                   : kOk;
    }
    return unit->Commit() ? kOk : kErrorStoreFailed;
}

std::optional<std::vector<std::u16string>> ListPrinterData(PrinterHandle printer) {
    auto p = FindPrinter(printer);
    // nullopt means that the handle is unknown or its printer is gone, not that the printer has no
    // values.
    if (!p || !PrinterStillExists(*p)) return std::nullopt;
    Statement q(*p->db, "SELECT name FROM printer_data WHERE printer_id = ?1 ORDER BY name");
    q.Bind(1, p->printerId);
    return ReadNames(q);
}

} // namespace ktr::port
