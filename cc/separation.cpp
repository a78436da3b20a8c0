#include "cc/separation.h"

#include <algorithm>
#include <cstring>

#include "cc/enhance.h"
#include "cc/ink_limit.h"
#include "cc/separation_rows.h"
#include "cc/tone_curve.h"

namespace ktr::cc {

namespace {

GrayRemovalCurves CurvesOf(const Mcc4Context& ctx) {
    return {ctx.contrast, {ctx.inkCurve[0], ctx.inkCurve[1], ctx.inkCurve[2], ctx.inkCurve[3]}, ctx.identityCurves};
}

template <bool kInkLimit>
Inks ToneAndLimit(const Mcc4Context& ctx, Inks v) {
    v = ApplyToneCurves(ctx.trc, v);
    if constexpr (kInkLimit) LimitTotalInk(v);
    return v;
}

template <BlackMode kMode, bool kInkLimit>
Inks Separate(const Mcc4Context& ctx, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    bool neutral = false;
    const Inks u = RemoveGray(CurvesOf(ctx), r, g, b, neutral);
    Inks v;
    if constexpr (kMode == BlackMode::Removed) {
        v = u;
    } else if (kMode == BlackMode::Simple || neutral) {
        v = SimpleBlack(u.c, u.m, u.y, u.k, ctx.ucabg);
    } else {
        v = ChromaticBlack(u.c, u.m, u.y, u.k, ctx.chromatic);
    }
    return ToneAndLimit<kInkLimit>(ctx, v);
}

constexpr std::uint32_t kCacheKeyValid = 1u << 24;

// A line where more than this share of the pixels had to be computed (new
// colours, neither repeated nor cached) is followed by this many lines
// computed whole; the next line by the cache measures again.
struct Share {
    std::uint32_t num, den;
};
constexpr Share kWholeRowShare{1, 4};
constexpr std::uint32_t kWholeRowRun = 63;

std::uint32_t CacheKey(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return r | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | kCacheKeyValid;
}

std::uint64_t& CacheEntry(Mcc4Context& ctx, std::uint32_t key) {
    return ctx.separationCache.data()[(key * 0x9E3779B1u) >> (32 - kSeparationCacheBits)];
}

bool CacheHit(std::uint64_t entry, std::uint32_t key, Inks& v) {
    if (std::uint32_t(entry) != key) return false;
    const std::uint32_t packed = std::uint32_t(entry >> 32);
    v = {int(packed & 255), int(packed >> 8 & 255), int(packed >> 16 & 255), int(packed >> 24)};
    return true;
}

void CacheStore(std::uint64_t& entry, std::uint32_t key, const Inks& v) {
    const std::uint32_t packed =
        std::uint32_t(v.c) | std::uint32_t(v.m) << 8 | std::uint32_t(v.y) << 16 | std::uint32_t(v.k) << 24;
    entry = key | std::uint64_t(packed) << 32;
}

template <BlackMode kMode, bool kInkLimit>
Inks SeparateCached(Mcc4Context& ctx, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint32_t key = CacheKey(r, g, b);
    std::uint64_t& entry = CacheEntry(ctx, key);
    Inks v;
    if (CacheHit(entry, key, v)) return v;
    v = Separate<kMode, kInkLimit>(ctx, r, g, b);
    CacheStore(entry, key, v);
    return v;
}

// Runs of a colour up to this long are followed pixel by pixel, longer
// ones a word at a time and filled plane by plane.
constexpr std::uint32_t kShortRun = 8;

// Where a line's separated pixels go. Only the colour pixels' inks are
// stored pixel by pixel; white and black pixels, the duties and the plane
// mask are written by one row pass at the end.
class InkLineWriter {
public:
    explicit InkLineWriter(Mcc4Context& ctx)
        : ctx_(ctx),
          w_(ctx.width),
          rgb_(ctx.rgb.data()),
          c_(ctx.InkPlane(0)),
          m_(ctx.InkPlane(1)),
          y_(ctx.InkPlane(2)),
          k_(ctx.InkPlane(3)) {}

    // The end of the run of pixels equal to pixel x, (r, g, b).
    std::uint32_t RunEnd(std::uint32_t x, std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        const std::uint32_t shortEnd = std::min(w_, x + kShortRun);
        std::uint32_t end = x + 1;
        while (end < shortEnd && Same(end, r, g, b)) ++end;
        return end == shortEnd && end < w_ ? SameRunEnd(rgb_, w_, end, r, g, b) : end;
    }

