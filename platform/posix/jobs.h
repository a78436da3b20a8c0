// Jobs and spooler documents, as the rest of the adapter needs them.
#pragma once

#include "platform/posix/printer_state.h"

namespace ktr::port::posix {

// A document still open when its handle closes is dropped: the previous
// output stays, and the job is marked abandoned.
void AbandonDocument(PrinterState& printer);

// Job states kept in the jobs table (the port's values).
using JobState = port::JobState;

} // namespace ktr::port::posix
