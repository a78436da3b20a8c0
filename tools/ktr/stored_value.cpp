#include "tools/ktr/stored_value.h"

namespace ktr::tool {

StoredValue ReadStoredValue(port::PrinterHandle printer, std::u16string_view name) {
    StoredValue value;
    // The value may change between the two calls; ask again until the
    // buffer fits.
    std::uint32_t needed = 0;
    value.result = port::GetPrinterData(printer, name, &value.type, nullptr, 0, &needed);
    while (value.result == port::kErrorMoreData) {
        value.bytes.resize(needed);
        value.result = port::GetPrinterData(printer, name, &value.type, value.bytes.data(),
                                            static_cast<std::uint32_t>(value.bytes.size()), &needed);
    }
    if (value.result == port::kOk) {
        value.bytes.resize(needed);
    } else {
        value.bytes.clear();
    }
    return value;
}

} // namespace ktr::tool
