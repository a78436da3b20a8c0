// Document events: at the start of a job on a shared printer of a print
// server, the status monitor is started for each port and told which job
// began; when the device context goes, it is told that too.
#pragma once

#include <cstdint>

#include "ui/core/driver_ui_types.h"

namespace ktr {

// DrvDocumentEvent: 1 success, 0 not handled or failed, -1 fail the
// document.
int DocumentEvent(port::PrinterHandle printer, void* hdc, int event, std::uint32_t sizeIn, const void* input,
                  std::uint32_t sizeOut, void* output);

// The process's stored-form flag: 1 while the current job prints over a
// stored form.
std::uint32_t StoredFormFlag();

} // namespace ktr
