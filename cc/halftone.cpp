#include "cc/halftone.h"

#include <cstring>

#include "cc/bit_packing.h"
#include "cc/error_diffusion.h"

namespace ktr::cc {

namespace {

// A plane with no ink on the line is left out: its error row waits for the
// next line with ink.
bool HasPlane(const Mcc4Context& ctx, int plane) { return plane < ctx.planes && (ctx.planeMask & (1u << plane)); }

DiffusedPlane Plane(Mcc4Context& ctx, int plane, std::uint8_t* out) {
    return {ctx.InkPlane(plane), ctx.DutyPlane(plane), ctx.HalftoneRow(plane),
            out + std::size_t(plane) * PlaneBytes(ctx.width)};
}

// Planes `first` and `first + 1` by binary diffusion, in one pass when both have ink.
void DiffuseTwo(Mcc4Context& ctx, int first, bool leftToRight, std::uint8_t* out) {
    const bool a = HasPlane(ctx, first), b = HasPlane(ctx, first + 1);
    if (!a && !b) return;
    const DiffusedPlane one = Plane(ctx, a ? first : first + 1, out);
    const std::optional<DiffusedPlane> two = a && b ? std::optional(Plane(ctx, first + 1, out)) : std::nullopt;
    DiffusePlanePair(one, two, ctx.width, leftToRight, ctx.errorTables);
}

} // namespace

void HalftoneErrorDiffusion(Mcc4Context& ctx, std::uint8_t* out) {
    const bool leftToRight = HalftoneLeftToRight(ctx.line.index);
    for (int p = 0; p < ctx.planes; p += 2) DiffuseTwo(ctx, p, leftToRight, out);
}

void HalftoneFineErrorDiffusion(Mcc4Context& ctx, std::uint8_t* out) {
    const std::uint32_t index = ctx.line.index;
    const bool leftToRight = HalftoneLeftToRight(index);
    const auto binary = [&](int plane) {
        return HasPlane(ctx, plane) ? std::optional(Plane(ctx, plane, out)) : std::nullopt;
    };
    if (!(ctx.planeMask & 3u))
        return DiffuseFine(std::nullopt, 0, binary(2), binary(3), ctx.width, leftToRight, ctx.errorTables);
    const std::size_t bytes = PlaneBytes(ctx.width);
    const JointPlanes planes{{ctx.InkPlane(0), ctx.InkPlane(1)},
                             {ctx.DutyPlane(0), ctx.DutyPlane(1)},
                             {ctx.HalftoneRow(0), ctx.HalftoneRow(1)},
                             {out, out + bytes}};
    const int shift = JointFadeShift(ctx.lastLine[0], index);
    ctx.lastLine[0] = ctx.lastLine[1] = index;
    DiffuseFine(planes, shift, binary(2), binary(3), ctx.width, leftToRight, ctx.errorTables);
}

void CopyEightBitPlanes(Mcc4Context& ctx, std::uint8_t* out) {
    std::memcpy(out, ctx.ink.data(), std::size_t(ctx.planes) * ctx.width);
}

} // namespace ktr::cc
