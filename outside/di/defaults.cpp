#include "outside/di/defaults.h"

#include <cstring>

#include "outside/di/handles.h"
#include "outside/di/paper_table.h"
#include "outside/di/zrt45di.h"

namespace ktr::difm {

namespace {

// Head columns and the block layout of the dot counts.
constexpr std::uint32_t kHeadColumns = 5124;
constexpr std::uint32_t kDotBlockUnit = kHeadColumns / kPeakBlocks; // 128 columns

// Sleep timer: 4 minutes to standby, then 240 minutes to power-off, the
// second time byte-swapped into the high bytes (bytes 04 00 00 F0).
constexpr std::uint32_t kSleepFirst = 4;
constexpr std::uint32_t kSleepSecond = 240;
constexpr std::uint32_t kSleepTimer = kSleepFirst | ((kSleepSecond & 0xFF) << 24) | ((kSleepSecond & 0xFF00) << 8);

// Every button of the utility page: cleaning (0x1), deep cleaning (0x2),
// head alignment (0x8), printer information (0x10), standby (0x20), sleep
// timer (0x40), cut position (0x100), paper feed (0x200), media types
// (0x400), status monitor (0x1000), special settings, receipt colours, head
// refresh and transport preparation (0x2000), cutter check (0x8000), ink
// tank replacement (0x10000).
constexpr std::uint32_t kAllButtons = 0x1B77B;

// Cut positions: slider position 20 is no offset.
constexpr std::uint32_t kCutCentre = 20;

// Favourites: the current settings and the defaults come before them; ten
// slots of the 13880-byte store.
constexpr std::uint32_t kFixedEntries = 2;
constexpr std::uint32_t kFavouriteSlots = 10;

// Band height the rendering driver uses.
constexpr std::uint32_t kBandLines = 256;

struct Default {
    std::uint32_t id;
    std::uint32_t value;
};

constexpr Default kDefaults[] = {
    {kIdRasterSkip, 1},
    {kIdDriverCommand, 0}, // the command library writes the job start itself
    {kIdSleepTimer, kSleepTimer},
    {kIdScaling, 1},
    {kIdPrintLayout, 1},
    {kIdAutoCutter, 1},
    {kIdUtility, 1},
    {kIdRegPositionBk, 0},
    {kIdMcc4DevFlag, 0}, // media duty values apply
    {kIdStretchModeIgnore, 0},
    {kIdInkWsReset, 0},
    {kIdButtonFlags, kAllButtons},
    {kIdBandHeight, kBandLines},
    {kIdMassDotBlockNum, kPeakBlocks},
    {kIdMassDotBlockUnit, kDotBlockUnit},
    {kIdPeakDotBlockNum, kPeakBlocks},
    {kIdPeakDotBlockUnit, kDotBlockUnit},
    {kIdCutStopPos, kCutCentre},
    {kIdCutPos, kCutCentre},
    {kIdEntrySetDefNum, kFixedEntries},
    {kIdEntrySetNum, 0},
    {kIdEntrySetMaxNum, kFavouriteSlots},
    {kIdDefaultPaper, kDefaultPaperNumber},
};

bool LoadValue(std::uint64_t handle, std::uint32_t id, void* out, std::uint32_t size) {
    if (!IsLive(handle) || out == nullptr) return false;
    if (id == kIdDefaultResolution) {
        if (size != 8) return false;
        const std::uint32_t pair[2] = {kNormalDpi, kNormalDpi};
        std::memcpy(out, pair, sizeof pair);
        return true;
    }
    if (size != 4) return false;
    const auto value = FactoryDefault(id);
    if (!value) return false;
    std::memcpy(out, &*value, 4);
    return true;
}

} // namespace

std::optional<std::uint32_t> FactoryDefault(std::uint32_t id) {
    // The paper counts follow the paper table.
    const auto papers = static_cast<std::uint32_t>(PaperTable().size());
    if (id == kIdPaperSupCount || id == kIdPaperNum) return papers;
    if (id == kIdPaperUserMax) return kUserPaperMax;
    for (const auto& d : kDefaults) {
        if (d.id == id) return d.value;
    }
    return std::nullopt;
}

} // namespace ktr::difm

KTR_EXPORT std::int32_t DifmLoadRegData(std::uint64_t handle, std::uint32_t id, void* out, std::uint32_t size) {
    return ktr::Guarded<std::int32_t>(
        0, [&]() -> std::int32_t { return ktr::difm::LoadValue(handle, id, out, size) ? 1 : 0; });
}

KTR_EXPORT std::int32_t DifmLoadDefValues(std::uint64_t handle, std::uint32_t id, void* out, std::uint32_t size) {
    return ktr::Guarded<std::int32_t>(
        0, [&]() -> std::int32_t { return ktr::difm::LoadValue(handle, id, out, size) ? 1 : 0; });
}
