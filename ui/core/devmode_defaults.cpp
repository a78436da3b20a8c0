/*
 * Builds the factory-default device mode from the model's default paper and resolution, a set of
 * fixed values, and the paper count and scaling support of a printer. The default paper is
 * indispensable; a missing resolution, printer or entry set name leaves a preset value in place.
 * The record is filled locally and assigned in one step at the end. DriverFields is also what
 * validation uses to set dmFields, so new and validated records report the same fields for the
 * same printer.
 */
#include "ui/core/devmode_defaults.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "outside/di/di_text.h"
#include "platform/text.h"
#include "ui/core/model_handle.h"
#include "ui/core/paper_extent.h"
#include "ui/core/printer_settings.h"

namespace ktr {

namespace {

constexpr std::uint32_t kTextEntrySetDefault = 4713;

// The printer whose data the defaults consult: the one given, else the one
// named after the model; none when that cannot be opened.
class ConsultedPrinter {
public:
    explicit ConsultedPrinter(port::PrinterHandle printer)
        : handle_(printer != nullptr ? printer : port::OpenPrinter(kModelName, port::PrinterAccess::Use)),
          owned_(printer == nullptr && handle_ != nullptr) {}
    ~ConsultedPrinter() {
        // A handle passed in belongs to the caller and stays open.
        if (owned_) port::ClosePrinter(handle_);
    }
    ConsultedPrinter(const ConsultedPrinter&) = delete;
    ConsultedPrinter& operator=(const ConsultedPrinter&) = delete;

    std::uint32_t PaperCount() const {
        return handle_ != nullptr ? PrinterSettings(handle_).Dword(pd::APUI_PAPERNUM, 0) : 0;
    }
    // Without a printer nothing tells whether scaling is offered, so DM_SCALE stays out.
    std::uint32_t Fields() const { return handle_ != nullptr ? DriverFields(PrinterSettings(handle_)) : kDriverFields; }

private:
    // Must stay declared before owned_: members are initialised in this order, and the initialiser
    // of owned_ reads handle_.
    port::PrinterHandle handle_;
    bool owned_;
};

} // namespace

std::uint32_t DriverFields(const PrinterSettings& settings) {
    return kDriverFields | (settings.Dword(pd::APUI_BSCALING, 0) != 0 ? DM_SCALE : 0);
}

ColourBlock DefaultColourBlock() {
    ColourBlock b{};
    // ValidateDevMode accepts only 1 or 4 here; another count would make the default record
    // unusable.
    b.planeCount = 4;
    b.matchingMode = 6;
    b.gammaSelect = 2;
    b.halftoneMethod = 3;
    b.mediaCode = 1;
    b.toneSelect = 255;
    b.matchingParams[0] = 4;
    b.matchingParams[1] = 1;
    b.matchingParams[2] = 1;
    b.targetFlags = 2;
    b.processFlags = 1;
    return b;
}

bool LoadModelText(std::uint64_t model, std::uint32_t id, char16_t* field, std::size_t fieldChars) {
    std::uint32_t bytes = 0;
    // A call without a buffer, made only to learn whether the text exists, before the field is
    // cleared.
    if (!DifmGetRealDataStr(model, id, nullptr, &bytes)) return false; // unknown: the field stays as it was
    const std::u16string text = difm::ReadText(model, id);
    // One character is kept for the terminator, so a field of 32 takes at most 31. fieldChars must
    // be at least 1, as 0 - 1 would wrap to a huge length.
    const std::size_t n = std::min(text.size(), fieldChars - 1);
    std::fill(field, field + fieldChars, u'\0');
    std::copy_n(text.data(), n, field);
    return true;
}

bool BuildDefaultDevMode(std::uint64_t model, port::PrinterHandle printer, DevMode& out) {
    std::uint32_t paperNumber = 0;
    if (!DifmLoadDefValues(model, difm::kIdDefaultPaper, &paperNumber, sizeof paperNumber)) return false;
    PaperRecord paper{};
    if (!DifmGetPaperInfo(model, &paper, paperNumber)) return false;
    std::uint32_t resolution[2] = {600, 600};
    // The result is ignored on purpose of the preset: 600 by 600 stands when the lookup writes
    // nothing.
    DifmLoadDefValues(model, difm::kIdDefaultResolution, resolution, sizeof resolution);

    const ConsultedPrinter consulted(printer);
    DevMode dm{};
    SetFieldText(dm.dmDeviceName, kModelName);
    dm.dmSpecVersion = kDmSpecVersion;
    dm.dmDriverVersion = kDmDriverVersion;
    // CallerDevModeBytes adds this and dmDriverExtra to learn how much of a record it may read, so
    // both must match the real layout.
    dm.dmSize = kPublicDevModeSize;
    dm.dmDriverExtra = kPrivateDevModeSize;
    dm.dmFields = consulted.Fields();
    dm.dmOrientation = 1;
    dm.dmPaperSize = static_cast<std::int16_t>(paper.paperNumber);
    // The public size includes liners and gap, while currentPaper below keeps the paper's net
    // measures.
    const PaperExtent extent = PhysicalExtent(paper);
    dm.dmPaperWidth = static_cast<std::int16_t>(extent.width);
    dm.dmPaperLength = static_cast<std::int16_t>(extent.length);
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmDefaultSource = 7;
    dm.dmPrintQuality = static_cast<std::int16_t>(resolution[0]);
    dm.dmYResolution = static_cast<std::int16_t>(resolution[1]);
    dm.dmColor = 2;
    dm.dmDuplex = 1;
    dm.dmTTOption = 1;
    dm.dmCollate = static_cast<std::int16_t>(DifmGetCollateInf(model));
    SetFieldText(dm.dmFormName, FieldText(paper.paperName));
    dm.dmPelsWidth = 649;
    dm.dmPelsHeight = 1074;
    dm.dmICMMethod = 1;
    dm.dmICMIntent = 2;
    dm.dmMediaType = 1;
    dm.dmDitherType = 2;

    std::memcpy(dm.signature, kDevModeSignature, sizeof dm.signature);
    dm.paperOptionA = 20;
    dm.currentPaper = paper;
    dm.paperCount = consulted.PaperCount();
    dm.paperOptionD = 1;
    dm.colourBlock = DefaultColourBlock();
    // A missing text is no failure; the name then stays empty from the zeroed record.
    LoadModelText(model, kTextEntrySetDefault, dm.entrySetName, std::size(dm.entrySetName));
    dm.entrySetNumber = 1;
    dm.pagesPerSide = 1;
    // The cut values start at 1, the lowest that validation lets through.
    dm.cutValue = 1;
    dm.cutInterval = 1;
    dm.cutFlags = 3;
    dm.formMode = 2;
    dm.formOption = 2;
    dm.mediaNumber = 1;
    out = dm;
    return true;
}

bool BuildDefaultDevMode(port::PrinterHandle printer, DevMode& out) {
    ModelHandle model;
    // The model handle lives until the return value is known, so it is open during the whole
    // build.
    return model.ok() && BuildDefaultDevMode(model.get(), printer, out);
}

} // namespace ktr
