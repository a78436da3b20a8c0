// Why the command library refused a job: it answers only yes or no, so
// the renderer looks again at what the library needs and names the first
// thing missing.
#pragma once

#include <string>

#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr::render {

// Why the command context could not be opened on a record of `devMode`.
std::string WhyOpenFailed(const DevMode& devMode);

// Why the start of the document failed: the colour engine's library, the
// printer data it is started with, or the engine refusing the colour
// settings of `devMode`.
std::string WhyStartFailed(port::PrinterHandle printer, const DevMode& devMode);

} // namespace ktr::render
