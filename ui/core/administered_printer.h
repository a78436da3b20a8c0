// The sheet's printer opened again with full access, for the dialogs that
// store printer data (the sheet's own handle may only use the printer).
#pragma once

#include <string_view>

#include "platform/spooler.h"
#include "ui/core/printer_settings.h"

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

    explicit operator bool() const { return handle_ != nullptr; }
    // Settings on a null handle fail every write.
    PrinterSettings settings() const { return PrinterSettings(handle_); }

private:
    port::PrinterHandle handle_;
};

} // namespace ktr
