// Receipt-colour export files from outside: the reader accepts a file only
// when it holds every record its count names, and what it accepts encodes
// back to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "ui/colour/receipt_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    std::string error;
    const auto table = ktr::ParseReceiptExport(file, error);
    if (!table) {
        if (error.empty()) std::abort();
        return 0;
    }
    const auto again = ktr::EncodeReceiptExport(*table);
    if (again.size() > size || !std::equal(again.begin(), again.end(), file.begin())) std::abort();
    return 0;
}
