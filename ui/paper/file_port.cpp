/*
 * Tells whether the open sheet's printer prints to a file; false without either.
 */
#include "ui/paper/file_port.h"

#include "platform/spooler.h"
#include "ui/core/property_sheet_context.h"

namespace ktr {

bool IsFilePort() {
    const PropertySheetContext* ctx = CurrentSheet();
    return ctx && ctx->printer && port::PrintsToFile(ctx->printer);
}

} // namespace ktr
