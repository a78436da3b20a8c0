// Reading one printer-data value whole, with the size query first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"

namespace ktr::tool {

struct StoredValue {
    std::uint32_t result = port::kOk; // the spooler's code
    port::DataType type = port::DataType::Binary;
    std::vector<std::uint8_t> bytes;
};

StoredValue ReadStoredValue(port::PrinterHandle printer, std::u16string_view name);

// Closes a printer handle at the end of a scope.
class OpenedPrinter {
public:
    OpenedPrinter(std::u16string_view name, port::PrinterAccess access) : handle_(port::OpenPrinter(name, access)) {}
    ~OpenedPrinter() {
        if (handle_) port::ClosePrinter(handle_);
    }
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;
    explicit operator bool() const { return handle_ != nullptr; }
    port::PrinterHandle get() const { return handle_; }

private:
    port::PrinterHandle handle_;
};

// The bytes of a file, at most `limit` of them; a larger file (or an
// endless one such as a device) is refused once the limit is passed, before
// more is read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::string_view path, std::size_t limit, std::string& error);

} // namespace ktr::tool
