// The exported entry points: thin wrappers that keep every failure inside
// the library, so nothing but the documented results reaches the caller.
#include "ui/zrt45ui.h"

#include <exception>

#include "ui/core/device_capabilities.h"
#include "ui/core/devmode_conversion.h"
#include "ui/core/document_events.h"
#include "ui/core/job_attributes.h"
#include "ui/core/printer_events.h"

using namespace ktr;

namespace {

template <typename Result, typename Call>
Result Guarded(Result onFailure, Call call) {
    try {
        return call();
    } catch (...) {
        return onFailure;
    }
}

// The document sheet itself is not part of this library yet; a start
// reason is refused so the host shows no empty sheet.
std::int32_t DocumentSheet(const PROPSHEETUI_INFO& info) { return info.Reason == PROPSHEETUI_REASON_INIT ? -1 : 1; }

} // namespace

BOOL DrvConvertDevMode(const char16_t* printerName, const DevMode* in, DevMode* out, std::int32_t* size,
                       std::uint32_t mode) {
    return Guarded(kFalse, [&] { return ConvertDevMode(printerName, in, out, size, mode); });
}

std::int32_t DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, std::intptr_t parameter) {
    return Guarded(std::int32_t{-1}, [&] {
        if (info == nullptr) {
            return DocumentPropertiesWithoutSheets(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(parameter));
        }
        return DocumentSheet(*info);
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
    return Guarded(DOCUMENTEVENT_UNSUPPORTED,
                   [&] { return DocumentEvent(printer, hdc, event, sizeIn, input, sizeOut, output); });
}

BOOL DrvQueryJobAttributes(port::PrinterHandle printer, DevMode* devMode, std::uint32_t level,
                           std::uint8_t* attributes) {
    return Guarded(kFalse, [&] { return QueryJobAttributes(printer, devMode, level, attributes); });
}
