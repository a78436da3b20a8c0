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

    // The paper table: APUI_PAPERNUM records of APUI_PAPERINFO, read
    // together. Fails when either is unreadable or the table holds fewer
    // records than counted.
    std::optional<std::vector<PaperRecord>> PaperTable() const;
    // The media table: APUI_MEDIADATACOUNT records of APUI_MEDIADATA.
    std::optional<std::vector<MediaRecord>> MediaTable() const;

    // A table and its count are written as one edit of the printer's data:
    // both are kept or neither, and a reader sees the old pair or the new.
    bool WritePaperTable(std::span<const PaperRecord> papers) const;
    bool WriteMediaTable(std::span<const MediaRecord> media) const;

private:
    port::PrinterHandle printer_;
};

// One unit of a printer's data (port::BeginPrinterDataUnit) for the length
// of a scope: the reads inside a Read unit see one state of the data; an
// Edit unit holds the data against every other unit from before its first
// read, and its writes are kept together by End(true), or not at all (End
// not reached, End(false), or any inner unit ended uncommitted). Units on
// one handle nest; writes inside an edit must go through the same handle.
class PrinterDataUnit {
public:
    PrinterDataUnit(port::PrinterHandle printer, port::DataUnit kind);
    ~PrinterDataUnit();
    PrinterDataUnit(PrinterDataUnit&& other) noexcept;
    PrinterDataUnit& operator=(PrinterDataUnit&&) = delete;
    PrinterDataUnit(const PrinterDataUnit&) = delete;
    PrinterDataUnit& operator=(const PrinterDataUnit&) = delete;

    // False when the unit could not begin (the store busy past its wait, a
    // use handle asking to edit); nothing read or written then counts.
    bool began() const { return began_; }
    // Ends the unit; true when it began, `commit` holds and its writes (if
    // outermost) were kept. A Read unit left to its scope's end ends as
    // committed (it wrote nothing, and must not undo an enclosing edit).
    bool End(bool commit);

private:
    port::PrinterHandle printer_;
    port::DataUnit kind_;
    bool began_ = false;
    bool ended_ = false;
};

// Runs `body` (returning bool) as one Edit unit of `printer`'s data: true
// when the unit began, `body` succeeded and its writes were kept.
template <typename Body>
bool EditPrinterData(port::PrinterHandle printer, Body&& body) {
    PrinterDataUnit unit(printer, port::DataUnit::Edit);
    if (!unit.began()) return false;
    const bool done = body();
    return unit.End(done) && done;
}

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
