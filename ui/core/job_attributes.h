// How the spooler lays out a job's pages: pages per side, border, order
// and copies from the job's device mode.
#pragma once

#include <cstdint>

#include "ui/core/driver_ui_types.h"

namespace ktr {

// DrvQueryJobAttributes; `attributes` is an ATTRIBUTE_INFO_1, _2 or _3 by
// `level`.
BOOL QueryJobAttributes(port::PrinterHandle printer, const DevMode* devMode, std::uint32_t level, void* attributes);

} // namespace ktr
