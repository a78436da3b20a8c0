// The settings list: every print setting of a device mode as item and
// value, for the settings-list dialog, the favourites manager and the
// plain text put on the clipboard.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/library.h"
#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr {

struct SettingsRow {
    std::uint32_t item; // UI text of the item
    std::u16string value;
};

enum class SettingsView { List, Clipboard };

// The rows in order. The list shows the scaling row only when the printer
// offers scaling; the clipboard text never shows it.
std::vector<SettingsRow> SettingsRows(std::uint64_t model, const DevMode& dm, std::span<const MediaRecord> media,
                                      bool scalingAvailable, SettingsView view);

// Fills a list view: the first time with its pictures (from `resources`,
// ZRT45RD) and columns, later calls overwrite the rows.
void FillSettingsList(port::Dialog& dialog, port::ControlId list, std::uint64_t model, port::LibraryHandle resources,
                      const DevMode& dm, std::span<const MediaRecord> media, bool scalingAvailable, bool firstTime);

// The driver's name and version as the about box and the settings text
// show them: five lines.
std::u16string AboutText(std::uint64_t model);

// The text the settings-list dialog puts on the clipboard.
std::u16string BuildSettingsText(std::uint64_t model, port::PrinterHandle printer, const DevMode& dm,
                                 std::span<const MediaRecord> media);

} // namespace ktr
