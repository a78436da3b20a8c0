/*
 * Adds a printer in steps, undoing the first when the second fails, and removes one by name.
 */
#include "tools/ktr/printer_setup.h"

#include "tools/ktr/install_event.h"

namespace ktr::tool {

bool AddStorePrinter(const port::NewPrinter& printer, bool& madeDefault, std::string& error) {
    madeDefault = false;
    if (!port::AddPrinter(printer)) {
        error = port::LastError();
        return false;
    }
    // `error` is composed after the delete, from the text the event left.
    if (!RunInstallEvent(printer.name, error)) {
        port::DeletePrinter(printer.name);
        error = "install event failed: " + error;
        return false;
    }
    // The first printer becomes the default while there is none.
    const auto current = port::GetDefaultPrinter();
    // An absent result means the default could not be read, so it is left alone.
    madeDefault = current && current->empty() && port::SetDefaultPrinter(printer.name);
    return true;
}

bool RemoveStorePrinter(std::u16string_view name, std::string& error) {
    if (port::DeletePrinter(std::u16string(name))) return true;
    error = port::LastError();
    return false;
}

} // namespace ktr::tool
