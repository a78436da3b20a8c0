// The device mode stored with a printer (the one the document defaults and
// `ktr settings --set` write), as jobs and settings commands start from it.
#pragma once

#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr {

// The printer's stored device mode when it is this driver's and passes
// validation (repaired against the model and the paper table), else the
// printer's defaults. False only when neither can be had.
bool ReadStoredDevMode(port::PrinterHandle printer, DevMode& out);

} // namespace ktr
