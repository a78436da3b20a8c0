// The pages of the document sheet and of the printer sheet, in order.
#pragma once

#include <span>

#include "ui/core/property_sheets.h"

namespace ktr {

std::span<const SheetPageEntry> DocumentSheetPages();
std::span<const SheetPageEntry> PrinterSheetPages();

} // namespace ktr
