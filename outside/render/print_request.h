// The device mode of a print request from the command line: the printer's
// own device mode (or the model's defaults), with the chosen paper,
// resolution, copies, orientation, ink and cutter settings applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr::render {

// Whether jobs hand 1-bit planes (the colour engine converts nothing) or
// 32-bit pixels for the colour engine when the request does not say. This
// is the one place that decides it: the colour engine converts lines now.
inline constexpr bool kOneBitBandsByDefault = false;

struct PrintRequest {
    // The settings the job starts from instead of the printer's own (a
    // favourite chosen for this job).
    std::optional<DevMode> base;
    std::optional<std::uint32_t> paper; // paper number of the printer's table
    // A media type of the printer's media table: its number and its class.
    struct MediaChoice {
        std::uint32_t number = 0;
        std::uint32_t kind = 0;
    };
    std::optional<MediaChoice> media;
    std::optional<std::int32_t> resolution; // 600 or 1200
    std::optional<std::int32_t> copies;     // 1 to 32767... within the model's maximum
    std::optional<bool> landscape;
    bool blackOnly = false;          // one black plane
    std::optional<bool> oneBitBands; // the renderer hands 1-bit planes
    std::optional<std::uint32_t> cutControl;
    std::optional<std::uint32_t> cutValue;
    std::optional<std::uint32_t> cutInterval;
    std::optional<std::uint32_t> cutFlags;
};

// False with a one-line `error` when the printer, its device mode or the
// chosen paper cannot be had, or a value is out of range.
bool BuildJobDevMode(port::PrinterHandle printer, const PrintRequest& request, DevMode& out, std::string& error);

// Copies a paper record into the device mode: the current paper and the
// public paper fields (size number, width and length, form name).
void ApplyPaper(const PaperRecord& paper, DevMode& devMode);

} // namespace ktr::render
