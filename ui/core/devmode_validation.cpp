/*
 * Decides whether a device mode can print on the model and repairs what can be repaired. A foreign
 * record, a paper that is missing or not in the table, or an unsupported plane count rejects it;
 * counts, quality, orientation and custom sizes are brought to accepted values instead. All
 * changes go to a working copy that replaces the caller's record only on success. The order
 * matters: the incoming dmFields bits steer the paper checks and are overwritten last, and
 * orientation flags are applied before a custom size may be turned.
 */
#include "ui/core/devmode_validation.h"

#include <algorithm>
#include <vector>

#include "outside/di/zrt45di.h"
#include "platform/text.h"
#include "ui/core/custom_paper_size.h"
#include "ui/core/model_handle.h"
#include "ui/core/paper_extent.h"

namespace ktr {

namespace {

constexpr std::uint32_t kMaxEntrySetNumber = 11;
// Resolution lists longer than this are not believed.
constexpr std::int32_t kMaxResolutions = 64;
// Used only when the model gives neither a default resolution nor a list.
constexpr std::int16_t kFallbackDpi = 600;
// The plane counts a job can print with: the colour engine refuses any
// other, and the command library cannot size its bands for 2, 3 or 5.
constexpr std::int32_t kBlackPlanes = 1;
constexpr std::int32_t kColourPlanes = 4;

struct Resolution {
    std::int32_t x, y;
};

std::vector<Resolution> Resolutions(std::uint64_t model) {
    const std::int32_t count = DifmGetEnumResolutionsInf(model, nullptr);
    // Checked before the allocation, so a failure code or an absurd count never becomes a vector
    // size.
    if (count <= 0 || count > kMaxResolutions) return {};
    std::vector<Resolution> list(static_cast<std::size_t>(count));
    const std::int32_t filled = DifmGetEnumResolutionsInf(model, list.data());
    // The second answer may differ from the first. A failure of -1 becomes an empty list, and a
    // larger count cannot reach past the entries allocated.
    list.resize(static_cast<std::size_t>(std::clamp(filled, 0, count)));
    return list;
}

// dmPrintQuality: a dpi of the list, or a quality code -1 .. -4.
std::int16_t RepairedQuality(std::int16_t quality, std::uint64_t model) {
    const auto list = Resolutions(model);
    std::int32_t pair[2] = {0, 0};
    // The model's default wins over the first entry of the list, and that over 600.
    std::int32_t fallback = list.empty() ? kFallbackDpi : list.front().x;
    if (DifmLoadDefValues(model, difm::kIdDefaultResolution, pair, sizeof pair)) fallback = pair[0];
    // With a list of 300 and 600 and a default of 600, quality -4 gives 600, -1 gives 300, and an
    // unlisted 1200 falls back to 600. In a list of one entry, high and medium take the fallback.
    auto entry = [&](std::size_t i) { return i < list.size() ? list[i].x : fallback; };
    if (quality == -4 || quality == -3) return static_cast<std::int16_t>(entry(1)); // high and medium
    if (quality == -2 || quality == -1) return static_cast<std::int16_t>(entry(0)); // low and draft
    const bool listed = std::any_of(list.begin(), list.end(), [&](const Resolution& r) { return r.x == quality; });
    return static_cast<std::int16_t>(listed ? quality : fallback);
}

template <typename T>
T ClampCount(T value, std::int64_t maximum) {
    // `maximum` must be at least 1, or std::clamp has no valid range. With a maximum of 99, 0
    // becomes 1 and 150 becomes 99. The cast loses nothing: the result is 1, the value itself or a
    // maximum below it.
    return static_cast<T>(std::clamp<std::int64_t>(value, 1, maximum));
}

// The first match wins. The pointer leads into `papers` and is valid only as long as that vector
// is.
const PaperRecord* FindPaper(const std::vector<PaperRecord>& papers, std::uint32_t number) {
    for (const auto& p : papers) {
        if (p.paperNumber == number) return &p;
    }
    return nullptr;
}

std::int32_t Saturated(std::int32_t value, std::uint32_t minus) {
    // Widened first, because int32 minus uint32 would wrap: 50 less 80 gives 0 here, not a huge
    // width.
    return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::int64_t{value} - minus));
}

} // namespace

