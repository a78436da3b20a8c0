#include "cc/halftone.h"

#include <cstring>

#include "cc/bit_packing.h"
#include "cc/error_diffusion.h"

namespace ktr::cc {

namespace {

void DiffuseOne(Mcc4Context& ctx, int plane, bool leftToRight, std::uint8_t* out) {
    if (!(ctx.planeMask & (1u << plane))) return; // its error row waits for the next line with ink
    DiffusePlane(ctx.InkPlane(plane), ctx.DutyPlane(plane), ctx.HalftoneRow(plane), ctx.width, leftToRight,
                 ctx.errorTables, out + std::size_t(plane) * PlaneBytes(ctx.width));
}

} // namespace

void HalftoneErrorDiffusion(Mcc4Context& ctx, std::uint8_t* out) {
    const bool leftToRight = HalftoneLeftToRight(ctx.line.index);
    for (int p = 0; p < ctx.planes; ++p) DiffuseOne(ctx, p, leftToRight, out);
}

void HalftoneFineErrorDiffusion(Mcc4Context& ctx, std::uint8_t* out) {
    const std::uint32_t index = ctx.line.index;
    const bool leftToRight = HalftoneLeftToRight(index);
    if (ctx.planeMask & 3u) {
        const std::size_t bytes = PlaneBytes(ctx.width);
        JointPlanes planes{{ctx.InkPlane(0), ctx.InkPlane(1)},
                           {ctx.DutyPlane(0), ctx.DutyPlane(1)},
                           {ctx.HalftoneRow(0), ctx.HalftoneRow(1)},
                           {out, out + bytes}};
        DiffuseCyanMagenta(planes, ctx.width, leftToRight, JointFadeShift(ctx.lastLine[0], index));
        ctx.lastLine[0] = ctx.lastLine[1] = index;
    }
    DiffuseOne(ctx, 2, leftToRight, out);
    DiffuseOne(ctx, 3, leftToRight, out);
}

void CopyEightBitPlanes(Mcc4Context& ctx, std::uint8_t* out) {
    std::memcpy(out, ctx.ink.data(), std::size_t(ctx.planes) * ctx.width);
}

} // namespace ktr::cc
