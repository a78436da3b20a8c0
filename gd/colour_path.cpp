/*
 * Runs the colour engine for a print job: it loads the library from the driver's folder, keeps the
 * entry points in the device record, fills the parameter record from printer data and the device
 * mode, and converts lines to bit planes. StartColourEngine has to come first, because resets and
 * line conversion use the entry points and the handle it stores. The parameter record points into
 * the context's receipt colour and head shading vectors, so StopColourEngine closes the engine
 * before it frees them.
 */
#include "gd/colour_path.h"

#include <algorithm>
#include <cstring>

#include "gd/command_context.h"
#include "gd/page_geometry.h"
#include "platform/library.h"
#include "ui/core/printer_settings.h"

namespace ktr::gd {

namespace {

constexpr std::size_t kMaxDriverPathBytes = 2048;
constexpr std::uint32_t kMediaDutyFlags = kMcc4DeviceCallerDuties | kMcc4DeviceCallerMixedDuties;
constexpr std::int32_t kSubstitutionHeadShading = 0x4;
constexpr std::int32_t kFineResolution = 1200;
constexpr std::size_t kRegistrationBytes = 12;
constexpr std::int32_t kHeadShadingBase = 30;

// The folder of the rendering driver's file, where the package's libraries
// live: the driver path up to its last separator.
bool DriverFolder(port::PrinterHandle printer, std::u16string& folder) {
    port::DriverInfo info;
    if (!port::GetDriverInfo(printer, info)) return false;
    // The limit counts bytes, so a path of up to 1024 UTF-16 units passes.
    if (info.driverPath.size() * sizeof(char16_t) > kMaxDriverPathBytes) return false;
    const auto cut = info.driverPath.find_last_of(u"\\/");
    if (cut == std::u16string::npos) return false;
    folder = info.driverPath.substr(0, cut);
    return true;
}

bool LoadEngineLibrary(DeviceRecord& dr, port::PrinterHandle printer) {
    // engineLibrary is stored last, so a non-null value means the four entry points are set as
    // well.
    if (dr.engineLibrary != nullptr) return true;
    std::u16string folder;
    if (!DriverFolder(printer, folder)) return false;
    port::LibraryHandle library = port::LoadLibraryFrom(folder, kMcc4LibraryName);
    if (library == nullptr) return false;
    auto* init = reinterpret_cast<Mcc4InitFn>(port::FindEntryPoint(library, kMcc4InitName));
    auto* close = reinterpret_cast<Mcc4CloseFn>(port::FindEntryPoint(library, kMcc4CloseName));
    auto* execution = reinterpret_cast<Mcc4ExecutionFn>(port::FindEntryPoint(library, kMcc4ExecutionName));
    auto* reset = reinterpret_cast<Mcc4ResetFn>(port::FindEntryPoint(library, kMcc4ResetName));
    // Nothing is stored until all four entry points are found, which keeps a half-resolved library
    // out of the device record.
    if (!init || !close || !execution || !reset) {
        port::FreeLibrary(library);
        return false;
    }
    dr.mcc4Init = init;
    dr.mcc4Close = close;
    dr.mcc4Execution = execution;
    dr.mcc4Reset = reset;
    dr.engineLibrary = library;
    return true;
}

void UnloadEngineLibrary(CommandContext& c) {
    if (c.device != nullptr && c.device->engineLibrary != nullptr) {
        port::FreeLibrary(c.device->engineLibrary);
        c.device->engineLibrary = nullptr;
        c.device->mcc4Init = nullptr;
        c.device->mcc4Close = nullptr;
        c.device->mcc4Execution = nullptr;
        c.device->mcc4Reset = nullptr;
    }
    c.receiptColours.clear();
    c.receiptColours.shrink_to_fit();
    c.headShading.clear();
    c.headShading.shrink_to_fit();
    // These pointed into the vectors freed above and must not outlive them.
    c.engineParams.substitutionTable = nullptr;
    c.engineParams.substitutionCount = 0;
    c.engineParams.headShadingData = nullptr;
}

// Scales a percentage to 0 to 255, rounding down: 50 gives 12750 / 100 = 127, while 101 gives 257
// and is capped at 255.
std::uint8_t DutyByte(std::uint32_t percent) { return static_cast<std::uint8_t>(std::min(percent * 255 / 100, 255u)); }

// Duty values of the media in use, when its record carries them.
void ApplyMediaDuties(CommandContext& c, const PrinterSettings& settings) {
    const std::uint32_t media = c.devMode->mediaNumber;
    // Any device flag read from printer data keeps the duties read there; the media's own duties
    // apply only while the flags are 0.
    if (c.engineParams.deviceFlags != 0 || media < kFirstDutyMedia || media > kLastDutyMedia) return;
    const auto table = settings.MediaTable();
    if (!table) return;
    const auto it =
        std::find_if(table->begin(), table->end(), [&](const MediaRecord& r) { return r.mediaNumber == media; });
    if (it == table->end()) return;
    for (int i = 0; i < 4; ++i) {
        // The record holds eight percentages: the first four are single-ink duties, the last four
        // mixed-ink duties.
        c.engineParams.singleInkDuty[i] = DutyByte(it->inkDuty[i]);
        c.engineParams.mixedInkDuty[i] = DutyByte(it->inkDuty[4 + i]);
    }
    c.engineParams.deviceFlags |= kMediaDutyFlags;
}

// Minimum left margin of a paper kind, in 0.1 mm.
std::int64_t MinimumLeftMargin(std::uint32_t kind) {
    switch (kind) {
    case 0:
    case 16: return 15;
    case 1:
    case 2:
    case 3:
    case 7:
    case 17:
    case 18:
    case 19: return 27;
    case 8: return 13;
    case 9: return 5;
    default: return 0;
    }
}

// The registration bytes are signed, so 0xFE counts as -2: with the left margin at the paper
// kind's minimum, d stays 0 and the offset is -2 + 0 + 30 = 28.
void ComputeHeadShadingOffsets(CommandContext& c, const std::uint8_t* registration) {
    const PaperRecord& paper = c.device->paper;
    const std::int64_t m = MinimumLeftMargin(paper.paperKind);
    const std::int64_t left = paper.leftMargin;
    std::int64_t d = 0;
    // Multiplying before the division by 1000 keeps the fraction that dividing first would drop.
    if (left != m) d = std::int64_t{c.devMode->dmPrintQuality} * ThousandthsUp(left - m) / 1000;
    for (int i = 0; i < 4; ++i) {
        c.engineParams.headShadingOffset[i] =
            static_cast<std::int32_t>(static_cast<std::int8_t>(registration[i]) + d + kHeadShadingBase);
    }
}

// Reads everything the engine needs from printer data; false when a value
// the engine cannot do without is missing.
bool ReadEngineSettings(CommandContext& c) {
    const PrinterSettings settings(c.printer);
    Mcc4Params& p = c.engineParams;

    const auto duties = settings.Bytes(pd::APGD_MCC4DUTYPARAM);
    if (!duties) return false;
    // A short value is accepted: with 4 to 7 bytes only the single-ink duties are set and the
    // mixed ones keep what they held.
    if (duties->size() >= 4) std::memcpy(p.singleInkDuty, duties->data(), 4);
    if (duties->size() >= 8) std::memcpy(p.mixedInkDuty, duties->data() + 4, 4);

    const auto registration = settings.Bytes(pd::APUI_REGPOSITION);
    // Only the first four bytes are used, as head shading offsets, yet a value under 12 bytes
    // fails the start.
    if (!registration || registration->size() < kRegistrationBytes) return false;
    c.engineFlags = settings.Dword(pd::APGD_DWMCC4DEVFLAG, 0);
    // ApplyMediaDuties may add bits to this copy; engineFlags keeps the value as it was read.
    p.deviceFlags = c.engineFlags;

    ApplyMediaDuties(c, settings);

    if (auto receipt = settings.Bytes(pd::APGD_RECEIPTCOL)) {
        c.receiptColours = std::move(*receipt);
        // The division drops an incomplete last record, and a value shorter than one record gives
        // a count of 0 and a null table.
        p.substitutionCount = static_cast<std::uint32_t>(c.receiptColours.size() / sizeof(Mcc4ReceiptColour));
        p.substitutionTable =
            p.substitutionCount ? reinterpret_cast<const Mcc4ReceiptColour*>(c.receiptColours.data()) : nullptr;
    }

    if (c.devMode->colourBlock.substitutionOn & kSubstitutionHeadShading) {
        std::uint32_t needed = 0;
        // A query without a buffer only asks whether there is data to read, which kErrorMoreData
        // confirms.
        const bool exists =
            port::GetPrinterData(c.printer, pd::APGD_HSDATA, nullptr, nullptr, 0, &needed) == port::kErrorMoreData;
        if (exists) {
            if (auto shading = settings.Bytes(pd::APGD_HSDATA)) {
                c.headShading = std::move(*shading);
                p.headShadingData = c.headShading.data();
            } else {
                // Cleared in the device mode itself, so the copy that PrepareEngineParams takes
                // afterwards has the bit off too.
                c.devMode->colourBlock.substitutionOn &= ~kSubstitutionHeadShading;
            }
            ComputeHeadShadingOffsets(c, registration->data());
        }
    }
    return true;
}

} // namespace

// Edits the colour block in place, copies it into the parameter record, then takes the temporary
// edits back. The copy must stay between the edits and the restore, or the engine would get the
// unedited values.
void PrepareEngineParams(CommandContext& c) {
    DevMode& dm = *c.devMode;
    ColourBlock& block = dm.colourBlock;
    Mcc4Params& p = c.engineParams;

    // Media codes that stand for another table set, for this copy only...
    const std::int32_t savedMedia = block.mediaCode;
    if (block.mediaCode == 1001 || block.mediaCode == 5) block.mediaCode = 1;
    // ...and media codes that are replaced for good by their resolution's code.
    const std::int32_t resolutionBits = dm.dmYResolution == kFineResolution ? 0x20000 : 0x10000;
    // Code 257 becomes 0x1000001 | 0x20000 = 0x1020001 at a vertical resolution of 1200 and
    // 0x1010001 at any other. The new code matches none of the cases, so later pages leave it
    // alone.
    std::int32_t permanent = 0;
    switch (savedMedia) {
    case 257: permanent = 0x1000001; break;
    case 258: permanent = 0x1000002; break;
    case 261: permanent = 0x1000005; break;
    default: break;
    }
    if (permanent != 0) block.mediaCode = permanent | resolutionBits;

    // An emulation target asks for a matching mode of its own.
    const std::int32_t savedMatching = block.matchingMode;
    // Bit 0 must be set and is then masked off: flags of 5 leave target 4 and give mode 2, flags
    // of 9 leave target 8 and give mode 1. A matching mode other than 0 is kept.
    if ((block.targetFlags & 1) && block.matchingMode == 0) {
        const std::int32_t target = block.targetFlags & ~1;
        if (target == 4) block.matchingMode = 2;
        if (target == 8) block.matchingMode = 1;
    }

    std::memcpy(&p.colour, &block, sizeof block);
    // Line numbering starts again with each start or reset; ConvertLine counts it up.
    p.lineIndex = 0;
    p.inputFormat = kMcc4InputRgb;
    p.lineWidth = c.geometry.pixels;

    block.matchingMode = savedMatching;
    // Only a temporary code is undone; a permanent one stays in the device mode.
    if (permanent == 0) block.mediaCode = savedMedia;

    ColourBlock& copy = p.colour;
    // Any of these settings switches the substitution bit off in the engine's copy alone, leaving
    // the device mode as it was.
    if (copy.vivid == 1 || copy.sharpness != 0 || copy.monochrome == 1 || copy.matchingOff == 1) {
        copy.substitutionOn &= ~kMcc4SubstitutionBit;
    }
}

bool StartColourEngine(CommandContext& c) {
    DeviceRecord& dr = *c.device;
    if (!LoadEngineLibrary(dr, c.printer)) return false;
    if (!ReadEngineSettings(c)) {
        UnloadEngineLibrary(c);
        return false;
    }
    PrepareEngineParams(c);
    c.engine = dr.mcc4Init(&c.engineParams);
    return c.engine != nullptr;
}

void ResetColourEngine(CommandContext& c) {
    // Done before the check below, so the parameter record is renewed even on a page without an
    // engine.
    PrepareEngineParams(c);
    if (c.device == nullptr || c.device->mcc4Reset == nullptr) return;
    // The old handle is gone whatever the reset returns; a null one fails
    // the first line that needs the engine, not the page.
    c.engine = c.device->mcc4Reset(c.engine, &c.engineParams);
}

bool ConvertLine(CommandContext& c, const std::uint8_t* line, std::uint8_t* planes) {
    if (c.engine == nullptr || c.device->mcc4Execution == nullptr) return false;
    // Rounds up to whole bytes: 1001 pixels take 1008 / 8 = 126 bytes per plane. The caller's
    // buffer must hold that many for each plane, one after another.
    const std::size_t planeBytes = (std::size_t{c.geometry.pixels} + 7) / 8;
    // The engine only sets bits, so every line starts from clear planes.
    std::memset(planes, 0, planeBytes * c.geometry.planes);
    if (c.device->mcc4Execution(c.engine, line, planes) == 0) return false;
    // Counted only after a successful conversion, so a failed line does not advance the index.
    ++c.engineParams.lineIndex;
    return true;
}

bool StopColourEngine(CommandContext& c) {
    // Without an open engine only the unloading is left to do, so a repeated call succeeds. When
    // the engine refuses to close, the handle and library stay in place for another try.
    if (c.engine != nullptr) {
        if (c.device == nullptr || c.device->mcc4Close == nullptr || c.device->mcc4Close(c.engine) == 0) return false;
        c.engine = nullptr;
    }
    UnloadEngineLibrary(c);
    return true;
}

} // namespace ktr::gd
