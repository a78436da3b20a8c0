// The per-printer settings store: named printer-data values read and written
// on a spooler printer handle.
//
// Every reader reads a value in place and falls back to its own default when
// the value is absent or unreadable. Variable-size values are read in two
// calls: one for the size, one for the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr {

class PrinterSettings {
public:
    explicit PrinterSettings(port::PrinterHandle printer) : printer_(printer) {}

    port::PrinterHandle printer() const { return printer_; }

    // A DWORD value, or `fallback` when it cannot be read as 4 bytes.
    std::uint32_t Dword(std::u16string_view name, std::uint32_t fallback) const;
    std::optional<std::uint32_t> TryDword(std::u16string_view name) const;

    // A value of any size, read in two calls; nullopt when absent or
    // unreadable. An empty value reads as an empty vector.
    std::optional<std::vector<std::uint8_t>> Bytes(std::u16string_view name) const;
    // An SZ value (16-bit text, terminator optional).
    std::optional<std::u16string> Text(std::u16string_view name) const;

    bool WriteDword(std::u16string_view name, std::uint32_t value) const;
    bool WriteBinary(std::u16string_view name, std::span<const std::uint8_t> value) const;
    // Written with the byte length of the characters and no terminator.
    bool WriteText(std::u16string_view name, std::u16string_view value) const;
    bool Delete(std::u16string_view name) const;

    // The paper table: APUI_PAPERNUM records of APUI_PAPERINFO. Fails when
    // either is unreadable or the table holds fewer records than counted.
    std::optional<std::vector<PaperRecord>> PaperTable() const;
    // The media table: APUI_MEDIADATACOUNT records of APUI_MEDIADATA.
    std::optional<std::vector<MediaRecord>> MediaTable() const;

    // The tables and their counts are always written together, records
    // first, so that a reader never sees a count the records do not cover.
    bool WritePaperTable(std::span<const PaperRecord> papers) const;
    bool WriteMediaTable(std::span<const MediaRecord> media) const;

private:
    port::PrinterHandle printer_;
};

// ---------------------------------------------------------------------------
// The values a new printer receives at installation, in the order they are
// written. Each entry says where its installed value comes from.

enum class InstalledSource {
    PaperRecords, // every paper record of the model
    MediaRecords, // every media record of the model, then their count
    FactoryId,    // the model's factory default `id`, plus `addBits`
    Dword,        // the DWORD `fixed`
    ZeroBytes,    // `fixed` zero bytes
};

struct InstalledValue {
    const char16_t* name;
    InstalledSource source;
    std::uint32_t id;      // FactoryId: the factory default id
    std::uint32_t fixed;   // Dword: the value; ZeroBytes: the size
    std::uint32_t addBits; // FactoryId: bits added to the factory value
    bool checked;          // a failing write fails the installation
};

std::span<const InstalledValue> InstalledValues();

// Where the model's factory data comes from; the device-information library
// in production, a table in tests.
class FactoryData {
public:
    virtual ~FactoryData() = default;
    virtual std::optional<std::uint32_t> RegData(std::uint32_t id) const = 0;
    virtual std::vector<PaperRecord> Papers() const = 0;
    virtual std::vector<MediaRecord> Media() const = 0;
};

// Writes every installed value in order. A failing checked write stops and
// returns false; values written so far stay. A model without media records
// gets neither the media table nor its count.
bool WriteInstalledValues(const PrinterSettings& settings, const FactoryData& factory);

} // namespace ktr
