// Adding a printer of the store for a test.
#pragma once

#include <string_view>

#include "platform/spooler.h"

namespace ktr::test {

// Adds the printer `name` on `portName`; false, with LastError() set, when
// it cannot be added.
inline bool AddPrinterOn(std::u16string_view name, std::u16string_view portName = u"FILE:") {
    port::NewPrinter printer;
    printer.name = name;
    printer.portName = portName;
    return port::AddPrinter(printer);
}

} // namespace ktr::test
