/*
 * Keeps a printer's receipt-colour table, which is stored as three binary values (entries, names
 * and device modes) whose records belong together by index. Registering, removing and appending
 * each open an edit unit, read the stored table again, change a copy and write all three values
 * back. Reading and writing open units of their own inside that one, so the code relies on units
 * nesting. Switching colours on or off goes another way: ChooseReceiptColours changes flags in
 * memory, and WriteReceiptEntries merges them into the stored entries.
 */
#include "ui/colour/receipt_colours.h"

#include <algorithm>
#include <cstring>

namespace ktr {

namespace {

// Copies raw bytes into exactly `count` records, so T must be trivially copyable. A missing or
// short value leaves the remaining records value-initialised, and a partial record at the end is
// dropped: with 3 entries but only 2 stored names, the third name is a blank record.
template <typename T>
std::vector<T> Records(const std::optional<std::vector<std::uint8_t>>& bytes, std::size_t count) {
    std::vector<T> out(count);
    if (!bytes) return out;
    const std::size_t have = std::min(count, bytes->size() / sizeof(T));
    if (have > 0) std::memcpy(out.data(), bytes->data(), have * sizeof(T));
    return out;
}

// The span points into the vector, so it is valid only while the vector lives and is not resized.
template <typename T>
std::span<const std::uint8_t> BytesOf(const std::vector<T>& records) {
    return {reinterpret_cast<const std::uint8_t*>(records.data()), records.size() * sizeof(T)};
}

} // namespace

// Takes one more than the last entry's identifier, which relies on entries being kept in rising
// order. Gaps are not refilled: after 1, 2, 5 comes 6. The sum is made in size_t so that it cannot
// wrap round to 0 before the limit is checked.
std::optional<std::uint8_t> ReceiptColourTable::NextIdentifier() const {
    if (Empty()) return std::uint8_t{1};
    const std::size_t next = std::size_t{entries.back().identifier} + 1;
    if (next > kMaxReceiptIdentifier) return std::nullopt;
    return static_cast<std::uint8_t>(next);
}

// A name counts only if its record carries the same identifier as the entry at that index;
// otherwise the result is empty. The length is bounded by kReceiptNameChars, so a stored name
// without a NUL is not read past its array.
std::u16string ReceiptColourTable::NameOf(std::size_t i) const {
    if (i >= entries.size() || i >= names.size() || names[i].identifier != entries[i].identifier) return {};
    const auto& n = names[i].name;
    std::size_t length = 0;
    while (length < kReceiptNameChars && n[length] != u'\0') ++length;
    return std::u16string(n, length);
}

// Returns positions in the table, not identifiers: with flags set on entries 0 and 2 only, the
// result is {0, 2}.
std::vector<std::size_t> ReceiptColourTable::Listed() const {
    std::vector<std::size_t> listed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].flags != 0) listed.push_back(i);
    }
    return listed;
}

ReceiptColourName MakeReceiptName(std::uint8_t identifier, std::u16string_view name) {
    ReceiptColourName record{};
    record.identifier = identifier;
    // One character is held back so that the zero-filled record still ends in a NUL when a long
    // name is cut.
    const std::size_t length = std::min(name.size(), kReceiptNameChars - 1);
    std::copy_n(name.begin(), length, record.name);
    return record;
}

ReceiptColourTable ReadReceiptColours(const PrinterSettings& settings) {
    ReceiptColourTable table;
    // The three values as one state, never an editor's half.
    PrinterDataUnit unit(settings.printer(), port::DataUnit::Read);
    // The caller gets the same empty table here as for a printer with no receipt colours stored.
    if (!unit.began()) return table;
    const auto entries = settings.Bytes(pd::APGD_RECEIPTCOL);
    // The entries value sets the count for all three vectors, which keeps them equally long and
    // lets the functions below use one index for all.
    const std::size_t count = entries ? entries->size() / kReceiptEntryBytes : 0;
    table.entries = Records<Mcc4ReceiptColour>(entries, count);
    table.names = Records<ReceiptColourName>(settings.Bytes(pd::APGD_RECEIPTCOLMSG), count);
    table.settings = Records<DevMode>(settings.Bytes(pd::APGD_RECEIPTCOLDEVMODE), count);
    return table;
}

bool WriteReceiptColours(const PrinterSettings& settings, const ReceiptColourTable& table) {
    return EditPrinterData(settings.printer(), [&] {
        // The writes stop at the first failure, and that result is what EditPrinterData receives.
        return settings.WriteBinary(pd::APGD_RECEIPTCOL, BytesOf(table.entries)) &&
               settings.WriteBinary(pd::APGD_RECEIPTCOLMSG, BytesOf(table.names)) &&
               settings.WriteBinary(pd::APGD_RECEIPTCOLDEVMODE, BytesOf(table.settings));
    });
}

// `chosen` is indexed by table position, not by position in Listed(). A vector shorter than the
// table leaves the remaining entries unselected, and empty slots are skipped so that they stay
// empty.
void ChooseReceiptColours(ReceiptColourTable& table, bool on, const std::vector<bool>& chosen) {
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        auto& flags = table.entries[i].flags;
        if (flags == 0) continue;
        if (!on) {
            flags &= kReceiptColourLowBits;
            // An entry left without flags would read as an empty slot and
            // drop out of the lists (and, first in the table, make the next
            // registration replace them all); it stays selected instead,
            // which the engine ignores while receipt colours are off.
            if (flags == 0) flags = kReceiptColourSelected;
        } else if (i < chosen.size() && chosen[i]) {
            flags |= kReceiptColourActive;
        } else {
            flags = static_cast<std::uint8_t>((flags | kReceiptColoursOn) & ~kReceiptColourSelected);
        }
    }
}

