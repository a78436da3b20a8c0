// The factory-default device mode of the model.
#pragma once

#include <cstdint>

#include "platform/spooler.h"
#include "ui/core/printer_settings.h"
#include "ui/core/records.h"

namespace ktr {

// Fills `out` with the defaults, taking the default paper and resolution
// from the model handle. `paperCount` is the paper count of `printer`, or,
// when no printer is given, of the printer named like the model (0 when
// there is none). Returns false, leaving `out` untouched, when the default
// paper record cannot be had.
bool BuildDefaultDevMode(std::uint64_t model, port::PrinterHandle printer, DevMode& out);

// The same with a model handle of its own; false when none can be had.
bool BuildDefaultDevMode(port::PrinterHandle printer, DevMode& out);

// The dmFields this driver reports: DM_SCALE joins them when the printer
// offers scaling.
std::uint32_t DriverFields(const PrinterSettings& settings);

// The colour settings of a new device mode.
ColourBlock DefaultColourBlock();

// The model's UI text `id` into a fixed field (cut to fit, NUL-terminated);
// false when the text cannot be had.
bool LoadModelText(std::uint64_t model, std::uint32_t id, char16_t* field, std::size_t fieldChars);

} // namespace ktr
