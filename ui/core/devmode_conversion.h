// The spooler's device-mode calls: the non-UI document-properties call,
// conversion, and the question whether a job's record can print.
#pragma once

#include <cstdint>

#include "ui/core/driver_ui_types.h"

namespace ktr {

// The document-properties call without property sheets. Returns the
// record size for a size query, 1 on success, -1 when the output is too
// small or no usable record can be made.
std::int32_t DocumentPropertiesWithoutSheets(DOCUMENTPROPERTYHEADER* header);

// DrvConvertDevMode; `size` is the output's size in bytes and receives the
// size written or needed.
BOOL ConvertDevMode(const char16_t* printerName, const DevMode* in, DevMode* out, std::int32_t* size,
                    std::uint32_t mode);

// DevQueryPrintEx: whether the job's record validates on the printer.
BOOL QueryPrint(const DEVQUERYPRINT_INFO* info);

} // namespace ktr
