/*
 * Translates between list positions and device mode fields in both directions: the Find functions
 * turn stored values into an index for showing, the Apply functions write a picked item back. Both
 * sides use the same tables, so an applied mode or resolution is found again at its index.
 */
#include "ui/colour/colour_items.h"

#include <algorithm>

namespace ktr::colour {

std::span<const ColourModeItem> ColourModes(bool emulation) {
    if (emulation) return kEmulationModes;
    return kStandardModes;
}

std::optional<std::size_t> FindColourMode(std::span<const ColourModeItem> items, const DevMode& dm) {
    const ColourBlock& c = dm.colourBlock;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ColourModeItem& item = items[i];
        // The params are not compared, so a mode is still found after its matchingParams have been
        // edited.
        if (item.matchingTable == c.matchingTable && item.matchingMode == c.matchingMode &&
            item.matchingOff == c.matchingOff && item.icmMethod == dm.dmICMMethod) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> FindResolution(const DevMode& dm) {
    for (std::size_t i = 0; i < std::size(kResolutions); ++i) {
        if (kResolutions[i].printQuality == dm.dmPrintQuality && kResolutions[i].yResolution == dm.dmYResolution) {
            return i;
        }
    }
    return std::nullopt;
}

void ApplyColourMode(const ColourModeItem& item, bool emulation, DevMode& dm) {
    ColourBlock& c = dm.colourBlock;
    c.matchingTable = item.matchingTable;
    c.matchingMode = item.matchingMode;
    c.matchingOff = item.matchingOff;
    dm.dmICMMethod = item.icmMethod;
    // Writes three bytes, which matchingParams must have room for.
    std::copy(item.params.begin(), item.params.end(), c.matchingParams);
    // Sets the first target type whatever was chosen before; SwitchTables saves and restores the
    // flags around this call for that reason.
    if (emulation) c.targetFlags = kTargetFlagsByType[0];
}

void ApplyResolution(const ResolutionItem& item, DevMode& dm) {
    dm.dmPrintQuality = item.printQuality;
    dm.dmYResolution = item.yResolution;
}

} // namespace ktr::colour
