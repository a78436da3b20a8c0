// The sheet's printer opened with full access for as long as a page writes
// its printer data (the sheet itself holds it with use access only).
#pragma once

#include <string_view>

#include "platform/spooler.h"

namespace ktr {

class AdministeredPrinter {
public:
    explicit AdministeredPrinter(std::u16string_view name)
        : handle_(port::OpenPrinter(name, port::PrinterAccess::Administer)) {}
    ~AdministeredPrinter() {
        if (handle_) port::ClosePrinter(handle_);
    }
    AdministeredPrinter(const AdministeredPrinter&) = delete;
    AdministeredPrinter& operator=(const AdministeredPrinter&) = delete;
    // Null when the printer cannot be opened with full access.
    port::PrinterHandle get() const { return handle_; }

private:
    port::PrinterHandle handle_;
};

} // namespace ktr
