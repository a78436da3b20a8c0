/*
 * Turns the ink planes of one line into the caller's output, either as dots by error diffusion or
 * as an unchanged 8-bit copy. The diffusion paths consult planeMask to decide which planes take
 * part, then hand pointers into the context's buffers to the diffusion routines. Error rows and
 * lastLine stay in the context from line to line, so a line's dots depend on the lines halftoned
 * before it.
 */
#include "cc/halftone.h"

#include <cstring>
#include <optional>

#include "cc/bit_packing.h"
#include "cc/error_diffusion.h"

namespace ktr::cc {

namespace {

// A plane with no ink on the line is left out: its error row waits for the
// next line with ink.
std::optional<DiffusedPlane> InkedPlane(Mcc4Context& ctx, int plane, std::uint8_t* out) {
    // The first test matters for one-plane jobs, where DiffuseTwo still asks for plane 1.
    if (plane >= ctx.planes || !(ctx.planeMask & (1u << plane))) return std::nullopt;
    return DiffusedPlane{ctx.InkPlane(plane), ctx.DutyPlane(plane), ctx.HalftoneRow(plane),
                         out + std::size_t(plane) * PlaneBytes(ctx.width)};
}

// Planes `first` and `first + 1` by binary diffusion, in one pass when both have ink.
void DiffuseTwo(Mcc4Context& ctx, int first, bool leftToRight, std::uint8_t* out) {
    const std::optional<DiffusedPlane> a = InkedPlane(ctx, first, out), b = InkedPlane(ctx, first + 1, out);
    if (!a && !b) return;
    // When only the second plane has ink it moves into the first argument, which is mandatory.
    DiffusePlanePair(a ? *a : *b, a ? b : std::nullopt, ctx.width, leftToRight, ctx.errorTables);
}

} // namespace

void HalftoneErrorDiffusion(Mcc4Context& ctx, std::uint8_t* out) {
    const bool leftToRight = HalftoneLeftToRight(ctx.line.index);
    for (int p = 0; p < ctx.planes; p += 2) DiffuseTwo(ctx, p, leftToRight, out);
}

void HalftoneFineErrorDiffusion(Mcc4Context& ctx, std::uint8_t* out) {
    const std::uint32_t index = ctx.line.index;
    std::optional<JointPlanes> cyanMagenta;
    int shift = 0;
    // Ink in either plane 0 or plane 1 brings both into the joint pass, even if the other is
    // empty, because the two are decided together.
    if (ctx.planeMask & 3u) {
        const std::size_t bytes = PlaneBytes(ctx.width);
        cyanMagenta = JointPlanes{{ctx.InkPlane(0), ctx.InkPlane(1)},
                                  {ctx.DutyPlane(0), ctx.DutyPlane(1)},
                                  {ctx.HalftoneRow(0), ctx.HalftoneRow(1)},
                                  {out, out + bytes}};
        // The fade must be computed before lastLine is overwritten, or the gap since the last
        // joint line would be lost.
        shift = JointFadeShift(ctx.lastLine[0], index);
        ctx.lastLine[0] = ctx.lastLine[1] = index;
    }
    DiffuseFine(cyanMagenta, shift, InkedPlane(ctx, 2, out), InkedPlane(ctx, 3, out), ctx.width,
                HalftoneLeftToRight(index), ctx.errorTables);
}

void CopyEightBitPlanes(Mcc4Context& ctx, std::uint8_t* out) {
    std::memcpy(out, ctx.ink.data(), std::size_t(ctx.planes) * ctx.width);
}

} // namespace ktr::cc
