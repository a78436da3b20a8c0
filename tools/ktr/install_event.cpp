/*
 * Runs the driver's DrvPrinterEvent for the named printer and turns a zero result into false with
 * an error text.
 */
#include "tools/ktr/install_event.h"

#include "platform/spooler.h"
#include "ui/zrt45ui.h"

namespace ktr::tool {

bool RunInstallEvent(std::u16string_view printerName, std::string& error) {
    // A string_view need not end in a null, so the name is copied to get one from c_str().
    const std::u16string name(printerName);
    if (DrvPrinterEvent(name.c_str(), PRINTER_EVENT_INITIALIZE, 0, 0)) return true;
    error = port::LastError();
    if (error.empty()) error = "the driver could not set the printer up";
    return false;
}

} // namespace ktr::tool
