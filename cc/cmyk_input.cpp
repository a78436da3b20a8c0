// CMYK input: the caller's ink amounts go straight to the ink working line,
// scaled by the duty of the pixel (mixed when two or more inks are set).
// The duty is applied here once, so the duty planes are set to 255 for the
// halftoning; CMYK jobs therefore print at the stock's duty like RGB jobs.
// With one plane only the black amount is printed.
#include <cstring>

#include "cc/duty.h"
#include "cc/unpack.h"

namespace ktr::cc {

namespace {

constexpr std::uint8_t kFullDuty = 255;

inline std::uint8_t Scale(std::uint8_t v, std::uint8_t duty) { return static_cast<std::uint8_t>(v * duty / 255); }

// `stride` is the distance between a pixel's inks (1 for interleaved input,
// the line width for planar) and `step` between pixels.
void ReadCmyk(Mcc4Context& ctx, const std::uint8_t* in, std::size_t stride, std::size_t step) {
    const std::uint32_t w = ctx.width;
    const PlaneDuties& d = ctx.line.duties;
    if (ctx.planes == kMcc4PlanesBlack) {
        std::uint8_t* k = ctx.InkPlane(0);
        int any = 0;
        for (std::uint32_t x = 0; x < w; ++x) {
            k[x] = Scale(in[x * step + 3 * stride], d.single[3]);
            any |= k[x];
        }
        std::memset(ctx.DutyPlane(0), kFullDuty, w);
        if (any) ctx.planeMask |= 1u;
        return;
    }
    std::uint8_t* ink[4] = {ctx.InkPlane(0), ctx.InkPlane(1), ctx.InkPlane(2), ctx.InkPlane(3)};
    int any[4] = {0, 0, 0, 0};
    for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint8_t* px = in + x * step;
        const std::uint8_t v[4] = {px[0], px[stride], px[2 * stride], px[3 * stride]};
        const std::uint8_t* group = UsesMixedDuty(v[0], v[1], v[2], v[3]) ? d.mixed : d.single;
        for (int p = 0; p < 4; ++p) {
            ink[p][x] = Scale(v[p], group[p]);
            any[p] |= ink[p][x];
        }
    }
    std::memset(ctx.duty.data(), kFullDuty, 4 * std::size_t(w));
    for (int p = 0; p < 4; ++p) {
        if (any[p]) ctx.planeMask |= 1u << p;
    }
}

void ReadInterleaved(Mcc4Context& ctx, const std::uint8_t* in) { ReadCmyk(ctx, in, 1, 4); }

void ReadPlanar(Mcc4Context& ctx, const std::uint8_t* in) { ReadCmyk(ctx, in, ctx.width, 1); }

} // namespace

CmykInputFn CmykReader(std::uint32_t inputFormat) {
    switch (inputFormat) {
    case kMcc4InputCmyk: return &ReadInterleaved;
    case kMcc4InputCmykPlanar: return &ReadPlanar;
    default: return nullptr;
    }
}

} // namespace ktr::cc
