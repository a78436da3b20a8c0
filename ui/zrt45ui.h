// ZRT45UI, the printer interface library: the driver's user-interface
// entry points as the printing system calls them.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "ui/core/driver_ui_types.h"

// Converts or defaults a device mode for the spooler; `size` holds the
// output's size and receives the size written or needed.
KTR_EXPORT ktr::BOOL DrvConvertDevMode(const char16_t* printerName, const ktr::DevMode* in, ktr::DevMode* out,
                                       std::int32_t* size, std::uint32_t mode);
// With a null `info`, `parameter` is a DOCUMENTPROPERTYHEADER (the call
// without property sheets).
KTR_EXPORT std::int32_t DrvDocumentPropertySheets(ktr::PROPSHEETUI_INFO* info, std::intptr_t parameter);
// The printer sheet; `info` carries a DEVICEPROPERTYHEADER.
KTR_EXPORT std::int32_t DrvDevicePropertySheets(ktr::PROPSHEETUI_INFO* info, std::intptr_t parameter);
// UI text `id` of the model into `buffer` (`bytes` long), zero-filled and
// cut to fit; 0 for a null handle or buffer.
KTR_EXPORT ktr::BOOL LoadOneString2(std::uint64_t model, std::uint32_t id, char16_t* buffer, std::uint32_t bytes);
KTR_EXPORT ktr::BOOL DevQueryPrintEx(ktr::DEVQUERYPRINT_INFO* info);
KTR_EXPORT std::uint32_t DrvDeviceCapabilities(ktr::port::PrinterHandle printer, const char16_t* deviceName,
                                               std::uint16_t index, void* output, const ktr::DevMode* devMode);
KTR_EXPORT ktr::BOOL DrvPrinterEvent(const char16_t* printerName, int event, std::uint32_t flags,
                                     std::intptr_t parameter);
KTR_EXPORT ktr::BOOL DrvDriverEvent(std::uint32_t event, std::uint32_t level, std::uint8_t* driverInfo,
                                    std::intptr_t parameter);
KTR_EXPORT ktr::BOOL DrvUpgradePrinter(std::uint32_t level, std::uint8_t* upgradeInfo);
KTR_EXPORT int DrvDocumentEvent(ktr::port::PrinterHandle printer, void* hdc, int event, std::uint32_t sizeIn,
                                void* input, std::uint32_t sizeOut, void* output);
KTR_EXPORT ktr::BOOL DrvQueryJobAttributes(ktr::port::PrinterHandle printer, ktr::DevMode* devMode, std::uint32_t level,
                                           std::uint8_t* attributes);
