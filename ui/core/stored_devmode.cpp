/*
 * Chooses between a printer's stored device mode and its defaults.
 */
#include "ui/core/stored_devmode.h"

#include "ui/core/devmode_defaults.h"
#include "ui/core/devmode_validation.h"

namespace ktr {

bool ReadStoredDevMode(port::PrinterHandle printer, DevMode& out) {
    port::PrinterInfo2 info;
    if (port::GetPrinterInfo(printer, info) && IsDriverDevMode(std::span<const std::uint8_t>(info.devMode))) {
        // Zeroed because a small dmSize can shorten the copy.
        DevMode stored{};
        CopyDevModeIn(info.devMode, stored);
        // Validation works on the local, so a rejected record never reaches out.
        if (ValidateDevMode(stored, printer)) {
            out = stored;
            return true;
        }
    }
    return BuildDefaultDevMode(printer, out);
}

} // namespace ktr