bool ValidateDevMode(DevMode& dm, const PrinterSettings& settings, std::uint64_t model) {
    if (!IsDriverDevMode(dm) || model == 0) return false;
    DevMode work = dm;

    // At least 1 even when the library answers 0 or a failure, which ClampCount relies on.
    const std::int64_t maxCopies = std::max<std::int32_t>(1, DifmGetCopiesInf(model));
    work.dmCopies = ClampCount(work.dmCopies, maxCopies);

    // The public colour-matching field is derived from the private switch; whatever the caller put
    // there is lost.
    work.dmICMMethod = work.colourBlock.matchingOff == 0 ? 1 : 2;
    const std::uint32_t fields = DriverFields(settings);
    work.dmFields |= fields & DM_SCALE;

    if (work.dmPaperSize == 0 || (work.dmFields & DM_PAPERSIZE) == 0) return false;
    const std::int32_t planes = work.colourBlock.planeCount;
    if (planes != kBlackPlanes && planes != kColourPlanes) return false;

    const auto papers = settings.PaperTable();
    // The printer's count replaces the record's, which remains only when the setting is missing.
    work.paperCount = settings.Dword(pd::APUI_PAPERNUM, work.paperCount);
    if (work.entrySetNumber > kMaxEntrySetNumber) work.entrySetNumber = 1;
    work.cutValue = ClampCount(work.cutValue, maxCopies);
    work.cutInterval = ClampCount(work.cutInterval, maxCopies);

    work.dmPrintQuality = RepairedQuality(work.dmPrintQuality, model);
    work.dmYResolution = work.dmPrintQuality;

    // Portrait wins when both flags are set; with neither, dmOrientation stays as it came.
    if (work.orientationFlags & kOrientationPortrait) {
        work.dmOrientation = 1;
    } else if (work.orientationFlags & kOrientationLandscape) {
        work.dmOrientation = 2;
    }

    if (!papers) return false;
    work.dmColor = 2;
    // Through uint16, so a negative dmPaperSize does not sign-extend: -1 becomes 65535, not
    // 4294967295.
    const std::uint32_t number = static_cast<std::uint16_t>(work.dmPaperSize);
    const PaperRecord* paper = FindPaper(*papers, number);
    if (paper == nullptr) return false;
    const PaperRecord& current = work.currentPaper;
    // Example: dmPaperSize names a paper of 100 by 150 while the current one is 150 by 100. The
    // current paper's table record is then used, or the named one if its number is not in the
    // table.
    if ((work.orientationFlags & (kOrientationPortrait | kOrientationLandscape)) != 0 &&
        current.paperLength == paper->paperWidth && current.paperWidth == paper->paperLength) {
        // The current paper is this one turned: keep the current paper.
        if (const PaperRecord* own = FindPaper(*papers, current.paperNumber)) paper = own;
        work.dmPaperSize = static_cast<std::int16_t>(paper->paperNumber);
    }

    if (paper->paperNumber != kUserDefinedPaper) {
        // The whole table record is taken, so margins, liners or gap changed in the incoming
        // record do not survive for a fixed paper.
        work.currentPaper = *paper;
        SetFieldText(work.dmFormName, FieldText(paper->paperName));
        work.dmPaperSize = static_cast<std::int16_t>(paper->paperNumber);
        work.dmPaperWidth = static_cast<std::int16_t>(paper->paperWidth);
        work.dmPaperLength = static_cast<std::int16_t>(paper->paperLength);
    } else {
        // The public size of a label stock on a liner includes liners and
        // gap; the checks work on the label itself.
        const PaperExtent extra = LinerAndGap(work.currentPaper);
        // What is taken off here is added back at the end: a public width of 1000 with 30 of
        // liners is checked as 970. A size that saturates to 0 falls below the minimum of the
        // kinds that have one and is replaced from the table.
        CustomSize size{Saturated(work.dmPaperWidth, extra.width), Saturated(work.dmPaperLength, extra.length)};
        const bool hasWidth = (work.dmFields & DM_PAPERWIDTH) != 0;
        const bool hasLength = (work.dmFields & DM_PAPERLENGTH) != 0;
        if (hasWidth && hasLength) {
            if (work.orientationFlags & (kOrientationPortrait | kOrientationLandscape))
                NormaliseCustomOrientation(work, *papers, size);
            ApplyCustomSizeLimits(work, *paper, size);
        } else if (!hasWidth && !hasLength) {
            // With neither size field set, the current paper's own net size becomes the public
            // one.
            size = {static_cast<std::int32_t>(work.currentPaper.paperWidth),
                    static_cast<std::int32_t>(work.currentPaper.paperLength)};
        }
        work.dmPaperWidth = static_cast<std::int16_t>(size.width);
        work.dmPaperLength = static_cast<std::int16_t>(size.length);
    }

    // Worked out afresh, because currentPaper may by now be the table's record or have had its
    // liners and gap replaced; the amounts subtracted earlier could be out of date.
    const PaperExtent extra = LinerAndGap(work.currentPaper);
    work.dmPaperWidth = static_cast<std::int16_t>(work.dmPaperWidth + extra.width);
    work.dmPaperLength = static_cast<std::int16_t>(work.dmPaperLength + extra.length);
    // Only now may the incoming bits go, as the paper number and custom size tests above read
    // them.
    work.dmFields = fields;
    dm = work;
    return true;
}

bool ValidateDevMode(DevMode& dm, port::PrinterHandle printer) {
    // The command library opens the model by the record's device name: a
    // record whose name the model does not answer to cannot print.
    ModelHandle model(std::u16string(FieldText(dm.dmDeviceName)));
    if (!model.ok()) return false;
    return ValidateDevMode(dm, PrinterSettings(printer), model.get());
}

} // namespace ktr
