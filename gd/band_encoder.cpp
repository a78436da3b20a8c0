#include "gd/band_encoder.h"

#include <algorithm>
#include <cstring>

#include "gd/blank_detection.h"
#include "gd/colour_path.h"
#include "gd/command_context.h"
#include "gd/line_conversion.h"
#include "gd/packbits.h"
#include "gd/page_end.h"
#include "gd/page_geometry.h"
#include "gd/raster_output.h"
#include "gd/spool_output.h"
#include "outside/di/zrt45di.h"

namespace ktr::gd {

namespace {

constexpr std::uint32_t kSinglePlaneSlot = 3;
constexpr std::uint32_t kMonoBandsOn = 1;

std::uint32_t PlaneCode(std::uint32_t planes) {
    switch (planes) {
    case 1: return difm::kPlaneCodeMono;
    case 6: return difm::kPlaneCodeSix;
    default: return difm::kPlaneCodeFour;
    }
}

// Sets up the page's band geometry from the device record; false when the
// record describes no usable band.
bool SetUpGeometry(CommandContext& c) {
    const DeviceRecord& dr = *c.device;
    BandGeometry& g = c.geometry;
    g.rotated = dr.bandLayout != kLayoutLines;
    g.monoBands = c.devMode->monoBands == kMonoBandsOn;
    g.pixels = g.rotated ? dr.extent92 : dr.extent88;
    g.bandLines = g.rotated ? dr.extent88 : dr.extent92;
    if (g.pixels == 0 || g.bandLines == 0) return false;
    // Two, three or five planes would be sized and read as four, past the
    // end of a band the rendering driver sized for its own count.
    if (!BandPlaneCountAccepted(c.devMode->colourBlock.planeCount)) return false;
    g.lineWidth = (g.pixels + 63) / 64 * 64;
    g.bytesPerLine = g.lineWidth / 8;
    g.planes = BandPlanes(c.devMode->colourBlock.planeCount);
    g.planeCode = PlaneCode(g.planes) + (OverlayMaskPlane(c) ? 1 : 0); // the mask plane follows the inks
    g.writePosition = 0;
    const std::uint32_t start = PlaneStartColumn(c.devMode->currentPaper, c.devMode->dmYResolution);
    std::fill(std::begin(g.startColumn), std::end(g.startColumn), start);
    // A layout-1 colour row must hold the line's pixels.
    if (!g.rotated && !g.monoBands && dr.sourceStride < std::size_t{g.pixels} * 4) return false;
    return true;
}

BandSizes PageSizes(const CommandContext& c) {
    const BandGeometry& g = c.geometry;
    const DeviceRecord& dr = *c.device;
    BandSizes sizes;
    if (g.monoBands) {
        sizes.lineBuffer = g.rotated ? (g.bandLines + 7) / 8 : MonoRowBytes(dr.extent88);
    } else {
        sizes.lineBuffer = std::size_t{g.lineWidth} * 4;
    }
    sizes.planeBand = std::size_t{g.bytesPerLine} * g.bandLines;
    sizes.planes = g.planes;
    // Room for the packed plane-band and, in the colour path, for the
    // engine's bit lines of every plane (more than 2 H when bands are only
    // a line or two high).
    sizes.compression =
        std::max({2 * sizes.planeBand, PackBitsBound(sizes.planeBand), std::size_t{g.planes} * g.bytesPerLine});
    sizes.peakBlocks = c.peakBlocks;
    return sizes;
}

bool BuildStartCommands(CommandContext& c, CommandBuffer& buffer) {
    return buffer.Add(DifmGetEsc_K, c.model) >= 0 && buffer.Add(DifmGetEsc_b, c.model, c.compression) >= 0;
}

bool WriteStartCommands(CommandContext& c) {
    CommandBuffer buffer;
    return BuildStartCommands(c, buffer) && Emit(c, buffer.bytes());
}

// Printing over a stored form: the form's stream goes first, and the job's
// own start commands wait for the first page.
bool StartOverForm(CommandContext& c) {
    CommandBuffer buffer;
    if (!(c.device->startFlags & kStartCommandsSent) && !BuildStartCommands(c, buffer)) return false;
    c.form.kind = FormKind::Overlay;
    c.form.bandByBand = (c.devMode->formMode & kFormKindMask) == kFormPrint;
    return BeginOverlay(c, buffer.bytes());
}

bool WritePageStart(CommandContext& c) {
    CommandBuffer buffer;
    const auto setup = buffer.Add(DifmGetEsc_p, c.model, static_cast<const void*>(c.devMode), difm::kPageSetupPrint);
    if (setup < 0) return false;
    PatchStoredPage(c, buffer.data() + setup);
    const auto copies = static_cast<std::uint16_t>(c.devMode->dmCopies);
    if (buffer.Add(DifmGetEsc_n, c.model, copies) < 0) return false;
    if (c.form.overlay) return BindPage(c, {buffer.data(), buffer.bytes().size()}, static_cast<std::size_t>(setup));
    return Emit(c, buffer.bytes());
}

// The lines of band n of N: the band height, or what is left on the last.
bool BandLines(const CommandContext& c, std::uint32_t& lines) {
    const DeviceRecord& dr = *c.device;
    const std::uint32_t L = c.geometry.bandLines;
    if (dr.bandNumber == 0 || dr.bandCount == 0 || dr.bandNumber > dr.bandCount) return false;
    if (dr.bandNumber < dr.bandCount) {
        lines = L;
        return true;
    }
    const std::uint64_t before = std::uint64_t{dr.bandCount - 1} * L;
    if (dr.pageLines <= before || dr.pageLines - before > L) return false;
    lines = static_cast<std::uint32_t>(dr.pageLines - before);
    return true;
}

// One plane-band of the job, ready for its blank test: skipped or sent.
bool SendPlane(CommandContext& c, std::uint32_t p, std::uint32_t lines, bool lastBand) {
    BandGeometry& g = c.geometry;
    BandMemory& memory = c.bandMemory;
    const std::size_t size = std::size_t{g.bytesPerLine} * lines;
    std::uint8_t* plane = memory.plane(p);
    const std::uint32_t slot = g.planes == 1 ? kSinglePlaneSlot : p;
    if (c.blockSkip != 0 && AllZero(plane, size)) {
        ++c.skippedPlanes;
        AddStoredCounters(c, p, memory.counters(slot));
        return !(lastBand && p + 1 == g.planes) || FlushOverForm(c);
    }
    if (!FlushOverForm(c)) return false;
    Overlay(c, p, plane, size);
    if (!StepOverStored(c, StoredStep::BeforeBlack)) return false;
    CountDots(plane, g.bytesPerLine, lines, g.startColumn[p], memory.counters(slot));
    const bool registering = Registering(c.form);
    if (registering) CountFormDots(c, plane, lines, g.startColumn[p]);
    if (!WriteRasterRecord(c, plane, size)) return false;
    if (registering && !WriteFormCounters(c)) return false;
    if (!StepOverStored(c, StoredStep::AfterBlack)) return false;
    ++c.planeCounter;
    return true;
}

bool SendPlanes(CommandContext& c, std::uint32_t lines, bool lastBand) {
    BandGeometry& g = c.geometry;
    BandMemory& memory = c.bandMemory;
    const std::size_t size = std::size_t{g.bytesPerLine} * lines;
    for (std::uint32_t p = 0; p < g.planes; ++p) {
        std::uint8_t* plane = memory.plane(p);
        if (g.monoBands) {
            for (std::size_t i = 0; i < size; ++i) plane[i] = static_cast<std::uint8_t>(~plane[i]);
        }
        KnockOut(c, p, plane, size);
        // A black job knocking out a colour form: the form's colours go
        // around the black plane-band.
        if (!SendStoredColours(c, lines, StoredStep::BeforeBlack) || !SendPlane(c, p, lines, lastBand) ||
            !SendStoredColours(c, lines, StoredStep::AfterBlack)) {
            return false;
        }
    }
    return SendMaskPlane(c, lines, lastBand);
}

} // namespace

std::uint32_t BandPlanes(std::int32_t planeCount) {
    return planeCount == 1 || planeCount == 6 ? static_cast<std::uint32_t>(planeCount) : 4u;
}

bool BandPlaneCountAccepted(std::int32_t planeCount) { return planeCount != 2 && planeCount != 3 && planeCount != 5; }

std::int32_t StartDocument(CommandContext& c, std::intptr_t, std::intptr_t) {
    const FormKind form = RequestedFormKind(*c.devMode);
    if (form == FormKind::Register) {
        // The form file holds a whole job, start commands included.
        if (!BeginRegistration(c) || !WriteStartCommands(c)) return 0;
    } else if (form == FormKind::Overlay) {
        if (!StartOverForm(c)) return 0;
    } else if (!(c.device->startFlags & kStartCommandsSent) && !WriteStartCommands(c)) {
        return 0;
    }
    // The engine is told the line width when the device record already
    // holds it; 0 lets the engine size its buffers for the widest line, and
    // every page start gives it the page's own width.
    if (!SetUpGeometry(c)) c.geometry.pixels = 0;
    return StartColourEngine(c) ? 1 : 0;
}

std::int32_t StartPage(CommandContext& c, std::intptr_t, std::intptr_t) {
    c.bandMemory.Release();
    if (!SetUpGeometry(c)) return 0;
    if (!c.bandMemory.Allocate(PageSizes(c))) return 0;
    c.skipLines = 0;
    c.skippedPlanes = 0;
    ResetColourEngine(c);
    return WritePageStart(c) ? 1 : 0;
}

std::int32_t EncodeBand(CommandContext& c, std::intptr_t, std::intptr_t) {
    DeviceRecord& dr = *c.device;
    BandGeometry& g = c.geometry;
    BandMemory& memory = c.bandMemory;
    if (!memory.allocated() || dr.bandBits == nullptr) return 0;
    std::uint32_t lines = 0;
    if (!BandLines(c, lines)) return 0;
    const bool firstBand = dr.bandNumber == 1 || dr.bandCount == 1;
    const bool lastBand = dr.bandNumber == dr.bandCount;

    // The 1-bit rotated rows hold E page lines, the last band the rest.
    const std::uint32_t extent = lastBand ? lines : dr.rotatedExtent;
    if (g.monoBands && g.rotated && (extent < lines || extent > dr.extent88)) return 0;

    std::memset(memory.plane(0), 0, memory.sizes().planeBand * memory.sizes().planes);
    g.writePosition = 0;
    c.planeCounter = 0;

    if (firstBand && !WriteFeed(c, TopFeedLines(c.devMode->currentPaper, c.devMode->dmYResolution))) return 0;
    const bool bandByBand = FeedsBandByBand(c.form);
    if ((firstBand || lastBand) &&
        !(FlushOverForm(c) && (!bandByBand || FlushSkipLines(c)) && WriteBandFormat(c, lines))) {
        return 0;
    }

    const std::uint8_t* source = dr.bandBits;
    if (c.rasterSkip != 0 && AllWhite(source, SourceBandBytes(c, lines))) {
        // A form job feeds each blank band on its own.
        if (bandByBand && !FlushSkipLines(c)) return 0;
        c.skipLines += lines;
        c.engineParams.lineIndex += lines;
        EndOverlayBand(c, g.planes);
        if (!lastBand) return 1;
        return FlushSkipLines(c) && WritePageEnd(c) ? 1 : 0;
    }
    if (!FlushSkipLines(c)) return 0;

    if (g.monoBands) {
        CopyMonoBand(c, source, lines, extent);
    } else if (!ConvertColourBand(c, source, lines)) {
        return 0;
    }
    if (c.form.overlay) BeginOverlayBand(c, source, lines, extent);
    if (!SendPlanes(c, lines, lastBand)) return 0;
    EndOverlayBand(c, g.planes);
    if (bandByBand && !lastBand && !FlushOverForm(c)) return 0;
    return lastBand && !WritePageEnd(c) ? 0 : 1;
}

std::int32_t EndDocument(CommandContext& c, std::intptr_t, std::intptr_t) {
    // A job over a form that never started a page still sends its start.
    const bool started = !OverlayHolds(c) || Emit(c, c.form.overlay->held);
    EndOverlay(c);
    const bool ended = WriteJobEnd(c) && started; // the engine is closed whatever became of the job end
    // A registration is only complete once the form file is closed.
    const bool registered = c.form.kind != FormKind::Register || (EndRegistration(c) && ended);
    if (!StopColourEngine(c)) return 0;
    c.bandMemory.Release();
    return registered ? 1 : 0;
}

} // namespace ktr::gd
