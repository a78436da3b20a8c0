/*
 * Turns device modes that arrive as bare pointers or from the spooler into zeroed local records,
 * reading a bare pointer no further than the record declares and the format allows.
 */
#include "ui/core/caller_devmode.h"

#include <algorithm>
#include <cstring>

namespace ktr {

std::span<const std::uint8_t> CallerDevModeBytes(const void* record) {
    if (record == nullptr) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    std::uint16_t size = 0, extra = 0;
    // The memory must be readable through dmDriverExtra; memcpy makes no demand on the record's
    // alignment.
    std::memcpy(&size, bytes + offsetof(DevMode, dmSize), sizeof size);
    std::memcpy(&extra, bytes + offsetof(DevMode, dmDriverExtra), sizeof extra);
    return {bytes, std::min<std::size_t>(std::size_t{size} + extra, kDevModeSize)};
}

DevMode CopyCallerDevMode(const void* record) {
    DevMode dm{};
    CopyDevModeIn(CallerDevModeBytes(record), dm);
    return dm;
}

std::optional<DevMode> PrinterDefaultDevMode(port::PrinterHandle printer) {
    port::PrinterInfo2 info;
    if (printer == nullptr || !port::GetPrinterInfo(printer, info) || info.devMode.empty()) return std::nullopt;
    DevMode dm{};
    if (CopyDevModeIn(info.devMode, dm) == 0) return std::nullopt;
    return dm;
}

} // namespace ktr