    // Pixel x, (r, g, b), and the pixels after it that repeat it get the
    // inks v; returns the end of the run. (The short loop ends on the
    // pixels' values, so that the compiler does not make it four calls of
    // memset.)
    [[gnu::always_inline]] std::uint32_t PutRun(std::uint32_t x, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                const Inks& v) {
        const std::uint32_t shortEnd = std::min(w_, x + kShortRun);
        std::uint32_t end = x;
        do {
            Put(end, v);
            ++end;
        } while (end < shortEnd && Same(end, r, g, b));
        if (end == shortEnd && end < w_ && Same(end, r, g, b)) {
            const std::uint32_t longEnd = SameRunEnd(rgb_, w_, end, r, g, b);
            Fill(end, longEnd, v);
            end = longEnd;
        }
        return end;
    }

    // Pixels [x, end) get the inks v.
    void PutRun(std::uint32_t x, std::uint32_t end, const Inks& v) {
        Put(x, v);
        if (end > x + 1) Fill(x + 1, end, v);
    }

    void Finish(bool keepFixedDuty) {
        const SeparatedLine out{{c_, m_, y_, k_}, ctx_.duty.data(), ctx_.line.duties.single, ctx_.line.duties.mixed};
        ctx_.planeMask |= FinishSeparatedRow(rgb_, w_, ctx_.balance[3][255], keepFixedDuty, out);
    }

private:
    bool Same(std::uint32_t x, std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        return rgb_[x] == r && rgb_[w_ + x] == g && rgb_[2 * std::size_t(w_) + x] == b;
    }

    void Put(std::uint32_t x, const Inks& v) {
        c_[x] = static_cast<std::uint8_t>(v.c);
        m_[x] = static_cast<std::uint8_t>(v.m);
        y_[x] = static_cast<std::uint8_t>(v.y);
        k_[x] = static_cast<std::uint8_t>(v.k);
    }

    void Fill(std::uint32_t x, std::uint32_t end, const Inks& v) {
        std::memset(c_ + x, v.c, end - x);
        std::memset(m_ + x, v.m, end - x);
        std::memset(y_ + x, v.y, end - x);
        std::memset(k_ + x, v.k, end - x);
    }

