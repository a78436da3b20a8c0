// This machine's spooler only: a copy of every byte a handle's documents
// send to the port, as it is taken (the printer application keeps each
// job's command stream to draw the job's pages from).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/spooler.h"

namespace ktr::port::posix {

using DocumentCopy = std::function<void(std::span<const std::uint8_t> bytes)>;
// Called inside the handle's document calls; null stops copying.
KTR_PORT_API void SetDocumentCopy(PrinterHandle printer, DocumentCopy copy);

} // namespace ktr::port::posix
