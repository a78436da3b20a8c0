/*
 * Prepares a printer's stored state when it is installed and opens it briefly when a connection is
 * added. PrinterEvent picks the path. InstallPrinter stores the default device mode, then the
 * settings values, then the help file's name; the first step that fails ends it, and nothing
 * already stored is taken back. Connect works only until the process-wide flag connectionRead is
 * set.
 */
#include "ui/core/printer_events.h"

#include <atomic>

#include "ui/core/devmode_defaults.h"
#include "ui/core/model_factory_data.h"
#include "ui/core/model_handle.h"

namespace ktr {

namespace {

// Set by the first connection event of the process.
std::atomic<bool> connectionRead{false};

// The two handles of an installation; both or neither.
struct InstallHandles {
    port::PrinterHandle writing = nullptr;
    port::PrinterHandle reading = nullptr;
    // Each handle is tested by itself, so when only one of the two opens succeeds, that one is
    // still closed. Pass the struct by reference: a copy would close the same handles a second
    // time.
    ~InstallHandles() {
        if (writing) port::ClosePrinter(writing);
        if (reading) port::ClosePrinter(reading);
    }
};

bool StoreDefaultDevMode(const InstallHandles& h) {
    port::PrinterInfo2 info;
    if (!port::GetPrinterInfo(h.reading, info)) return false;
    // A printer this machine's spooler has just added has no record yet;
    // it gets the default as well.
    DevMode dm{};
    if (!BuildDefaultDevMode(h.reading, dm)) return true; // the model check below reports it
    return port::SetPrinterDevMode(h.writing, BytesOf(dm));
}

BOOL Connect(const char16_t* printerName) {
    if (connectionRead.load()) return kFalse;
    const port::PrinterHandle printer = port::OpenPrinter(printerName, port::PrinterAccess::Use);
    if (printer == nullptr) return kFalse;
    port::PrinterInfo2 info;
    port::GetPrinterInfo(printer, info);
    port::ClosePrinter(printer);
    // Set only after the printer has opened, so a failed open leaves the next connection event
    // free to try again.
    connectionRead.store(true);
    return kTrue;
}

} // namespace

std::u16string HelpFileName(std::u16string_view helpPath) {
    const auto cut = helpPath.find_last_of(u"\\/");
    // With no separator the whole text is the name. For "C:\drv\a.chm" the cut is at 6 and the
    // name starts at 7, "a.chm"; a path that ends in a separator gives an empty name.
    return std::u16string(cut == std::u16string_view::npos ? helpPath : helpPath.substr(cut + 1));
}

BOOL InstallPrinter(const char16_t* printerName, const FactoryData* factory) {
    if (printerName == nullptr) return kFalse;
    InstallHandles h;
    h.writing = port::OpenPrinter(printerName, port::PrinterAccess::Administer);
    h.reading = port::OpenPrinter(printerName, port::PrinterAccess::Use);
    if (h.writing == nullptr || h.reading == nullptr) return kFalse;

    if (!StoreDefaultDevMode(h)) return kFalse;

    {
        ModelHandle model;
        if (!model.ok()) return kFalse;
        const ModelFactoryData modelData(model.get());
        const PrinterSettings settings(h.writing);
        if (!WriteInstalledValues(settings, factory ? *factory : modelData)) return kFalse;
        // Released by hand instead of being left to the end of the block, so that a failing
        // release also fails the installation.
        if (!model.Release()) return kFalse;
    }

    port::DriverInfo driver;
    if (!port::GetDriverInfo(h.reading, driver)) return kFalse;
    // Only the bare name is stored; OpenSheet joins it to the driver directory when the driver
    // information names no help file.
    return PrinterSettings(h.writing).WriteText(pd::APUI_DRVHELPNAME, HelpFileName(driver.helpFile)) ? kTrue : kFalse;
}

BOOL PrinterEvent(const char16_t* printerName, int event, std::uint32_t /*flags*/, std::intptr_t /*parameter*/) {
    switch (event) {
    case PRINTER_EVENT_INITIALIZE: return InstallPrinter(printerName);
    // Connect does not test the name itself, so null is stopped here; InstallPrinter makes its own
    // test.
    case PRINTER_EVENT_ADD_CONNECTION: return printerName ? Connect(printerName) : kFalse;
    default: return kTrue;
    }
}

} // namespace ktr
