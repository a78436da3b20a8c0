// The printer information report: what the printer tells of itself (its
// clock, name, version, network addresses, special settings, sleep times
// and cut positions), its head registration values and the current print
// settings, as CR LF lines of text of at most 4096 bytes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "ui/core/records.h"

namespace ktr {

struct PropertySheetContext;

inline constexpr std::size_t kReportBytes = 4096;
// The file dialog 393 offers in the documents folder.
inline constexpr char16_t kReportFileName[] = u"setting.txt";

struct ReportInputs {
    std::uint64_t model = 0; // texts of the device-information library
    std::u16string driverName;
    std::u16string printerName;
    std::span<const std::uint8_t> blocks;       // the printer's data blocks
    std::array<std::int8_t, 12> registration{}; // all zero when unreadable
    const DevMode* devMode = nullptr;
    std::span<const MediaRecord> media;
};

// The report's text, in the user's 8-bit text (UTF-8 here).
std::string BuildPrinterReport(const ReportInputs& in);

// Reads the printer and writes the report to `path`; returns the query's
// result code (2 success). `abort` stops the reading between polls.
// When the file exists (a link even if it leads nowhere), `overwrite` is
// asked first; nullopt when it said no (nothing was read or written). A new
// file is created only if nothing is there at the moment of writing, in one
// step with that check; nullopt when something is. A report whose reading
// was cut short is not written; a failure to create the file is not
// reported.
std::optional<std::int32_t> WritePrinterReport(PropertySheetContext& ctx, const std::filesystem::path& path,
                                               const std::atomic<bool>* abort, const std::function<bool()>& overwrite);

} // namespace ktr
