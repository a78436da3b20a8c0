// Printer and driver events: installation creates the printer's default
// device mode and its whole settings store; a connection reads the printer
// once per process.
#pragma once

#include <cstdint>

#include "ui/core/driver_ui_types.h"
#include "ui/core/printer_settings.h"

namespace ktr {

// DrvPrinterEvent.
BOOL PrinterEvent(const char16_t* printerName, int event, std::uint32_t flags, std::intptr_t parameter);

// Installation with the model's factory data taken from `factory` (the
// device-information library in production). The model handle is still
// opened, as it is for every installation.
BOOL InstallPrinter(const char16_t* printerName, const FactoryData* factory = nullptr);

// The help file's name: the part of its path after the last separator.
std::u16string HelpFileName(std::u16string_view helpPath);

} // namespace ktr
