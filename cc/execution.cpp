// MCC4Execution: one raster line through the stages chosen at MCC4Init.
#include <cstring>

#include "cc/context.h"
#include "cc/dump.h"
#include "cc/enhance.h"
#include "cc/halftone.h"
#include "cc/node_quantisation.h"
#include "cc/sharpen.h"
#include "cc/substitution.h"
#include "cc/tetrahedral.h"

namespace ktr::cc {

namespace {

// ConvertRgb calls this only when matching is not None, so whatever gets past the Interpolate
// branch is QuantiseNodes, the one mode for which AllocateBuffers creates node rows. Every step
// rewrites ctx.rgb in place.
void MatchColours(Mcc4Context& ctx) {
    std::uint8_t* rgb = ctx.rgb.data();
    if (ctx.substituteInMatching) SubstituteLine(ctx.receiptColours, rgb, ctx.duty.data(), ctx.width);
    if (ctx.matching == Matching::Interpolate) {
        InterpolateLine(rgb, ctx.width, ctx.lut, ctx.gamma);
        return;
    }
    const bool leftToRight = QuantiseLeftToRight(ctx.line.index);
    // The working line is planar, each plane ctx.width bytes: for a width of 100 they start at 0,
    // 100 and 200.
    std::uint8_t* const planes[3] = {rgb, rgb + ctx.width, rgb + 2 * std::size_t(ctx.width)};
    std::int32_t* const rows[3] = {ctx.NodeRow(0), ctx.NodeRow(1), ctx.NodeRow(2)};
    QuantiseToNodes(planes, rows, ctx.width, leftToRight, ctx.errorTables);
    LookUpNodesLine(rgb, ctx.width, ctx.lut, ctx.gamma);
}

// RGB input up to the ink working line; false when the line fails.
bool ConvertRgb(Mcc4Context& ctx, const std::uint8_t* in) {
    const std::uint32_t flags = ctx.deviceFlags;
    std::uint8_t* rgb = ctx.rgb.data();
    if (!ctx.separationWritesEveryDuty) std::memset(ctx.duty.data(), 0, 4 * std::size_t(ctx.width));
    ctx.unpack(in, rgb, ctx.width);
    if (flags & kMcc4DeviceLogInput) ctx.inputLog.StoreRgb(ctx.line.index, rgb);
    if (flags & kMcc4DeviceDumpRgb) DumpRgbPlanes(ctx.diagnosticRoot, rgb, ctx.width);
    if (ctx.vivid) VividLine(rgb, ctx.width);
    if (ctx.grayTone) GrayToneLine(rgb, ctx.width, ctx.tone);
    if (ctx.sharpness != 0 && !SharpenLine(ctx.sharpenLines, ctx.sharpness, rgb, ctx.width, ctx.line.index))
        return false;
    if (ctx.matching != Matching::None) MatchColours(ctx);
    if (flags & kMcc4DeviceLogMatched) ctx.matchedLog.StoreRgb(ctx.line.index, rgb);
    if (ctx.substituteInSeparation) SubstituteLine(ctx.receiptColours, rgb, ctx.duty.data(), ctx.width);
    ctx.separate(ctx);
    return true;
}

std::int32_t Execute(Mcc4Context& ctx, const std::uint8_t* in, std::uint8_t* out) {
    const Mcc4Params& params = *ctx.params;
    ctx.line.index = params.lineIndex;
    ctx.line.duties = DutiesByPlane(params);
    ctx.planeMask = 0;
    if (ctx.cmykInput)
        ctx.cmykInput(ctx, in);
    else if (!ConvertRgb(ctx, in))
        return 0;
    if (ctx.deviceFlags & kMcc4DeviceLogResult) ctx.resultLog.StoreInk(ctx.line.index, ctx.ink.data(), ctx.planes);
    if (ctx.eightBitOutput)
        CopyEightBitPlanes(ctx, out);
    else
        ctx.halftone(ctx, out);
    // Nothing is cleared after the line: the next one's unpacking writes the
    // whole RGB line, and every separation and the CMYK input write every
    // ink of the planes they use.
    return 1;
}

} // namespace

} // namespace ktr::cc

KTR_EXPORT std::int32_t MCC4Execution(ktr::Mcc4Context* handle, const std::uint8_t* in, std::uint8_t* out) {
    if (!handle || !handle->params || !in || !out) return 0;
    // Exceptions end here as a failed line, since callers reach this function through a plain
    // exported pointer.
    try {
        return ktr::cc::Execute(*handle, in, out);
    } catch (...) {
        return 0;
    }
}
