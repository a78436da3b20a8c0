// MCC4Init, MCC4Reset and MCC4Close: checking the job, choosing the plan of
// stages, loading the tables, sizing every buffer and settling the duties.
#include <cstring>
#include <memory>
#include <new>

#include "cc/context.h"
#include "cc/dither.h"
#include "cc/dump.h"
#include "cc/duty.h"
#include "cc/enhance.h"
#include "cc/halftone.h"
#include "cc/separation.h"
#include "cc/separation_rows.h"
#include "cc/tables.h"
#include "cc/unpack.h"

namespace ktr::cc {

namespace {

// Init fills one context in a fixed order, because later steps read what earlier ones set. The
// separation and halftone choices come first, the matching choice compares against the chosen
// separation, the buffers are sized from all of these, and the curves are computed from the loaded
// tables. Any refusal returns null, and the context built so far is freed by its owning pointer.
// MCC4Execution then runs the stored function pointers and flags for each line without choosing
// again. Closing writes the logs and deletes the context, and a reset is a close followed by a
// fresh Init.
constexpr std::uint32_t kDiagnosticFlags =
    kMcc4DeviceDumpRgb | kMcc4DeviceLogInput | kMcc4DeviceLogMatched | kMcc4DeviceLogResult;

bool ChooseSeparation(Mcc4Context& ctx) {
    const ColourBlock& cb = ctx.params->colour;
    // Gray and primary separation leave this false, which makes ConvertRgb zero the duties of all
    // four planes before each line.
    ctx.separationWritesEveryDuty = false;
    if (cb.planeCount == kMcc4PlanesBlack) {
        ctx.separate = &SeparateGray;
        return true;
    }
    if (cb.planeCount != kMcc4PlanesColour) return false;
    // The flags are compared as a whole, so primary separation is taken only when this is the sole
    // flag set. Together with another flag the job goes on to ColourSeparation.
    if (ctx.deviceFlags == kMcc4DevicePrimaryColours) {
        ctx.separate = &SeparatePrimary;
        return true;
    }
    BlackMode mode = BlackMode::Auto;
    // The order sets the precedence: a device flag that removes black wins over either request for
    // simple black.
    if (ctx.deviceFlags & kMcc4DeviceNoBlackGeneration)
        mode = BlackMode::Removed;
    else if ((cb.processFlags & kMcc4ProcessSimpleBlack) || (ctx.deviceFlags & kMcc4DeviceSimpleBlackGeneration))
        mode = BlackMode::Simple;
    // Only the job's process flag lifts the ink limit. Simple black requested through the device
    // flag keeps it.
    const bool inkLimit = !(cb.processFlags & kMcc4ProcessSimpleBlack);
    ctx.separate = ColourSeparation(mode, inkLimit, cb.substitutionOn != 0);
    // Without substitution nothing but the separation's last row pass sets a
    // duty, and that pass writes them all.
    ctx.separationWritesEveryDuty = cb.substitutionOn == 0;
    return true;
}

bool ChooseHalftone(Mcc4Context& ctx) {
    switch (ctx.params->colour.halftoneMethod) {
    case kMcc4HalftoneDither: ctx.halftone = &HalftoneDither; return true;
    case kMcc4HalftoneErrorDiffusion: ctx.halftone = &HalftoneErrorDiffusion; return true;
    case kMcc4HalftoneFineErrorDiffusion:
        // The fine method couples cyan and magenta, which a black-only job lacks, so that job gets
        // plain error diffusion. ctx.planes must be set before this call.
        ctx.halftone = ctx.planes == kMcc4PlanesBlack ? &HalftoneErrorDiffusion : &HalftoneFineErrorDiffusion;
        return true;
    default: return false;
    }
}

// Matching modes 1, 2 (the command library's target rewrite) and 7 (the
// colour page's emulation items) have no tables of their own; they are
// matched through the media's 3-D table like mode 0, so that such jobs
// print. Mode 7 carries the emulation item in matchingTable, so only modes
// 0..2 need matchingTable 1 or 2.
bool MatchingModeUsesTable(const ColourBlock& cb) {
    switch (cb.matchingMode) {
    case 0:
    case 1:
    case 2: return cb.matchingTable == 1 || cb.matchingTable == 2;
    case kMcc4MatchingEmulation: return true;
    default: return false;
    }
}

bool LoadTables(Mcc4Context& ctx) {
    const ColourBlock& cb = ctx.params->colour;
    if (cb.gammaSelect < 1 || cb.gammaSelect > 3) return false;
    ctx.gamma = FindTable(TableType::Gamma, kGammaTableBase + cb.gammaSelect);
    if (!ctx.gamma) return false;

    MediaTables media{};
    // Only the low byte of the media code selects tables. Unknown media is not refused here, since
    // a job without 3-D matching can still take both remaining tables through the neutral black
    // and linear curve flags.
    const bool knownMedia = MediaTableNumbers(cb.mediaCode & 0xFF, media);
    // This looks at the job's fields alone, so a job whose device flags skip matching must still
    // name a valid table and known media.
    const bool needs3D = cb.matchingOff == 0 && cb.matchingMode != kMcc4MatchingNone;
    if (needs3D) {
        if (!MatchingModeUsesTable(cb) || !knownMedia) return false;
        ctx.lut = FindTable(TableType::Lut, media.lut);
        if (!ctx.lut) return false;
    }
    if (ctx.deviceFlags & kMcc4DeviceNeutralBlackGeneration)
        ctx.ucabg = FindTable(TableType::Ucabg, kNeutralUcabg);
    else if (knownMedia)
        ctx.ucabg = FindTable(TableType::Ucabg, media.ucabg);
    if (ctx.deviceFlags & kMcc4DeviceLinearToneCurves)
        ctx.trc = FindTable(TableType::Trc, kLinearTrc);
    else if (knownMedia)
        ctx.trc = FindTable(TableType::Trc, media.trc);
    // With unknown media and no overriding flag, a pointer is not assigned above, so this refusal
    // relies on both being null in a new context.
    if (!ctx.ucabg || !ctx.trc) return false;
    if (cb.halftoneMethod == kMcc4HalftoneDither) {
        ctx.dither = FindTable(TableType::Dither, kDitherTable);
        if (!ctx.dither) return false;
    }
    return true;
}

// Has to run after ChooseSeparation, whose result it compares, and before AllocateBuffers, which
// sizes the node rows and builds the receipt colours from its choices. At most one of the two
// substitution flags ends up set.
void ChooseMatching(Mcc4Context& ctx) {
    const ColourBlock& cb = ctx.params->colour;
    const bool active = ctx.planes == kMcc4PlanesColour && cb.matchingOff == 0 &&
                        !(ctx.deviceFlags & (kMcc4DeviceSkipMatching | kMcc4DevicePrimaryColours)) &&
                        cb.matchingMode != kMcc4MatchingNone;
    const bool substitute = (cb.substitutionOn & kMcc4SubstitutionBit) != 0;
    if (active) {
        ctx.matching = (cb.processFlags & kMcc4ProcessQuantiseNodes) ? Matching::QuantiseNodes : Matching::Interpolate;
        ctx.substituteInMatching = substitute;
    }
    // Without matching the receipt colours are replaced just before the
    // separation, so that they hold whatever switched the matching off.
    ctx.substituteInSeparation =
        !active && substitute && ctx.planes == kMcc4PlanesColour && ctx.separate != &SeparatePrimary;
}

bool AllocateBuffers(Mcc4Context& ctx) {
    const std::size_t w = ctx.width;
    // A zero width still gets duty, sharpening and error rows of the default size, while the
    // buffers sized by w are requested with zero length.
    const std::size_t bw = ctx.width ? ctx.width : kDefaultBufferWidth;
    // Each error row has two guard entries at either end, so a width of 1000 gives 1004 entries
    // per plane.
    const std::size_t row = ErrorRowLength(static_cast<std::uint32_t>(bw));
    if (!ctx.rgb.Allocate(3 * w) || !ctx.ink.Allocate(4 * w) || !ctx.duty.Allocate(4 * bw)) return false;
    if (ctx.sharpness != 0) {
        if (!ctx.sharpenStore.Allocate(9 * bw)) return false;
        // The three stored lines, 3 * bw bytes each, start at 255, so the first lines of a page do
        // not meet zeros as their predecessors.
        std::memset(ctx.sharpenStore.data(), 255, 9 * bw);
        ctx.sharpenLines = {ctx.sharpenStore.data(), ctx.sharpenStore.data() + 3 * bw,
                            ctx.sharpenStore.data() + 6 * bw};
    }
    if (!ctx.halftoneRows.Allocate(std::size_t(ctx.planes) * row)) return false;
    if (ctx.matching == Matching::QuantiseNodes && !ctx.nodeRows.Allocate(3 * row)) return false;
    // The cache and chromatic rows are allocated only for separations that came from
    // ColourSeparation.
    if (ctx.separate != &SeparateGray && ctx.separate != &SeparatePrimary &&
        (!ctx.separationCache.Allocate(kSeparationCacheSize) || !ctx.chromaticRows.Allocate(5 * w) ||
         !ctx.chromaticIndex.Allocate(4 * w)))
        return false;
    if (ctx.substituteInMatching || ctx.substituteInSeparation) {
        const Mcc4Params& p = *ctx.params;
        // A null table is passed with a count of zero, whatever count the record holds.
        if (!ctx.receiptColours.Build(p.substitutionTable, p.substitutionTable ? p.substitutionCount : 0)) return false;
    }
    BuildErrorTables(ctx.errorTables);
    return true;
}

void BuildCurves(Mcc4Context& ctx) {
    const ColourBlock& cb = ctx.params->colour;
    ToneOffsets(cb.toneSelect, ctx.tone);
    const int balances[4] = {cb.cyanBalance, cb.magentaBalance, cb.yellowBalance, cb.blackBalance};
    for (int i = 0; i < 4; ++i) BuildBalanceCurve(balances[i], ctx.balance[i]);
    Curve density;
    if (cb.density != 0) BuildDensityCurve(cb.density, density);
    for (int i = 0; i < 4; ++i) {
        // Balance is applied first and density to its result. With density 0 the local curve is
        // never filled, so it must not be read.
        for (int v = 0; v < 256; ++v)
            ctx.inkCurve[i][v] = cb.density != 0 ? density[ctx.balance[i][v]] : ctx.balance[i][v];
    }
    if (cb.contrast != 0)
        BuildContrastCurve(cb.contrast, ctx.contrast);
    else
        BuildIdentityCurve(ctx.contrast);
    // Must follow the loops above, as it inspects the finished contrast and ink curves.
    ctx.identityCurves =
        IdentityCurves({ctx.contrast, {ctx.inkCurve[0], ctx.inkCurve[1], ctx.inkCurve[2], ctx.inkCurve[3]}});
    BuildChromaticQuotients(ctx.ucabg, ctx.chromatic);
    // Gamma is applied, the result inverted to an ink amount, then balanced and looked up in the
    // fourth 256-entry curve. A gamma value of 55 gives 255 - 55 = 200 and reads trc[768 +
    // balance[3][200]].
    for (int y = 0; y < 256; ++y) ctx.grayCurve[y] = ctx.trc[3 * 256 + ctx.balance[3][255 - ctx.gamma[y]]];
}

Mcc4Context* Init(Mcc4Params* params) {
    if (!params || params->colour.planeCount == kMcc4PlanesSix) return nullptr;
    std::unique_ptr<Mcc4Context> ctx(new (std::nothrow) Mcc4Context());
    if (!ctx) return nullptr;
    // The pointer is kept, not a copy: MCC4Execution reads the line index through it for each
    // line, so the record must outlive the context.
    ctx->params = params;
    const ColourBlock& cb = params->colour;
    ctx->width = params->lineWidth;
    ctx->planes = cb.planeCount;
    ctx->deviceFlags = params->deviceFlags;
    // The width is bounded before any buffer size is computed from it.
    if (ctx->width > kMaxLineWidth || !ChooseSeparation(*ctx) || !ChooseHalftone(*ctx) ||
        !KnownInputFormat(params->inputFormat))
        return nullptr;
    ctx->unpack = RgbUnpacker(params->inputFormat);
    ctx->cmykInput = CmykReader(params->inputFormat);
    if (!LoadTables(*ctx)) return nullptr;
    ChooseMatching(*ctx);
    ctx->vivid = ctx->planes == kMcc4PlanesColour && cb.vivid == 1;
    ctx->grayTone = ctx->planes == kMcc4PlanesColour && cb.monochrome == 1;
    ctx->sharpness = cb.sharpness;
    ctx->eightBitOutput = ctx->deviceFlags == kMcc4DeviceEightBitOutput;
    if (!AllocateBuffers(*ctx)) return nullptr;
    // Execute takes each line's duties from this same record, so they must be settled before the
    // first line.
    SettleDuties(*params);
    BuildCurves(*ctx);
    if (ctx->deviceFlags & kDiagnosticFlags) {
        ctx->diagnosticRoot = DiagnosticRoot();
        ctx->inputLog.Start(ctx->width);
        ctx->matchedLog.Start(ctx->width);
        ctx->resultLog.Start(ctx->width);
    }
    return ctx.release();
}

} // namespace

} // namespace ktr::cc

