// What an open call was handed: a device mode of this driver or the
// rendering driver's device record.
#pragma once

namespace ktr::gd {

enum class RecordKind { DevMode, DeviceRecord, Unknown };

// The device-mode signature at offset 220 wins over the "APPDEV" tag.
RecordKind ClassifyRecord(const void* record);

} // namespace ktr::gd
