#include "cc/separation.h"

#include <algorithm>

#include "cc/enhance.h"
#include "cc/ink_limit.h"
#include "cc/tone_curve.h"

namespace ktr::cc {

namespace {

template <BlackMode kMode, bool kInkLimit>
Inks Separate(const Mcc4Context& ctx, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    r = ctx.contrast[r];
    g = ctx.contrast[g];
    b = ctx.contrast[b];
    int c1 = 255 - r, m1 = 255 - g, y1 = 255 - b;
    int gray = std::min({c1, m1, y1});
    c1 = ctx.inkCurve[0][c1 - gray];
    m1 = ctx.inkCurve[1][m1 - gray];
    y1 = ctx.inkCurve[2][y1 - gray];
    gray = ctx.inkCurve[3][gray];
    Inks v;
    if constexpr (kMode == BlackMode::Removed) {
        v = {c1, m1, y1, gray};
    } else if (kMode == BlackMode::Simple || (r == g && g == b) || (c1 == m1 && m1 == y1)) {
        v = SimpleBlack(c1, m1, y1, gray, ctx.ucabg);
    } else {
        v = ChromaticBlack(c1, m1, y1, gray, ctx.ucabg, ctx.chromatic);
    }
    v = ApplyToneCurves(ctx.trc, v);
    if constexpr (kInkLimit) LimitTotalInk(v);
    return v;
}

constexpr std::uint32_t kCacheKeyValid = 1u << 24;

template <BlackMode kMode, bool kInkLimit>
Inks SeparateCached(Mcc4Context& ctx, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint32_t key = r | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | kCacheKeyValid;
    const std::uint32_t slot = (key * 0x9E3779B1u) >> (32 - kSeparationCacheBits);
    std::uint64_t& entry = ctx.separationCache.data()[slot];
    if (std::uint32_t(entry) == key) {
        const std::uint32_t v = std::uint32_t(entry >> 32);
        return {int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)};
    }
    const Inks v = Separate<kMode, kInkLimit>(ctx, r, g, b);
    const std::uint32_t packed =
        std::uint32_t(v.c) | std::uint32_t(v.m) << 8 | std::uint32_t(v.y) << 16 | std::uint32_t(v.k) << 24;
    entry = key | std::uint64_t(packed) << 32;
    return v;
}

template <BlackMode kMode, bool kInkLimit, bool kKeepFixedDuty>
void SeparateColour(Mcc4Context& ctx) {
    const std::uint32_t w = ctx.width;
    const std::uint8_t* rp = ctx.rgb.data();
    const std::uint8_t* gp = rp + w;
    const std::uint8_t* bp = gp + w;
    std::uint8_t* cp = ctx.InkPlane(0);
    std::uint8_t* mp = ctx.InkPlane(1);
    std::uint8_t* yp = ctx.InkPlane(2);
    std::uint8_t* kp = ctx.InkPlane(3);
    std::uint8_t* duty = ctx.duty.data();
    const std::uint8_t* single = ctx.line.duties.single;
    const std::uint8_t* mixed = ctx.line.duties.mixed;
    const std::uint8_t black = ctx.balance[3][255];
    int anyC = 0, anyM = 0, anyY = 0, anyK = 0;
    bool known = false;
    std::uint8_t inR = 0, inG = 0, inB = 0;
    Inks last{0, 0, 0, 0};
    for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint8_t r = rp[x], g = gp[x], b = bp[x];
        if ((r & g & b) == 255) {
            cp[x] = mp[x] = yp[x] = kp[x] = 0;
            continue;
        }
        const bool isBlack = (r | g | b) == 0;
        Inks v;
        if (isBlack) {
            v = {0, 0, 0, black};
        } else {
            if (!known || r != inR || g != inG || b != inB) {
                known = true;
                inR = r, inG = g, inB = b;
                last = SeparateCached<kMode, kInkLimit>(ctx, r, g, b);
            }
            v = last;
        }
        cp[x] = static_cast<std::uint8_t>(v.c);
        mp[x] = static_cast<std::uint8_t>(v.m);
        yp[x] = static_cast<std::uint8_t>(v.y);
        kp[x] = static_cast<std::uint8_t>(v.k);
        anyC |= v.c, anyM |= v.m, anyY |= v.y, anyK |= v.k;
        if (!kKeepFixedDuty || isBlack || DutyUnset(duty, w, x))
            WriteDuty(duty, w, x, UsesMixedDuty(v.c, v.m, v.y, v.k) ? mixed : single);
    }
    ctx.planeMask |= (anyC ? 1u : 0u) | (anyM ? 2u : 0u) | (anyY ? 4u : 0u) | (anyK ? 8u : 0u);
}

template <BlackMode kMode>
SeparationFn Pick(bool inkLimit, bool keepFixedDuty) {
    if (inkLimit) return keepFixedDuty ? &SeparateColour<kMode, true, true> : &SeparateColour<kMode, true, false>;
    return keepFixedDuty ? &SeparateColour<kMode, false, true> : &SeparateColour<kMode, false, false>;
}

struct PrimaryColour {
    std::uint8_t rgb[3];
    Inks inks;
};

