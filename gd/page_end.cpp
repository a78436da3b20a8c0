/*
 * Closes a page and a job on the command stream. WritePageEnd feeds the bottom margin, turns the
 * dot counters into peak values per head block, then sends a setting command built from those
 * peaks together with the end command. DecideCut supplies that end command's value and cutter
 * flags from the device mode and from two page counters kept in the device record, so it has to
 * run once per page. WriteJobEnd sends a lone end command and leaves the counters as they are.
 */
#include "gd/page_end.h"

#include <algorithm>
#include <cstring>

#include "gd/command_context.h"
#include "gd/dot_counter.h"
#include "gd/page_geometry.h"
#include "gd/raster_output.h"
#include "gd/spool_output.h"
#include "outside/di/zrt45di.h"

namespace ktr::gd {

namespace {

constexpr std::uint32_t kCutBit0FirstPage = 1u << 0;
constexpr std::uint32_t kCutBit1MarkEnds = 1u << 1;
constexpr std::uint32_t kCutBit4EveryN = 1u << 4;
constexpr std::uint32_t kCutBit5Interval = 1u << 5;
constexpr std::uint32_t kCutBit8EveryPage = 1u << 8;
// DecideCut wants all three of these bits set at once, not just one of them.
constexpr std::uint32_t kCutBits4812 = (1u << 4) | (1u << 8) | (1u << 12);

constexpr std::int32_t kFineResolution = 1200;
constexpr std::uint32_t kSinglePlaneSlot = 3;
constexpr std::uint32_t kMaskSlot = 6; // the stored-form mask plane

// The 128-byte parameter block of the page-end setting command.
struct PageEndBlock {
    std::uint16_t kind;              // 0   1
    std::uint8_t reserved2[34];      // 2
    std::uint8_t marker;             // 36  2
    std::uint8_t reserved37;         // 37
    std::uint16_t peakBlocks;        // 38
    const std::uint32_t* peaks;      // 40  plane after plane, peakBlocks values each
    std::uint8_t reserved48[24];     // 48
    const std::uint32_t* extraPeaks; // 72 the stored-form mask plane, else null
    std::uint32_t hasExtra;          // 80
    std::uint8_t planesReported;     // 84
    std::uint8_t reserved85[43];     // 85
};
// The escape receives the block through an untyped pointer, so these checks are what pins the
// field offsets; they hold for 8-byte pointers.
static_assert(sizeof(PageEndBlock) == 128);
static_assert(offsetof(PageEndBlock, marker) == 36);
static_assert(offsetof(PageEndBlock, peakBlocks) == 38);
static_assert(offsetof(PageEndBlock, peaks) == 40);
static_assert(offsetof(PageEndBlock, extraPeaks) == 72);
static_assert(offsetof(PageEndBlock, hasExtra) == 80);
static_assert(offsetof(PageEndBlock, planesReported) == 84);

void ComputePagePeaks(CommandContext& c, std::int32_t resolution) {
    const auto& g = c.geometry;
    BandMemory& memory = c.bandMemory;
    const std::uint32_t columns = resolution == kFineResolution ? kHeadColumns : kHeadColumns / 2;
    // A black job over a colour form reports the form's planes as well.
    const std::uint32_t planes = ReportedPlanes(c, g.planes);
    // A lone plane is counted in slot 3, several planes in slots 0 to planes - 1; the mask slot
    // joins either case when the overlay has a mask plane.
    const std::uint32_t firstSlot = planes == 1 ? kSinglePlaneSlot : 0;
    const std::uint32_t lastSlot = planes == 1 ? kSinglePlaneSlot : planes - 1;
    const bool reverse = c.devMode->rotate180 == 1;
    const BlockRange range = PrintableBlocks(c.devMode->currentPaper, resolution);
    for (std::uint32_t slot = firstSlot; slot <= kMaskSlot; ++slot) {
        if (slot > lastSlot && (slot != kMaskSlot || !OverlayMaskPlane(c))) continue;
        std::uint32_t* peaks = memory.peaks() + slot * c.peakBlocks;
        ComputePeaks(memory.counters(slot), columns, c.peakBlockWidth, c.peakBlocks, peaks);
        // Only the blocks under the printable width are reversed, both ends included: with first 2
        // and last 5, the values of blocks 2, 3, 4, 5 become those of 5, 4, 3, 2. PrintableBlocks
        // knows nothing of peakBlocks, hence the clamp, and the test for 0 keeps peakBlocks - 1
        // from wrapping.
        if (reverse && c.peakBlocks > 0) {
            const std::uint32_t last = std::min(range.last, c.peakBlocks - 1);
            if (range.first < last) std::reverse(peaks + range.first, peaks + last + 1);
        }
    }
}

} // namespace

// With cutter control off the result stays all zero and neither counter moves.
CutDecision DecideCut(const DevMode& dm, std::uint32_t& pagesInJob, std::uint32_t& pagesSinceCut) {
    CutDecision cut;
    if (dm.cutControl == 0) return cut;
    const std::uint32_t flags = dm.cutFlags;
    if ((flags & kCutBits4812) == kCutBits4812) {
        cut.value = static_cast<std::uint16_t>(dm.cutValue == 0 ? 1 : dm.cutValue);
    } else if (flags & kCutBit5Interval) {
        cut.value = static_cast<std::uint16_t>(dm.cutValue);
    }
    ++pagesInJob;
    ++pagesSinceCut;
    if ((flags & kCutBit0FirstPage) && pagesInJob == 1) cut.flags |= kCutFlagFirstPage;

    std::uint32_t interval = 0; // 0: no cut by count
    // Bit 4 wins over bit 5. Under bit 4 an interval of 0 counts as 1; under bit 5 it means no cut
    // by count. With interval 3, the third page gets the cut flag and the count starts again from
    // 0.
    if (flags & kCutBit4EveryN) {
        interval = (flags & kCutBit8EveryPage) ? 1 : std::max<std::uint32_t>(dm.cutInterval, 1);
    } else if (flags & kCutBit5Interval) {
        interval = dm.cutInterval;
    }
    if (interval != 0 && pagesSinceCut >= interval) {
        cut.flags |= kCutFlagCut;
        pagesSinceCut = 0;
    }
    if (flags & kCutBit1MarkEnds) cut.flags |= kCutFlagMarkEnds;
    return cut;
}

bool WritePageEnd(CommandContext& c) {
    const DevMode& dm = *c.devMode;
    const std::int32_t resolution = dm.dmYResolution;
    if (!WriteFeed(c, BottomFeedLines(dm.currentPaper, resolution))) return false;

    ComputePagePeaks(c, resolution);
    PageEndBlock block{};
    block.kind = 1;
    block.marker = 2;
    block.peakBlocks = static_cast<std::uint16_t>(c.peakBlocks);
    // Points at slot 0 even when a lone plane has its values in slot 3.
    block.peaks = c.bandMemory.peaks();
    block.planesReported = static_cast<std::uint8_t>(ReportedPlanes(c, c.geometry.planes));
    if (OverlayMaskPlane(c)) {
        block.extraPeaks = c.bandMemory.peaks() + kMaskSlot * c.peakBlocks;
        block.hasExtra = 1;
    }

    const CutDecision cut = DecideCut(dm, c.device->pagesInJob, c.device->pagesSinceCut);
    CommandBuffer buffer;
    if (buffer.Add(DifmGetEsc_m, c.model, static_cast<const void*>(&block)) < 0) return false;
    const auto end = buffer.Add(DifmGetEsc_s, c.model, cut.value, difm::kPhasePageEnd);
    if (end < 0) return false;
    // Add returned the offset at which the end command starts in the buffer. The flags are OR-ed
    // into the finished bytes, which keeps whatever bits the escape set there.
    buffer.data()[end + difm::kEndFlagsIndex] |= cut.flags;
    EndOverlayPage(c);
    return Emit(c, buffer.bytes());
}

bool WriteJobEnd(CommandContext& c) {
    const DevMode& dm = *c.devMode;
    CommandBuffer buffer;
    const auto end =
        buffer.Add(DifmGetEsc_s, c.model, static_cast<std::uint16_t>(dm.jobEndValue & 0xFFFF), difm::kPhaseJobEnd);
    if (end < 0) return false;
    if (dm.cutControl != 0 && (dm.cutFlags & kCutBit1MarkEnds)) {
        buffer.data()[end + difm::kEndFlagsIndex] |= kCutFlagMarkEnds;
    }
    return Emit(c, buffer.bytes());
}

} // namespace ktr::gd
