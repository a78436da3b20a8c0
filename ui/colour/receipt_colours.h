// Registered receipt colours of a printer: three printer-data values kept
// parallel by index (the 8-byte entries the colour engine reads, a 72-byte
// name per entry, and the device mode in force when each was registered).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cc/mcc4.h"
#include "ui/core/printer_settings.h"
#include "ui/core/records.h"

namespace ktr {

inline constexpr std::size_t kReceiptNameChars = 35; // with the terminator
inline constexpr std::size_t kReceiptNameMaxTyped = 31;

struct ReceiptColourName {
    std::uint8_t identifier;          // 0 the identifier of the entry at the same index
    std::uint8_t zero;                // 1
    char16_t name[kReceiptNameChars]; // 2
};
static_assert(sizeof(ReceiptColourName) == 72);
static_assert(offsetof(ReceiptColourName, name) == 2);

inline constexpr std::size_t kReceiptEntryBytes = sizeof(Mcc4ReceiptColour);
inline constexpr std::size_t kReceiptNameBytes = sizeof(ReceiptColourName);
inline constexpr std::size_t kReceiptSettingsBytes = kDevModeSize;
inline constexpr std::size_t kReceiptRecordBytes = kReceiptEntryBytes + kReceiptNameBytes + kReceiptSettingsBytes;
// Switching receipt colours off keeps only the low four flag bits.
inline constexpr std::uint8_t kReceiptColourLowBits = 0x0F;
// Identifiers are one byte and 0 marks no entry.
inline constexpr std::size_t kMaxReceiptIdentifier = 255;
// The settings value is the largest of the three.
inline constexpr std::size_t kMaxReceiptEntries = port::kMaxValueBytes / kReceiptSettingsBytes;

using Rgb = std::array<std::uint8_t, 3>;

struct ReceiptColourTable {
    std::vector<Mcc4ReceiptColour> entries;
    std::vector<ReceiptColourName> names;
    std::vector<DevMode> settings;

    std::size_t size() const { return entries.size(); }
    // A missing table or one whose first entry has flags 0 counts as empty.
    bool Empty() const { return entries.empty() || entries.front().flags == 0; }
    // The identifier the next registration gets: one more than the last
    // entry's, 1 for an empty table.
    std::optional<std::uint8_t> NextIdentifier() const;
    // The name of entry `i`, shown only when the name entry carries the
    // entry's identifier.
    std::u16string NameOf(std::size_t i) const;
    // Indices of the entries that are listed (flags not 0).
    std::vector<std::size_t> Listed() const;
};

// The three values as stored. The entry table decides the count: names and
// settings missing at its end read as zeroed records, extra ones are
// ignored, so that a table whose writes went wrong still reads as entries,
// names and settings that belong together.
ReceiptColourTable ReadReceiptColours(const PrinterSettings& settings);

// Writes the three values (table, names, settings) as one edit: all three
// are kept or none, so they stay parallel; false when any fails.
bool WriteReceiptColours(const PrinterSettings& settings, const ReceiptColourTable& table);

enum class ReceiptResult { Done, WriteFailed, TableFull };

// Appends a registration (flags 0x11) with the next identifier, or replaces
// an empty table by it.
ReceiptResult RegisterReceiptColour(const PrinterSettings& settings, Rgb document, Rgb replacement,
                                    std::u16string_view name, const DevMode& dm);
// Removes entry `index` from all three values.
ReceiptResult RemoveReceiptColour(const PrinterSettings& settings, std::size_t index);
// Appends imported entries (or replaces an empty table by them), each with a
// new identifier continuing from the last current one.
ReceiptResult AppendReceiptColours(const PrinterSettings& settings, const ReceiptColourTable& imported);

// Switches receipt colours on for the listed entries (0x10 on each; 0x01
// on those `chosen` by index, off on the others) or off (only the low four
// flag bits kept, an entry left with none keeps 0x01 so that it stays
// registered). Empty slots stay as they are.
void ChooseReceiptColours(ReceiptColourTable& table, bool on, const std::vector<bool>& chosen);
// Writes the chosen flags of the entries still stored (names, settings and
// entries another process registered or removed meanwhile are unchanged).
bool WriteReceiptEntries(const PrinterSettings& settings, const ReceiptColourTable& table);

// The name record of a text, cut to kReceiptNameChars - 1 characters.
ReceiptColourName MakeReceiptName(std::uint8_t identifier, std::u16string_view name);

} // namespace ktr