    Mcc4Context& ctx_;
    std::uint32_t w_;
    const std::uint8_t* rgb_;
    std::uint8_t *c_, *m_, *y_, *k_;
};

template <BlackMode kMode, bool kInkLimit, bool kKeepFixedDuty>
void SeparateColour(Mcc4Context& ctx) {
    const std::uint32_t w = ctx.width;
    const std::uint8_t* rp = ctx.rgb.data();
    const std::uint8_t* gp = rp + w;
    const std::uint8_t* bp = gp + w;
    InkLineWriter out(ctx);
    bool known = false;
    std::uint8_t inR = 0, inG = 0, inB = 0;
    Inks last{0, 0, 0, 0};
    for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint8_t r = rp[x], g = gp[x], b = bp[x];
        if ((r & g & b) == 255) {
            x = SameRunEnd(rp, w, x + 1, 255, 255, 255) - 1;
            continue;
        }
        if ((r | g | b) == 0) {
            x = SameRunEnd(rp, w, x + 1, 0, 0, 0) - 1;
            continue;
        }
        if (!known || r != inR || g != inG || b != inB) {
            known = true;
            inR = r, inG = g, inB = b;
            last = SeparateCached<kMode, kInkLimit>(ctx, r, g, b);
        }
        x = out.PutRun(x, r, g, b, last) - 1;
    }
    out.Finish(kKeepFixedDuty);
}

// The automatic rule over a line computed whole, every pixel by the row
// forms and none from the cache: for photographic lines, where colours
// rarely repeat.
template <bool kInkLimit, bool kKeepFixedDuty>
void SeparateWholeRow(Mcc4Context& ctx) {
    const std::uint32_t w = ctx.width;
    const ChromaticPixels inks = ctx.ChromaticQueue();
    std::int32_t* neutral = ctx.NeutralRow();
    RemoveGrayRow(CurvesOf(ctx), ctx.rgb.data(), w, inks, neutral);
    BlackGenerationRow(inks, neutral, w, ctx.chromatic);
    ToneCurvesRow(ctx.trc, inks, w);
    if constexpr (kInkLimit) LimitTotalInkRow(inks.c, inks.m, inks.y, inks.k, w);
    const SeparatedLine out{{ctx.InkPlane(0), ctx.InkPlane(1), ctx.InkPlane(2), ctx.InkPlane(3)},
                            ctx.duty.data(),
                            ctx.line.duties.single,
                            ctx.line.duties.mixed};
    ctx.planeMask |= WriteSeparatedRow(ctx.rgb.data(), w, inks, ctx.balance[3][255], kKeepFixedDuty, out);
}

// The automatic rule over a line in three passes: pixels whose inks are
// known (cached, or neutral and so by the simple rule) are written at once
// with the run of pixels that repeat them, runs of white passed over;
// chromatic ones are queued with their run, computed together by the row
// form of the rule, then written; white, black, duties and mask last, by
// row. A line where many colours are new hands the lines after it to the
// whole-row form.
template <bool kInkLimit, bool kKeepFixedDuty>
void SeparateColourAuto(Mcc4Context& ctx) {
    if (ctx.wholeRowLines > 0) {
        --ctx.wholeRowLines;
        SeparateWholeRow<kInkLimit, kKeepFixedDuty>(ctx);
        return;
    }
    const std::uint32_t w = ctx.width;
    const std::uint8_t* rp = ctx.rgb.data();
    const std::uint8_t* gp = rp + w;
    const std::uint8_t* bp = gp + w;
    InkLineWriter out(ctx);
    const ChromaticPixels queued = ctx.ChromaticQueue();
    std::uint32_t* queuedKey = ctx.chromaticIndex.data();
    std::uint32_t* waitingX = queuedKey + w;
    std::uint32_t* waitingEnd = waitingX + w;
    std::uint32_t* waitingSlot = waitingEnd + w;
    std::uint32_t queuedCount = 0, waitingCount = 0, computed = 0;
    bool known = false, lastQueued = false;
    std::uint8_t inR = 0, inG = 0, inB = 0;
    Inks last{0, 0, 0, 0};
    std::uint32_t lastSlot = 0;
    for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint8_t r = rp[x], g = gp[x], b = bp[x];
        if ((r & g & b) == 255) {
            x = SameRunEnd(rp, w, x + 1, 255, 255, 255) - 1;
            continue;
        }
        if ((r | g | b) == 0) {
            x = SameRunEnd(rp, w, x + 1, 0, 0, 0) - 1;
            continue;
        }
        if (!known || r != inR || g != inG || b != inB) {
            known = true;
            inR = r, inG = g, inB = b;
            const std::uint32_t key = CacheKey(r, g, b);
            std::uint64_t& entry = CacheEntry(ctx, key);
            lastQueued = false;
            if (!CacheHit(entry, key, last)) {
                ++computed;
                bool neutral = false;
                const Inks u = RemoveGray(CurvesOf(ctx), r, g, b, neutral);
                if (!neutral) {
                    lastQueued = true;
                    lastSlot = queuedCount++;
                    queued.c[lastSlot] = u.c, queued.m[lastSlot] = u.m, queued.y[lastSlot] = u.y;
                    queued.k[lastSlot] = u.k;
                    queuedKey[lastSlot] = key;
                } else {
                    last = ToneAndLimit<kInkLimit>(ctx, SimpleBlack(u.c, u.m, u.y, u.k, ctx.ucabg));
                    CacheStore(entry, key, last);
                }
            }
        }
        if (lastQueued) {
            const std::uint32_t end = out.RunEnd(x, r, g, b);
            waitingX[waitingCount] = x;
            waitingEnd[waitingCount] = end;
            waitingSlot[waitingCount++] = lastSlot;
            x = end - 1;
        } else {
            x = out.PutRun(x, r, g, b, last) - 1;
        }
    }
    ChromaticBlackRow(queued, queuedCount, ctx.chromatic);
    ToneCurvesRow(ctx.trc, queued, queuedCount);
    if constexpr (kInkLimit) LimitTotalInkRow(queued.c, queued.m, queued.y, queued.k, queuedCount);
    for (std::uint32_t s = 0; s < queuedCount; ++s) {
        CacheStore(CacheEntry(ctx, queuedKey[s]), queuedKey[s], {queued.c[s], queued.m[s], queued.y[s], queued.k[s]});
    }
    for (std::uint32_t i = 0; i < waitingCount; ++i) {
        const std::uint32_t s = waitingSlot[i];
        out.PutRun(waitingX[i], waitingEnd[i], {queued.c[s], queued.m[s], queued.y[s], queued.k[s]});
    }
    out.Finish(kKeepFixedDuty);
    if (std::uint64_t(computed) * kWholeRowShare.den > std::uint64_t(w) * kWholeRowShare.num)
        ctx.wholeRowLines = kWholeRowRun;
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
    if (inkLimit) return keepFixedDuty ? &SeparateColourAuto<true, true> : &SeparateColourAuto<true, false>;
    return keepFixedDuty ? &SeparateColourAuto<false, true> : &SeparateColourAuto<false, false>;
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