namespace {

// The entry points call each other through these, never by their exported
// names, which another engine loaded into the same process could interpose.
ktr::Mcc4Context* InitEntry(ktr::Mcc4Params* params) {
    // No exception may leave through the exported functions; a context under construction is freed
    // during unwinding.
    try {
        return ktr::cc::Init(params);
    } catch (...) {
        return nullptr;
    }
}

std::int32_t CloseEntry(ktr::Mcc4Context* handle) {
    if (!handle) return 0;
    try {
        // The logs live inside the context, so they are written before it is deleted.
        handle->inputLog.Write(handle->diagnosticRoot, ktr::cc::kInputLogName);
        handle->matchedLog.Write(handle->diagnosticRoot, ktr::cc::kMatchedLogName);
        handle->resultLog.Write(handle->diagnosticRoot, ktr::cc::kResultLogName);
    } catch (...) {
        // Diagnostic failures are silent; the context is freed regardless.
    }
    delete handle;
    return 1;
}

} // namespace

KTR_EXPORT ktr::Mcc4Context* MCC4Init(ktr::Mcc4Params* params) { return InitEntry(params); }

// The old context is gone before the new parameters are checked. After a null result the caller
// has no context left and must not use the old handle; a null handle makes this a plain MCC4Init.
KTR_EXPORT ktr::Mcc4Context* MCC4Reset(ktr::Mcc4Context* handle, ktr::Mcc4Params* params) {
    if (handle && !CloseEntry(handle)) return nullptr;
    return InitEntry(params);
}

KTR_EXPORT std::int32_t MCC4Close(ktr::Mcc4Context* handle) { return CloseEntry(handle); }
