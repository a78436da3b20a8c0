/*
 * Answers a capability query by its index, drawing on the printer's settings and paper table, the
 * device-information library, the printer's stored device mode or plain constants. A model handle
 * is opened before the index is looked at and released after the answer is known, so a failure of
 * either fails the query even for an index that needs no model. List queries are made to be called
 * twice, first with a null output for the count and then with a buffer. No buffer length comes in,
 * so the caller must have room for the whole list.
 */
#include "ui/core/device_capabilities.h"

#include <algorithm>
#include <cstring>

#include "outside/di/zrt45di.h"
#include "ui/core/caller_devmode.h"
#include "ui/core/devmode_validation.h"
#include "ui/core/model_handle.h"
#include "ui/core/paper_extent.h"
#include "ui/core/printer_settings.h"

namespace ktr {

namespace {

constexpr std::uint16_t kOnlyBin = 7;      // the roll feed
constexpr std::size_t kFormNameChars = 64; // one name of the paper-name and media-ready lists

// Keeps the bits of a library answer, so -1 comes out as 0xFFFFFFFF, the same value as a query
// that is not answered.
std::uint32_t Answer(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// Entry is one whole list element, array types included, so `out + i` steps by 2 bytes for a paper
// number, 8 for a size pair and 64 characters for a name. A paper table that cannot be had counts
// as an empty list and gives 0, not a failure.
template <typename Entry, typename Fill>
std::uint32_t PaperList(const PrinterSettings& settings, void* output, Fill fill) {
    const auto papers = settings.PaperTable();
    if (!papers) return 0;
    if (output != nullptr) {
        auto* out = static_cast<Entry*>(output);
        for (std::size_t i = 0; i < papers->size(); ++i) fill((*papers)[i], out + i);
    }
    return static_cast<std::uint32_t>(papers->size());
}

// The form name of the printer's default device mode.
std::uint32_t MediaReady(const char16_t* printerName, void* output) {
    if (printerName == nullptr) return kCapabilityFailed;
    const port::PrinterHandle printer = port::OpenPrinter(printerName, port::PrinterAccess::Use);
    if (printer == nullptr) return kCapabilityFailed;
    port::PrinterInfo2 info;
    const bool read = port::GetPrinterInfo(printer, info);
    // Closed before the result is judged, so the returns below have no handle to clean up.
    port::ClosePrinter(printer);
    // dmLogPixels follows dmFormName, so a stored mode shorter than this does not hold the
    // complete form name.
    if (!read || info.devMode.size() < offsetof(DevMode, dmLogPixels)) return kCapabilityFailed;
    if (output != nullptr) {
        DevMode dm{};
        CopyDevModeIn(info.devMode, dm);
        auto* name = static_cast<char16_t*>(output);
        std::fill_n(name, kFormNameChars, u'\0');
        // The last character of the field is left out: a name that fills it completely still ends
        // in one of the zeros written above.
        std::copy(std::begin(dm.dmFormName), std::end(dm.dmFormName) - 1, name);
    }
    return 1;
}

std::uint32_t Query(const PrinterSettings& settings, const char16_t* printerName, std::uint16_t index, void* output,
                    std::uint64_t model) {
    switch (index) {
    case DC_FIELDS: return DriverFields(settings);
    case DC_PAPERS:
        return PaperList<std::uint16_t>(settings, output, [](const PaperRecord& p, std::uint16_t* out) {
            *out = static_cast<std::uint16_t>(p.paperNumber);
        });
    // Sizes are reported with liners and gap; NormaliseCustomOrientation compares against the same
    // extents.
    case DC_PAPERSIZE:
        return PaperList<std::int32_t[2]>(settings, output, [](const PaperRecord& p, std::int32_t(*out)[2]) {
            const PaperExtent e = PhysicalExtent(p);
            (*out)[0] = static_cast<std::int32_t>(e.width);
            (*out)[1] = static_cast<std::int32_t>(e.length);
        });
    case DC_MINEXTENT: return Answer(DifmGetDeviceCapsMinExtentInf(model, output));
    case DC_MAXEXTENT: return Answer(DifmGetDeviceCapsMaxExtentInf(model, output));
    case DC_BINS:
        if (output != nullptr) *static_cast<std::uint16_t*>(output) = kOnlyBin;
        return 1;
    case DC_DUPLEX: return Answer(DifmGetDuplexInf(model));
    case DC_SIZE: return kPublicDevModeSize;
    case DC_EXTRA: return kPrivateDevModeSize;
    case DC_VERSION: return kDmSpecVersion;
    case DC_DRIVER: return kDmDriverVersion;
    case DC_BINNAMES: return Answer(DifmGetBinNamesInf(model, output));
    case DC_ENUMRESOLUTIONS: return Answer(DifmGetEnumResolutionsInf(model, output));
    case DC_FILEDEPENDENCIES: return 0;
    case DC_TRUETYPE: return Answer(DifmGetTrueTypeInf(model));
    case DC_PAPERNAMES:
        return PaperList<char16_t[kFormNameChars]>(settings, output,
                                                   [](const PaperRecord& p, char16_t(*out)[kFormNameChars]) {
                                                       std::copy(std::begin(p.paperName), std::end(p.paperName), *out);
                                                   });
    case DC_ORIENTATION: return Answer(DifmGetOrientationInf(model));
    case DC_COPIES: return Answer(DifmGetCopiesInf(model));
    case DC_COLLATE: return Answer(DifmGetCollateInf(model));
    case DC_PERSONALITY: return 0;
    case DC_PRINTRATE: return Answer(DifmGetPrintRateInf(model));
    case DC_PRINTRATEUNIT: return Answer(DifmGetPrintRateUnitInf(model));
    case DC_PRINTERMEM: return Answer(DifmGetPrinterMemInf(model));
    case DC_MEDIAREADY: return MediaReady(printerName, output);
    case DC_STAPLE: return Answer(DifmGetStapleInf(model));
    case DC_PRINTRATEPPM: return Answer(DifmGetPrintRatePPMInf(model));
    case DC_COLORDEVICE: return Answer(DifmGetColorDeviceInf(model));
    // The printer's layout setting decides first: when it is 0 or missing, the library is not
    // asked.
    case DC_NUP:
        if (settings.Dword(pd::APUI_DWPRINTLAYOUT, 0) == 0) return 0;
        return Answer(DifmGetNupInf(model, output));
    default: return kCapabilityFailed;
    }
}

} // namespace

std::uint32_t DeviceCapabilities(port::PrinterHandle printer, const char16_t* printerName, std::uint16_t index,
                                 void* output, const DevMode* /*devMode*/) {
    ModelHandle model;
    if (!model.ok()) return kCapabilityFailed;
    // Without the caller's handle the printer is opened by name.
    port::PrinterHandle own = nullptr;
    // A failed open does not end the query. It goes on with a null printer, so an index such as
    // DC_SIZE still gets its constant.
    if (printer == nullptr && printerName != nullptr) {
        own = port::OpenPrinter(printerName, port::PrinterAccess::Use);
        printer = own;
    }
    const std::uint32_t answer = Query(PrinterSettings(printer), printerName, index, output, model.get());
    // Only the handle opened here is closed; one passed in stays open for the caller.
    if (own != nullptr) port::ClosePrinter(own);
    // A failed release discards the answer, although `output` may already have been filled.
    if (!model.Release()) return kCapabilityFailed;
    return answer;
}

} // namespace ktr
