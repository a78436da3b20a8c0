// The printer's identification and firmware version, read from the printer
// for the driver information dialog (the paper page's about box).
//
//   std::int32_t result = QueryPrinterVersion(dialog);
//   ShowQueryResult(&dialog, result); // ui/utility/printer_query.h
//
// The result codes are those of printer_query.h: 2 success, 0, 1, 3 or -1
// a failure the caller shows as a message.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog.h"

namespace ktr {

struct PropertySheetContext;

// The controls the version goes to: the identification text and
// "Ver." with the five characters of the version.
inline constexpr port::ControlId kPrinterIdentityControl = 1208;
inline constexpr port::ControlId kPrinterVersionControl = 1209;

struct PrinterVersion {
    std::u16string identity; // e.g. "KTR-9100E"
    std::u16string version;  // e.g. "Ver.1.02A"
};

// Reads both through the route the printer calls for (the service or the
// port library); `out` is filled when the result is 2.
std::int32_t ReadPrinterVersion(PropertySheetContext& ctx, PrinterVersion& out);

// Reads them and shows them in controls 1208 and 1209 of `window`, with the
// sheet open on this thread; returns the result code (0 without a sheet).
std::int32_t QueryPrinterVersion(port::Dialog& window);
std::int32_t QueryPrinterVersion(port::Dialog& window, PropertySheetContext& ctx);

} // namespace ktr
