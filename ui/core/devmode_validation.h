// Validation of a device mode: recognises this driver's record and repairs
// it against the model's limits and the printer's paper table.
#pragma once

#include <cstdint>

#include "platform/spooler.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/printer_settings.h"
#include "ui/core/records.h"

namespace ktr {

// Repairs `dm` and returns true when it is this driver's and usable. A
// failing check returns false and leaves `dm` exactly as it was: the work
// is done on a copy that replaces `dm` only at the end.
bool ValidateDevMode(DevMode& dm, const PrinterSettings& settings, std::uint64_t model);

// The same with a model handle of its own; false when none can be had.
bool ValidateDevMode(DevMode& dm, port::PrinterHandle printer);

} // namespace ktr
