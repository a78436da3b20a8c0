/*
 * Tells records apart by their tags; the signature is compared first, so any record passed in must
 * be readable to the end of that field.
 */
#include "gd/record_kind.h"

#include <cstring>

#include "gd/device_record.h"

namespace ktr::gd {

RecordKind ClassifyRecord(const void* record) {
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    if (std::memcmp(bytes + offsetof(DevMode, signature), kDevModeSignature, sizeof kDevModeSignature) == 0) {
        return RecordKind::DevMode;
    }
    if (std::memcmp(bytes, kDeviceRecordTag, sizeof kDeviceRecordTag) == 0) return RecordKind::DeviceRecord;
    return RecordKind::Unknown;
}

} // namespace ktr::gd
