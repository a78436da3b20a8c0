#include "ui/core/printer_settings.h"

#include <cstring>

namespace ktr {

using port::DataType;

// The value must be exactly 4 bytes long; a shorter or longer one counts as unreadable. The lowest
// byte comes first, so 00 01 00 00 reads as 0x100. The top byte is widened to unsigned before its
// shift, because a byte of 0x80 or more shifted by 24 does not fit a signed int.
std::optional<std::uint32_t> PrinterSettings::TryDword(std::u16string_view name) const {
    std::uint8_t bytes[4] = {};
    std::uint32_t needed = 0;
    if (port::GetPrinterData(printer_, name, nullptr, bytes, sizeof bytes, &needed) != port::kOk) return std::nullopt;
    if (needed != sizeof bytes) return std::nullopt;
    return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24);
}

std::uint32_t PrinterSettings::Dword(std::u16string_view name, std::uint32_t fallback) const {
    return TryDword(name).value_or(fallback);
}

std::optional<std::vector<std::uint8_t>> PrinterSettings::Bytes(std::u16string_view name) const {
    std::uint32_t needed = 0;
    const std::uint32_t first = port::GetPrinterData(printer_, name, nullptr, nullptr, 0, &needed);
    if (first == port::kOk) return std::vector<std::uint8_t>{}; // an empty value
    // Never sized past what the store keeps, whatever a spooler reports.
    if (first != port::kErrorMoreData || needed > port::kMaxValueBytes) return std::nullopt;
    std::vector<std::uint8_t> value(needed);
    std::uint32_t got = 0;
    if (port::GetPrinterData(printer_, name, nullptr, value.data(), needed, &got) != port::kOk) return std::nullopt;
    value.resize(got);
    return value;
}

// An odd last byte is dropped, so 5 bytes give 2 characters, and the text ends at the first zero
// character if there is one. An empty value gives an empty text, not nullopt, so callers that need
// a name must test for both, as OpenSheet does.
std::optional<std::u16string> PrinterSettings::Text(std::u16string_view name) const {
    auto bytes = Bytes(name);
    if (!bytes) return std::nullopt;
    std::u16string text(bytes->size() / 2, u'\0');
    std::memcpy(text.data(), bytes->data(), text.size() * 2);
    if (const auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    return text;
}

bool PrinterSettings::WriteDword(std::u16string_view name, std::uint32_t value) const {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return port::SetPrinterData(printer_, name, DataType::Dword, bytes) == port::kOk;
}

bool PrinterSettings::WriteBinary(std::u16string_view name, std::span<const std::uint8_t> value) const {
    return port::SetPrinterData(printer_, name, DataType::Binary, value) == port::kOk;
}

bool PrinterSettings::WriteText(std::u16string_view name, std::u16string_view value) const {
    std::vector<std::uint8_t> bytes(value.size() * 2);
    std::memcpy(bytes.data(), value.data(), bytes.size());
    return port::SetPrinterData(printer_, name, DataType::Sz, bytes) == port::kOk;
}

bool PrinterSettings::Delete(std::u16string_view name) const {
    return port::DeletePrinterData(printer_, name) == port::kOk;
}

PrinterDataUnit::PrinterDataUnit(port::PrinterHandle printer, port::DataUnit kind)
    : printer_(printer), kind_(kind), began_(port::BeginPrinterDataUnit(printer, kind) == port::kOk) {}

PrinterDataUnit::~PrinterDataUnit() {
    if (began_ && !ended_) port::EndPrinterDataUnit(printer_, kind_ == port::DataUnit::Read);
}

PrinterDataUnit::PrinterDataUnit(PrinterDataUnit&& other) noexcept
    : printer_(other.printer_), kind_(other.kind_), began_(other.began_), ended_(other.ended_) {
    other.ended_ = true;
}

bool PrinterDataUnit::End(bool commit) {
    if (!began_ || ended_) return false;
    ended_ = true;
    return port::EndPrinterDataUnit(printer_, commit) == port::kOk && commit;
}

namespace {

template <typename Record>
std::optional<std::vector<Record>> ReadTable(const PrinterSettings& settings, std::u16string_view countName,
                                             std::u16string_view tableName) {
    PrinterDataUnit unit(settings.printer(), port::DataUnit::Read);
    if (!unit.began()) return std::nullopt;
    const auto count = settings.TryDword(countName);
    if (!count) return std::nullopt;
    const auto bytes = settings.Bytes(tableName);
    if (!bytes || bytes->size() / sizeof(Record) < *count) return std::nullopt;
    std::vector<Record> records(*count);
    if (*count != 0) std::memcpy(records.data(), bytes->data(), *count * sizeof(Record));
    return records;
}

template <typename Record>
bool WriteTable(const PrinterSettings& settings, std::u16string_view tableName, std::u16string_view countName,
                std::span<const Record> records) {
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(records.data()),
                                              records.size_bytes()};
    return EditPrinterData(settings.printer(), [&] {
        return settings.WriteBinary(tableName, bytes) &&
               settings.WriteDword(countName, static_cast<std::uint32_t>(records.size()));
    });
}

} // namespace

