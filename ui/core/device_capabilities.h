// Capability queries: what the printer can do, from its paper table, the
// device-information library and the device mode format.
#pragma once

#include <cstdint>

#include "ui/core/driver_ui_types.h"

namespace ktr {

// DrvDeviceCapabilities. `output` may be null: the result is then the
// count or value alone. 0xFFFFFFFF for an index that is not answered or
// when the model handle cannot be opened or released.
std::uint32_t DeviceCapabilities(port::PrinterHandle printer, const char16_t* printerName, std::uint16_t index,
                                 void* output, const DevMode* devMode);

} // namespace ktr
