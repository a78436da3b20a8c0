/*
 * Answers the spooler's question about page layout by combining the job's device mode with the
 * copies figure of the device-information library. The model handle is opened first and must also
 * be released successfully for the call to succeed. Early returns leave the release to the
 * handle's destructor.
 */
#include "ui/core/job_attributes.h"

#include "outside/di/zrt45di.h"
#include "ui/core/caller_devmode.h"
#include "ui/core/model_handle.h"

namespace ktr {

BOOL QueryJobAttributes(port::PrinterHandle printer, const DevMode* devMode, std::uint32_t level, void* attributes) {
    ModelHandle model;
    if (!model.ok()) return kFalse;
    if (printer == nullptr || devMode == nullptr || attributes == nullptr) return kFalse;
    const DevMode dm = CopyCallerDevMode(devMode);
    if (!IsDriverDevMode(CallerDevModeBytes(devMode))) return kFalse;
    if (level < 1 || level > 3) return kFalse;

    // The level 1 part is built once and assigned through the base class, so levels 2 and 3 add
    // only their own fields.
    ATTRIBUTE_INFO_1 a{};
    a.dwJobNumberOfPagesPerSide = dm.pagesPerSide;
    a.dwDrvNumberOfPagesPerSide = 1;
    // The sense is reversed: a pageBorder of 0 reports 1, any other value reports 0.
    a.dwNupBorderFlags = dm.pageBorder == 0 ? 1 : 0;
    a.dwJobPageOrderFlags = dm.pageOrder;
    a.dwDrvPageOrderFlags = 0;
    a.dwJobNumberOfCopies = static_cast<std::uint32_t>(dm.dmCopies);
    a.dwDrvNumberOfCopies = static_cast<std::uint32_t>(DifmGetCopiesInf(model.get()));
    switch (level) {
    case 1: *static_cast<ATTRIBUTE_INFO_1*>(attributes) = a; break;
    case 2: {
        auto* out = static_cast<ATTRIBUTE_INFO_2*>(attributes);
        static_cast<ATTRIBUTE_INFO_1&>(*out) = a;
        out->dwColorOptimization = 0;
        break;
    }
    case 3: {
        auto* out = static_cast<ATTRIBUTE_INFO_3*>(attributes);
        static_cast<ATTRIBUTE_INFO_1&>(*out) = a;
        out->dwColorOptimization = 0;
        out->dmPrintQuality = dm.dmPrintQuality;
        out->dmYResolution = dm.dmYResolution;
        break;
    }
    }
    // The attributes are already written here, so a refused release returns kFalse with the
    // caller's buffer filled.
    return model.Release() ? kTrue : kFalse;
}

} // namespace ktr