// ReadTable takes the count's name first, WriteTable the table's name first. Both are plain string
// views, so the compiler does not notice a swap.
std::optional<std::vector<PaperRecord>> PrinterSettings::PaperTable() const {
    return ReadTable<PaperRecord>(*this, pd::APUI_PAPERNUM, pd::APUI_PAPERINFO);
}

std::optional<std::vector<MediaRecord>> PrinterSettings::MediaTable() const {
    return ReadTable<MediaRecord>(*this, pd::APUI_MEDIADATACOUNT, pd::APUI_MEDIADATA);
}

bool PrinterSettings::WritePaperTable(std::span<const PaperRecord> papers) const {
    return WriteTable(*this, pd::APUI_PAPERINFO, pd::APUI_PAPERNUM, papers);
}

bool PrinterSettings::WriteMediaTable(std::span<const MediaRecord> media) const {
    return WriteTable(*this, pd::APUI_MEDIADATA, pd::APUI_MEDIADATACOUNT, media);
}

// ---------------------------------------------------------------------------

namespace {

using S = InstalledSource;

// Rows are written from top to bottom, and columns a source does not use are 0. The paper row
// stores records only; their count, APUI_PAPERNUM, is a later row with a factory id of its own.
// The media row writes its count itself, so APUI_MEDIADATACOUNT has no row. A row with `checked`
// false may fail without ending the installation.
constexpr InstalledValue kInstalled[] = {
    // name                          source           id    fixed  add    checked
    {pd::APUI_PAPERINFO, S::PaperRecords, 0, 0, 0, true},
    {pd::APUI_MEDIADATA, S::MediaRecords, 0, 0, 0, true},
    {pd::APGD_BRASTERSKIPFLAG, S::FactoryId, 2000, 0, 0, true},
    {pd::APGI_BDRIVERCMDFLAG, S::FactoryId, 2001, 0, 0, true},
    {pd::APGD_BBLOCKSKIPFLAG, S::Dword, 0, 1, 0, true},
    {pd::APGD_DWBANDHEIGHT, S::FactoryId, 2015, 0, 0, true},
    {pd::APGD_DWMASSDOTCNTBLOCKNUM, S::FactoryId, 2016, 0, 0, true},
    {pd::APGD_DWMASSDOTCNTBLOCKUNIT, S::FactoryId, 2017, 0, 0, true},
    {pd::APGD_DWPEAKDOTCNTBLOCKNUM, S::FactoryId, 2018, 0, 0, true},
    {pd::APGD_DWPEAKDOTCNTBLOCKUNIT, S::FactoryId, 2019, 0, 0, true},
    {pd::APUI_DWCUTSTOPPOS, S::FactoryId, 2020, 0, 0, true},
    {pd::APUI_DWCUTPOS, S::FactoryId, 2021, 0, 0, true},
    {pd::APGI_BSTRETCHMODEIGNOREFLAG, S::FactoryId, 2011, 0, 0, true},
    {pd::APUI_DWSLEEPTIMER, S::FactoryId, 2004, 0, 0, true},
    {pd::APUI_BSCALING, S::FactoryId, 2005, 0, 0, true},
    {pd::APUI_DWPRINTLAYOUT, S::FactoryId, 2006, 0, 0, true},
    {pd::APUI_BUTILITY, S::FactoryId, 2008, 0, 0, true},
    {pd::APUI_BREGPOSITION_BK, S::FactoryId, 2009, 0, 0, true},
    {pd::APUI_AUTOCUTTER, S::FactoryId, 2007, 0, 0, true},
    {pd::APUI_DWBUTTONFLG, S::FactoryId, 2013, 0, 0x100, true},
    {pd::APUI_REGPOSITION, S::ZeroBytes, 0, 12, 0, true},
    {pd::APGD_DWMCC4DEVFLAG, S::FactoryId, 2010, 0, 0, true},
    {pd::APGD_MCC4DUTYPARAM, S::ZeroBytes, 0, 4, 0, true},
    {pd::APGD_RECEIPTCOLMSG, S::ZeroBytes, 0, 8, 0, true},
    {pd::APGD_HSDATA, S::ZeroBytes, 0, 1, 0, true},
    {pd::APUI_BYINKWSRESETFLAG, S::FactoryId, 2012, 0, 0, true},
    {pd::APUI_PAPERSUPCOUNT, S::FactoryId, 2024, 0, 0, false},
    {pd::APUI_PAPERUSERMAX, S::FactoryId, 2025, 0, 0, false},
    {pd::APUI_PAPERNUM, S::FactoryId, 2026, 0, 0, false},
    {pd::APUI_DWSTMONSTARTFLAG, S::Dword, 0, 0, 0, true},
    {pd::APUI_ENTRYSET, S::ZeroBytes, 0, 13880, 0, true},
    {pd::APUI_ENTRYSETDEFNUM, S::FactoryId, 2027, 0, 0, true},
    {pd::APUI_ENTRYSETNUM, S::FactoryId, 2028, 0, 0, true},
    {pd::APUI_ENTRYSETMAXNUM, S::FactoryId, 2029, 0, 0, true},
};

// Returns false when the value could not be obtained or written; whether that matters is left to
// the caller, which looks at `checked`.
bool WriteOne(const PrinterSettings& settings, const InstalledValue& v, const FactoryData& factory) {
    switch (v.source) {
    case S::PaperRecords: {
        const auto papers = factory.Papers();
        return settings.WriteBinary(
            v.name, {reinterpret_cast<const std::uint8_t*>(papers.data()), papers.size() * sizeof(PaperRecord)});
    }
    case S::MediaRecords: {
        const auto media = factory.Media();
        // No media records counts as success, so this checked row does not fail the installation
        // of such a model.
        return media.empty() || settings.WriteMediaTable(media);
    }
    case S::FactoryId: {
        const auto value = factory.RegData(v.id);
        // `value` tests whether the factory has the id, not whether the number is non-zero, so a
        // factory 0 is written as well. The extra bits are ORed in: with 0x100, a factory value of
        // 0x3 becomes 0x103, and 0x103 stays as it is.
        return value && settings.WriteDword(v.name, *value | v.addBits);
    }
    case S::Dword: return settings.WriteDword(v.name, v.fixed);
    case S::ZeroBytes: {
        const std::vector<std::uint8_t> zeros(v.fixed);
        return settings.WriteBinary(v.name, zeros);
    }
    }
    // Reached only by a source value outside the enumeration.
    return false;
}

} // namespace

std::span<const InstalledValue> InstalledValues() { return kInstalled; }

bool WriteInstalledValues(const PrinterSettings& settings, const FactoryData& factory) {
    for (const auto& value : kInstalled) {
        // The write stands before the test of `checked`, so unchecked rows are attempted too. If
        // the factory lacks id 2024 the loop goes on; if it lacks 2027 it stops there, with
        // APUI_ENTRYSET already written.
        if (!WriteOne(settings, value, factory) && value.checked) return false;
    }
    return true;
}

} // namespace ktr
