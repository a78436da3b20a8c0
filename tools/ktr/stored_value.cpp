/*
 * Reads a stored printer value or a file completely into memory, growing the buffer as needed.
 * Neither function throws for an ordinary failure: one leaves the spooler's code in its result,
 * the other returns nothing and fills error.
 */
#include "tools/ktr/stored_value.h"

#include <filesystem>
#include <fstream>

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
        // The value may have shrunk after the buffer was sized: with 10 bytes reserved and 6
        // delivered, this cuts the unused 4.
        value.bytes.resize(needed);
    } else {
        value.bytes.clear();
    }
    return value;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::string_view path, std::size_t limit, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::path(path), ec)) {
        error = "'" + std::string(path) + "' is a folder";
        return std::nullopt;
    }
    std::ifstream in{std::string(path), std::ios::binary};
    if (!in.is_open()) {
        error = "cannot open '" + std::string(path) + "'";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    // The last, short read fails but still delivers bytes, which gcount reveals. A file of 70000
    // bytes comes as 65536, then 4464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        // Checked before appending, so bytes never grows past limit; a file of exactly limit bytes
        // passes.
        if (bytes.size() + static_cast<std::size_t>(in.gcount()) > limit) {
            error = "'" + std::string(path) + "' is larger than a value may be (" + std::to_string(limit) + " bytes)";
            return std::nullopt;
        }
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (in.bad()) {
        error = "cannot read '" + std::string(path) + "'";
        return std::nullopt;
    }
    return bytes;
}

} // namespace ktr::tool