// The exact RGB values that print as solid inks; everything else gives none.
constexpr PrimaryColour kPrimaryColours[] = {
    {{0, 255, 255}, {255, 0, 0, 0}},   {{255, 0, 255}, {0, 255, 0, 0}},   {{255, 255, 0}, {0, 0, 255, 0}},
    {{0, 0, 0}, {0, 0, 0, 255}},       {{0, 0, 255}, {255, 255, 0, 0}},   {{0, 255, 0}, {255, 0, 255, 0}},
    {{255, 0, 0}, {0, 255, 255, 0}},   {{2, 255, 255}, {255, 0, 0, 255}}, {{255, 2, 255}, {0, 255, 0, 255}},
    {{255, 255, 2}, {0, 0, 255, 255}}, {{2, 2, 2}, {255, 255, 255, 0}},   {{1, 1, 1}, {255, 255, 255, 255}},
};

const Inks* PrimaryInks(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (const PrimaryColour& p : kPrimaryColours) {
        if (p.rgb[0] == r && p.rgb[1] == g && p.rgb[2] == b) return &p.inks;
    }
    return nullptr;
}

} // namespace

SeparationFn ColourSeparation(BlackMode mode, bool inkLimit, bool keepFixedDuty) {
    switch (mode) {
    case BlackMode::Removed: return Pick<BlackMode::Removed>(inkLimit, keepFixedDuty);
    case BlackMode::Simple: return Pick<BlackMode::Simple>(inkLimit, keepFixedDuty);
    case BlackMode::Auto: break;
    }
    return Pick<BlackMode::Auto>(inkLimit, keepFixedDuty);
}

Inks SeparatePixel(const Mcc4Context& ctx, BlackMode mode, bool inkLimit, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b) {
    switch (mode) {
    case BlackMode::Removed:
        return inkLimit ? Separate<BlackMode::Removed, true>(ctx, r, g, b)
                        : Separate<BlackMode::Removed, false>(ctx, r, g, b);
    case BlackMode::Simple:
        return inkLimit ? Separate<BlackMode::Simple, true>(ctx, r, g, b)
                        : Separate<BlackMode::Simple, false>(ctx, r, g, b);
    case BlackMode::Auto: break;
    }
    return inkLimit ? Separate<BlackMode::Auto, true>(ctx, r, g, b) : Separate<BlackMode::Auto, false>(ctx, r, g, b);
}

void SeparateGray(Mcc4Context& ctx) {
    const std::uint32_t w = ctx.width;
    const std::uint8_t* rp = ctx.rgb.data();
    const std::uint8_t* gp = rp + w;
    const std::uint8_t* bp = gp + w;
    std::uint8_t* kp = ctx.InkPlane(0);
    std::uint8_t* duty = ctx.DutyPlane(0);
    const std::uint8_t blackDuty = ctx.line.duties.single[3];
    const std::uint8_t black = ctx.balance[3][255];
    int any = 0;
    for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint8_t r = rp[x], g = gp[x], b = bp[x];
        if ((r & g & b) == 255) {
            kp[x] = 0;
            continue;
        }
        // The curve is per luminance, so equal pixels repeat their result
        // without a cache.
        const std::uint8_t k = (r | g | b) == 0 ? black : ctx.grayCurve[Luminance(r, g, b)];
        kp[x] = k;
        any |= k;
        duty[x] = blackDuty;
    }
    if (any) ctx.planeMask |= 1u;
}

// Duties: the primary colours print with the duties of the standard
// separation (single or mixed by the number of inks), so that they print
// at the stock's ink amount.
void SeparatePrimary(Mcc4Context& ctx) {
    const std::uint32_t w = ctx.width;
    const std::uint8_t* rp = ctx.rgb.data();
    const std::uint8_t* gp = rp + w;
    const std::uint8_t* bp = gp + w;
    std::uint8_t* duty = ctx.duty.data();
    std::uint8_t* ink[4] = {ctx.InkPlane(0), ctx.InkPlane(1), ctx.InkPlane(2), ctx.InkPlane(3)};
    std::uint32_t mask = 0;
    for (std::uint32_t x = 0; x < w; ++x) {
        const Inks* v = PrimaryInks(rp[x], gp[x], bp[x]);
        if (!v) {
            ink[0][x] = ink[1][x] = ink[2][x] = ink[3][x] = 0;
            continue;
        }
        ink[0][x] = static_cast<std::uint8_t>(v->c);
        ink[1][x] = static_cast<std::uint8_t>(v->m);
        ink[2][x] = static_cast<std::uint8_t>(v->y);
        ink[3][x] = static_cast<std::uint8_t>(v->k);
        mask |= (v->c ? 1u : 0u) | (v->m ? 2u : 0u) | (v->y ? 4u : 0u) | (v->k ? 8u : 0u);
        WriteDuty(duty, w, x, UsesMixedDuty(v->c, v->m, v->y, v->k) ? ctx.line.duties.mixed : ctx.line.duties.single);
    }
    ctx.planeMask |= mask;
}

} // namespace ktr::cc
