/*
 * Turns a receipt-colour table into the bytes of an export file and back, without touching the
 * disk. Both directions go through the entries, names and settings in the same order, one whole
 * block after another. The records are copied just as they lie in memory, so their layouts are
 * part of the file format.
 */
#include "ui/colour/receipt_export.h"

#include <cstring>

#include "platform/little_endian.h"

namespace ktr {

namespace {

template <typename T>
void Append(std::vector<std::uint8_t>& out, const std::vector<T>& records) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(records.data());
    out.insert(out.end(), bytes, bytes + records.size() * sizeof(T));
}

// The caller must have checked that the bytes are there. `at` moves past the block, so successive
// calls have to follow the file's order.
template <typename T>
std::vector<T> Take(std::span<const std::uint8_t> file, std::size_t& at, std::size_t count) {
    std::vector<T> records(count);
    if (count > 0) std::memcpy(records.data(), file.data() + at, count * sizeof(T));
    at += count * sizeof(T);
    return records;
}

} // namespace

std::vector<std::uint8_t> EncodeReceiptExport(const ReceiptColourTable& table) {
    std::vector<std::uint8_t> out;
    out.reserve(kReceiptExportHeaderBytes + table.size() * kReceiptRecordBytes);
    // The header holds the size of the entry block, not the number of entries: three entries give
    // 24 in a file of 4396 bytes.
    port::Put32(out, static_cast<std::uint32_t>(table.size() * kReceiptEntryBytes));
    Append(out, table.entries);
    Append(out, table.names);
    Append(out, table.settings);
    return out;
}

std::optional<ReceiptColourTable> ParseReceiptExport(std::span<const std::uint8_t> file, std::string& error) {
    if (file.size() < kReceiptExportHeaderBytes) {
        error = "the file is too short to hold a receipt-colour count";
        return std::nullopt;
    }
    const std::uint32_t bytes = port::Read32(file, 0);
    if (bytes % kReceiptEntryBytes != 0) {
        error = "the receipt-colour count " + std::to_string(bytes) + " is not a multiple of 8";
        return std::nullopt;
    }
    const std::size_t count = bytes / kReceiptEntryBytes;
    // The count is limited before it sizes a buffer, so a wild header value cannot cause a huge
    // allocation.
    if (count > kMaxReceiptEntries) {
        error = "the file holds " + std::to_string(count) + " receipt colours, more than a printer can keep (" +
                std::to_string(kMaxReceiptEntries) + ")";
        return std::nullopt;
    }
    const std::size_t needed = kReceiptExportHeaderBytes + count * kReceiptRecordBytes;
    // Bytes beyond the needed length are ignored. A count of 0 needs the header alone and gives an
    // empty table.
    if (file.size() < needed) {
        error = "the file is shorter than its " + std::to_string(count) + " receipt colours require (" +
                std::to_string(file.size()) + " of " + std::to_string(needed) + " bytes)";
        return std::nullopt;
    }
    ReceiptColourTable table;
    std::size_t at = kReceiptExportHeaderBytes;
    table.entries = Take<Mcc4ReceiptColour>(file, at, count);
    table.names = Take<ReceiptColourName>(file, at, count);
    table.settings = Take<DevMode>(file, at, count);
    return table;
}

} // namespace ktr