bool WriteReceiptEntries(const PrinterSettings& settings, const ReceiptColourTable& table) {
    return EditPrinterData(settings.printer(), [&] {
        // Only the flags change, and only of the entries that are still
        // stored: what another process registered or removed meanwhile is
        // kept as it is.
        ReceiptColourTable stored = ReadReceiptColours(settings);
        // Matched by identifier because positions may have shifted: if 2 was removed from 1, 2, 3,
        // entry 3 now sits at index 1 and still gets its own flags.
        for (auto& entry : stored.entries) {
            for (const auto& chosen : table.entries) {
                if (chosen.identifier == entry.identifier) entry.flags = chosen.flags;
            }
        }
        // The number and order of entries are unchanged, so the stored names and device modes
        // still line up without being rewritten.
        return settings.WriteBinary(pd::APGD_RECEIPTCOL, BytesOf(stored.entries));
    });
}

ReceiptResult RegisterReceiptColour(const PrinterSettings& settings, Rgb document, Rgb replacement,
                                    std::u16string_view name, const DevMode& dm) {
    PrinterDataUnit unit(settings.printer(), port::DataUnit::Edit);
    if (!unit.began()) return ReceiptResult::WriteFailed;
    const ReceiptColourTable previous = ReadReceiptColours(settings);
    // A table that counts as empty may still hold unused slots; starting afresh drops them and
    // numbering begins at 1.
    ReceiptColourTable table = previous.Empty() ? ReceiptColourTable{} : previous;
    const auto identifier = table.NextIdentifier();
    // Checked before anything is written, so a full table leaves the stored one as it was.
    if (!identifier || table.size() + 1 > kMaxReceiptEntries) return ReceiptResult::TableFull;
    Mcc4ReceiptColour entry{};
    entry.flags = kReceiptColourActive;
    std::copy(document.begin(), document.end(), entry.source);
    std::copy(replacement.begin(), replacement.end(), entry.replacement);
    entry.identifier = *identifier;
    table.entries.push_back(entry);
    table.names.push_back(MakeReceiptName(*identifier, name));
    table.settings.push_back(dm);
    // The unit is ended with success only after all three values are written, and Done requires
    // both.
    return WriteReceiptColours(settings, table) && unit.End(true) ? ReceiptResult::Done : ReceiptResult::WriteFailed;
}

ReceiptResult RemoveReceiptColour(const PrinterSettings& settings, std::size_t index) {
    PrinterDataUnit unit(settings.printer(), port::DataUnit::Edit);
    if (!unit.began()) return ReceiptResult::WriteFailed;
    const ReceiptColourTable previous = ReadReceiptColours(settings);
    // An index past the end of the freshly read table leaves nothing to remove and counts as done.
    if (index >= previous.size()) return unit.End(true) ? ReceiptResult::Done : ReceiptResult::WriteFailed;
    ReceiptColourTable table = previous;
    const auto at = static_cast<std::ptrdiff_t>(index);
    // The same position goes from all three vectors to keep them parallel. The remaining
    // identifiers are not renumbered: removing index 1 from 1, 2, 3 leaves 1, 3.
    table.entries.erase(table.entries.begin() + at);
    table.names.erase(table.names.begin() + at);
    table.settings.erase(table.settings.begin() + at);
    return WriteReceiptColours(settings, table) && unit.End(true) ? ReceiptResult::Done : ReceiptResult::WriteFailed;
}

ReceiptResult AppendReceiptColours(const PrinterSettings& settings, const ReceiptColourTable& imported) {
    PrinterDataUnit unit(settings.printer(), port::DataUnit::Edit);
    if (!unit.began()) return ReceiptResult::WriteFailed;
    const ReceiptColourTable previous = ReadReceiptColours(settings);
    ReceiptColourTable table = previous.Empty() ? ReceiptColourTable{} : previous;
    std::size_t next = table.Empty() ? 1 : std::size_t{table.entries.back().identifier} + 1;
    // The import is taken whole or not at all. If the last identifier is 10 and 5 colours come in,
    // next is 11 and the highest needed is 11 + 5 - 1 = 15. As next is at least 1, an empty import
    // does not underflow.
    if (next + imported.size() - 1 > kMaxReceiptIdentifier || table.size() + imported.size() > kMaxReceiptEntries) {
        return ReceiptResult::TableFull;
    }
    for (std::size_t i = 0; i < imported.size(); ++i, ++next) {
        // The imported identifiers are replaced, since they could clash with stored ones. Entry
        // and name get the same new number, which NameOf needs to pair them. `imported` must hold
        // a name and a device mode for every entry, as they are indexed unchecked.
        Mcc4ReceiptColour entry = imported.entries[i];
        ReceiptColourName name = imported.names[i];
        entry.identifier = static_cast<std::uint8_t>(next);
        name.identifier = static_cast<std::uint8_t>(next);
        table.entries.push_back(entry);
        table.names.push_back(name);
        table.settings.push_back(imported.settings[i]);
    }
    return WriteReceiptColours(settings, table) && unit.End(true) ? ReceiptResult::Done : ReceiptResult::WriteFailed;
}

} // namespace ktr
