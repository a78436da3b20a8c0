// The exported entry points: thin wrappers that keep every failure inside
// the library, so nothing but the documented results reaches the caller.
#include "ui/zrt45ui.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/export.h"
#include "ui/core/device_capabilities.h"
#include "ui/core/devmode_conversion.h"
#include "ui/core/document_events.h"
#include "ui/core/job_attributes.h"
#include "ui/core/page_services.h"
#include "ui/core/printer_events.h"
#include "ui/core/property_sheets.h"
#include "ui/core/screen_dpi.h"
#include "ui/sheet_pages.h"

using namespace ktr;

// The first argument to Guarded is the result the caller gets when the call inside fails by an
// exception; each wrapper picks the failure value of its own entry point.
BOOL DrvConvertDevMode(const char16_t* printerName, const DevMode* in, DevMode* out, std::int32_t* size,
                       std::uint32_t mode) {
    return Guarded(kFalse, [&] { return ConvertDevMode(printerName, in, out, size, mode); });
}

std::int32_t DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, std::intptr_t parameter) {
    return Guarded(std::int32_t{-1}, [&] {
        // Without a sheet description no pages are shown, and the parameter is then the address of
        // a DOCUMENTPROPERTYHEADER. The cast is valid only in this branch.
        if (info == nullptr) {
            RefreshScreenDpi();
            return DocumentPropertiesWithoutSheets(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(parameter));
        }
        return DocumentPropertySheets(*info, parameter, DocumentSheetPages());
    });
}

std::int32_t DrvDevicePropertySheets(PROPSHEETUI_INFO* info, std::intptr_t parameter) {
    // Here a null info is passed on as it is, and DevicePropertySheets deals with it.
    return Guarded(std::int32_t{-1}, [&] { return DevicePropertySheets(info, parameter, PrinterSheetPages()); });
}

BOOL LoadOneString2(std::uint64_t model, std::uint32_t id, char16_t* buffer, std::uint32_t bytes) {
    return Guarded(kFalse, [&] {
        if (model == 0 || buffer == nullptr) return kFalse;
        // The size comes in bytes but text is copied in 16-bit units: 10 bytes hold 5 units, so
        // "Label" is cut to "Labe" and a terminator.
        const std::size_t chars = bytes / sizeof(char16_t);
        // Filling by bytes also clears an odd last byte, and supplies the terminator that the copy
        // below leaves out.
        std::fill_n(reinterpret_cast<std::uint8_t*>(buffer), bytes, std::uint8_t{0});
        // With 0 or 1 byte there is no room for a unit, and chars - 1 would wrap round to a huge
        // count.
        if (chars == 0) return kTrue;
        const std::u16string text = LoadText(model, id);
        std::copy_n(text.begin(), std::min(text.size(), chars - 1), buffer);
        return kTrue;
    });
}

BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
    return Guarded(kFalse, [&] { return QueryPrint(info); });
}

std::uint32_t DrvDeviceCapabilities(port::PrinterHandle printer, const char16_t* deviceName, std::uint16_t index,
                                    void* output, const DevMode* devMode) {
    return Guarded(kCapabilityFailed, [&] { return DeviceCapabilities(printer, deviceName, index, output, devMode); });
}

BOOL DrvPrinterEvent(const char16_t* printerName, int event, std::uint32_t flags, std::intptr_t parameter) {
    return Guarded(kFalse, [&] { return PrinterEvent(printerName, event, flags, parameter); });
}

// Driver installation and upgrades need nothing from this driver.
BOOL DrvDriverEvent(std::uint32_t, std::uint32_t, std::uint8_t*, std::intptr_t) { return kTrue; }
BOOL DrvUpgradePrinter(std::uint32_t, std::uint8_t*) { return kTrue; }

int DrvDocumentEvent(port::PrinterHandle printer, void* hdc, int event, std::uint32_t sizeIn, void* input,
                     std::uint32_t sizeOut, void* output) {
    // An exception is reported as an unsupported event, not as the -1 with which DocumentEvent
    // fails a document.
    return Guarded(DOCUMENTEVENT_UNSUPPORTED,
                   [&] { return DocumentEvent(printer, hdc, event, sizeIn, input, sizeOut, output); });
}

BOOL DrvQueryJobAttributes(port::PrinterHandle printer, DevMode* devMode, std::uint32_t level,
                           std::uint8_t* attributes) {
    // The level names the record that the bytes hold, such as ATTRIBUTE_INFO_3 for level 3, so the
    // two must agree.
    return Guarded(kFalse, [&] { return QueryJobAttributes(printer, devMode, level, attributes); });
}
