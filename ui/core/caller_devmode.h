// Device modes handed in through the entry points as bare pointers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/spooler.h"
#include "ui/core/records.h"

namespace ktr {

// The bytes of a caller's record: as many as it declares (dmSize +
// dmDriverExtra), never more than 1384. Only the size fields are read to
// find that out. Empty for a null pointer.
std::span<const std::uint8_t> CallerDevModeBytes(const void* record);

// A caller's record copied into a zeroed record under the copy rule.
DevMode CopyCallerDevMode(const void* record);

// The printer's own device mode from its level-2 information, copied under
// the copy rule; nullopt when it cannot be read or the printer has none.
std::optional<DevMode> PrinterDefaultDevMode(port::PrinterHandle printer);

} // namespace ktr
