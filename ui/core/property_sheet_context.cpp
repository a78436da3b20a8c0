/*
 * Keeps one sheet context per thread and frees its libraries, model and printer when the context
 * is replaced or ended.
 */
#include "ui/core/property_sheet_context.h"

#include <memory>

#include "outside/di/zrt45di.h"

namespace ktr {

namespace {
thread_local std::unique_ptr<PropertySheetContext> slot;
}

// Members still null are skipped, so a half-finished start is freed too. callerPrinter is left
// open, since it was not opened here.
PropertySheetContext::~PropertySheetContext() {
    if (resources) port::FreeLibrary(resources);
    if (colour) port::FreeLibrary(colour);
    if (status) port::FreeLibrary(status);
    if (model) DifmUnMapper(difm::kMapperKind, model);
    if (printer) port::ClosePrinter(printer);
}

PropertySheetContext* CurrentSheet() { return slot.get(); }

PropertySheetContext& StartSheetContext() {
    slot = std::make_unique<PropertySheetContext>();
    return *slot;
}

void EndSheetContext() { slot.reset(); }

} // namespace ktr
