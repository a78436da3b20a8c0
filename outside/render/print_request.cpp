#include "outside/render/print_request.h"

#include <algorithm>

#include "outside/di/zrt45di.h"
#include "platform/text.h"
#include "ui/core/devmode_defaults.h"
#include "ui/core/model_handle.h"
#include "ui/core/paper_extent.h"
#include "ui/core/printer_settings.h"
#include "ui/core/stored_devmode.h"

namespace ktr::render {

namespace {

constexpr std::int32_t kFineResolution = 1200;
constexpr std::int32_t kNormalResolution = 600;
constexpr std::int16_t kPortrait = 1;
constexpr std::int16_t kLandscapeOrientation = 2;
constexpr std::int16_t kMonochromeColour = 1;
constexpr std::int32_t kBlackPlanes = 1;
constexpr std::int32_t kBlackOnlyTone = 255;
constexpr std::int32_t kMaxCopies = 32767;

bool FindPaper(port::PrinterHandle printer, const ModelHandle& model, std::uint32_t number, PaperRecord& out) {
    // The first record with the number wins. A number missing from the printer's table is also
    // looked for among the model's papers, and `out` is written only when a record is found.
    if (const auto table = PrinterSettings(printer).PaperTable()) {
        const auto it =
            std::find_if(table->begin(), table->end(), [&](const PaperRecord& p) { return p.paperNumber == number; });
        if (it != table->end()) {
            out = *it;
            return true;
        }
    }
    // A printer without a paper table of its own prints on the model's papers.
    PaperRecord paper{};
    if (model.get() != 0 && DifmGetPaperInfo(model.get(), &paper, number) != 0) {
        out = paper;
        return true;
    }
    return false;
}

} // namespace

void ApplyPaper(const PaperRecord& paper, DevMode& dm) {
    dm.currentPaper = paper;
    dm.dmPaperSize = static_cast<std::int16_t>(paper.paperNumber);
    const PaperExtent extent = PhysicalExtent(paper);
    dm.dmPaperWidth = static_cast<std::int16_t>(extent.width);
    dm.dmPaperLength = static_cast<std::int16_t>(extent.length);
    SetFieldText(dm.dmFormName, FieldText(paper.paperName));
}

bool BuildJobDevMode(port::PrinterHandle printer, const PrintRequest& request, DevMode& out, std::string& error) {
    ModelHandle model;
    DevMode dm{};
    // The printer's own settings, as the settings commands store them.
    if (request.base) {
        dm = *request.base;
    } else if (!ReadStoredDevMode(printer, dm)) {
        error = "the printer has no valid device mode of this driver and the model's defaults cannot be had";
        return false;
    }

    if (request.paper) {
        PaperRecord paper{};
        if (!FindPaper(printer, model, *request.paper, paper)) {
            error = "paper " + std::to_string(*request.paper) + " is not in the printer's paper table";
            return false;
        }
        ApplyPaper(paper, dm);
    }
    if (request.media) {
        dm.mediaNumber = request.media->number;
        dm.colourBlock.mediaCode = static_cast<std::int32_t>(request.media->kind);
    }
    if (request.resolution) {
        if (*request.resolution != kFineResolution && *request.resolution != kNormalResolution) {
            error = "resolution must be 600 or 1200";
            return false;
        }
        dm.dmPrintQuality = static_cast<std::int16_t>(*request.resolution);
        dm.dmYResolution = static_cast<std::int16_t>(*request.resolution);
    }
    if (request.copies) {
        std::int32_t maximum = model.get() != 0 ? DifmGetCopiesInf(model.get()) : kMaxCopies;
        if (maximum <= 0 || maximum > kMaxCopies) maximum = kMaxCopies;
        if (*request.copies < 1 || *request.copies > maximum) {
            error = "copies must be from 1 to " + std::to_string(maximum);
            return false;
        }
        dm.dmCopies = static_cast<std::int16_t>(*request.copies);
    }
    if (request.landscape) dm.dmOrientation = *request.landscape ? kLandscapeOrientation : kPortrait;
    if (request.blackOnly) {
        dm.colourBlock.planeCount = kBlackPlanes;
        dm.colourBlock.monochrome = 1;
        dm.colourBlock.toneSelect = kBlackOnlyTone;
        dm.dmColor = kMonochromeColour;
    }
    dm.monoBands = request.oneBitBands.value_or(kOneBitBandsByDefault) ? 1 : 0;
    if (request.cutControl) dm.cutControl = *request.cutControl;
    if (request.cutValue) dm.cutValue = *request.cutValue;
    if (request.cutInterval) dm.cutInterval = *request.cutInterval;
    if (request.cutFlags) dm.cutFlags = *request.cutFlags;
    out = dm;
    return true;
}

} // namespace ktr::render
