// The status library's way to its printer: the printer's first port, read
// from the spooler, opened as a printer link.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "outside/gs/zrt45gs.h"
#include "outside/pc/printer_link.h"

namespace ktr::gs {

std::unique_ptr<printer::PrinterLink> OpenPrinterLink(void* printer);
// One status query into `record`; false when the printer cannot be read.
bool QueryStatus(printer::PrinterLink& link, StatusRecord& record);
// One data block; false when it cannot be read.
bool QueryData(void* printer, std::uint8_t request, std::vector<std::uint8_t>& data);

} // namespace ktr::gs
