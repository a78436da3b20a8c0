/*
 * Works out where a printer's driver and help file lie. GetDriverInfo finds the printer behind a
 * handle, reads its driver's row from the store, picks a folder and joins the row's file names to
 * it. EnsureDriver adds such a row with an empty directory, which leaves the folder to be chosen
 * at each lookup.
 */
#include "platform/posix/drivers.h"

#include <dlfcn.h>
#include <cstdlib>

#include "platform/posix/last_error.h"
#include "platform/posix/printer_state.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace ktr::port::posix {

namespace {

// The folder this adapter library was loaded from: every library of the
// package lands in the same folder.
std::filesystem::path AdapterFolder() {
    // Any address inside this library would do; dladdr names the file that contains it. Unlike
    // many calls, it returns 0 on failure.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&GetDriverInfo), &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    // The loader may report a relative name, which would depend on the working directory.
    auto file = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::filesystem::path() : file.parent_path();
}

// KTR_DRIVER_DIR, else the folder kept for the driver, else the adapter's.
std::filesystem::path DriverFolder(const std::string& stored) {
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("KTR_DRIVER_DIR"); dir && *dir) return dir;
    if (!stored.empty()) return stored;
    return AdapterFolder();
}

} // namespace

bool EnsureDriver(Database& db, const std::string& driverName) {
    Statement insert(db,
                     "INSERT INTO drivers (name, directory, driver_file, help_file) VALUES (?1, '', ?2, ?3) "
                     "ON CONFLICT (name) DO NOTHING");
    insert.Bind(1, driverName).Bind(2, kDefaultDriverFile).Bind(3, kDefaultHelpFile);
    // An existing row is kept unchanged, its directory and file names included, and that counts as
    // success too.
    return insert.Next() != Statement::Step::Error;
}

} // namespace ktr::port::posix

namespace ktr::port {

using namespace posix;

bool GetDriverInfo(PrinterHandle printer, DriverInfo& out) {
    auto p = FindPrinter(printer);
    if (!p) return false;
    Statement q(*p->db,
                "SELECT d.directory, d.driver_file, d.help_file FROM printers p "
                "JOIN drivers d ON d.name = p.driver WHERE p.id = ?1");
    q.Bind(1, p->printerId);
    switch (q.Next()) {
    case Statement::Step::Error: return false;
    case Statement::Step::Done:
        // The join finds nothing either when the printer's row is gone or when its driver has no
        // row; this check tells the two apart.
        if (!PrinterStillExists(*p)) return false;
        return Fail("printer " + Quoted(p->name) + " names a driver the store does not know");
    case Statement::Step::Row: break;
    }
    const auto folder = DriverFolder(q.Text(0));
    if (folder.empty()) return Fail("cannot find the driver folder; set KTR_DRIVER_DIR");
    const auto driverFile = q.Text(1);
    const auto helpFile = q.Text(2);
    // Full paths, as the spooler gives them; an empty name stays empty.
    out.driverDirectory = FromUtf8(folder.string());
    out.driverPath = driverFile.empty() ? std::u16string() : FromUtf8((folder / driverFile).string());
    out.helpFile = helpFile.empty() ? std::u16string() : FromUtf8((folder / helpFile).string());
    return true;
}

} // namespace ktr::port
