/*
 * Finds a readable reason after a job failed to open or start, by repeating checks on the printer,
 * its driver folder and the device mode. The checks run in a fixed order and the first that fails
 * supplies the text. When none fails, the closing message is reached by elimination and not by a
 * test of its own.
 */
#include "outside/render/job_diagnosis.h"

#include "cc/mcc4.h"
#include "outside/di/zrt45di.h"
#include "platform/library.h"
#include "platform/text.h"
#include "ui/core/printer_settings.h"

namespace ktr::render {

namespace {

constexpr std::size_t kRegistrationBytes = 12;

// Loads the engine just to look for its four entry points, then releases it. A printer whose
// driver details cannot be read also counts as an engine that does not load.
bool EngineLoads(port::PrinterHandle printer) {
    port::DriverInfo info;
    if (!port::GetDriverInfo(printer, info)) return false;
    std::u16string folder = info.driverDirectory;
    if (folder.empty()) {
        // Without a driver directory, the folder is taken from the driver file's path, cut at the
        // last separator of either kind; a path with no separator gives no folder to try.
        const auto cut = info.driverPath.find_last_of(u"\\/");
        if (cut == std::u16string::npos) return false;
        folder = info.driverPath.substr(0, cut);
    }
    port::LibraryHandle library = port::LoadLibraryFrom(folder, kMcc4LibraryName);
    if (library == nullptr) return false;
    const bool complete = port::FindEntryPoint(library, kMcc4InitName) != nullptr &&
                          port::FindEntryPoint(library, kMcc4CloseName) != nullptr &&
                          port::FindEntryPoint(library, kMcc4ExecutionName) != nullptr &&
                          port::FindEntryPoint(library, kMcc4ResetName) != nullptr;
    port::FreeLibrary(library);
    return complete;
}

} // namespace

std::string WhyOpenFailed(const DevMode& devMode) {
    const std::u16string name(FieldText(devMode.dmDeviceName));
    const std::uint64_t model = DifmMapper(difm::kMapperKind, name.c_str());
    if (model == 0) {
        return "the device mode's device name \"" + ToUtf8(name) +
               "\" is neither the model's name nor a printer of the model";
    }
    // The mapping was wanted only as a test, so it is released at once.
    DifmUnMapper(difm::kMapperKind, model);
    return "the command library could not open the job";
}

std::string WhyStartFailed(port::PrinterHandle printer, const DevMode& devMode) {
    if (!EngineLoads(printer)) {
        return "the colour engine ZRT45CC (with MCC4Init, MCC4Close, MCC4Execution and MCC4Reset) cannot be "
               "loaded from the driver folder";
    }
    const PrinterSettings settings(printer);
    if (!settings.Bytes(pd::APGD_MCC4DUTYPARAM)) {
        return "the printer data value APGD_MCC4DUTYPARAM is missing (the driver's install event writes it)";
    }
    const auto registration = settings.Bytes(pd::APUI_REGPOSITION);
    // The presence test must come first, as the size is read through the optional value.
    if (!registration || registration->size() < kRegistrationBytes) {
        return "the printer data value APUI_REGPOSITION is missing or shorter than 12 bytes";
    }
    const ColourBlock& b = devMode.colourBlock;
    // The settings are quoted as raw numbers so that they can be compared with what the job asked
    // for.
    return "the colour engine refused the device mode's colour settings (plane count " + std::to_string(b.planeCount) +
           ", halftoning " + std::to_string(b.halftoneMethod) + ", gamma " + std::to_string(b.gammaSelect) +
           ", matching " + std::to_string(b.matchingMode) + "/" + std::to_string(b.matchingTable) + ", media code " +
           std::to_string(b.mediaCode) + ")";
}

} // namespace ktr::render
