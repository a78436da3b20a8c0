#include "cc/error_diffusion.h"

#include <type_traits>

#include "cc/bit_packing.h"

namespace ktr::cc {

namespace {

// Shares of the binary methods' error in thousandths (T1..T3; T0 is a half)
// and of the node quantisation in 1/4096 (T4..T7, summing to 4096).
constexpr int kBelowPermille = 277;
constexpr int kBackOnePermille = 145;
constexpr int kBackTwoPermille = 78;
constexpr std::int32_t kNodeShares[4] = {2048, 1136, 592, 320};

// Fine diffusion shares in percent: next pixel, below, one and two back.
constexpr int kFineNext = 49;
constexpr int kFineBelow = 28;
constexpr int kFineBackOne = 14;
constexpr int kFineBackTwo = 8;

constexpr int kMaxFadeShift = 31;
// Quiet runs shorter than this are diffused pixel by pixel.
constexpr std::uint32_t kQuietRunMin = 2;

// The first pixel of a line in scan direction.
template <int kStep>
std::uint32_t FirstPixel(std::uint32_t width) {
    return kStep > 0 ? 0 : width - 1;
}

// Calls run with the scan step (1 or -1) as a compile-time constant.
template <typename Run>
void InScanDirection(bool leftToRight, Run run) {
    if (leftToRight)
        run(std::integral_constant<int, 1>{});
    else
        run(std::integral_constant<int, -1>{});
}

// Per-plane state of a binary diffusion along one line.
struct Carry {
    std::int32_t right = 0; // to the next pixel
    std::int32_t p1 = 0;    // next line, this column so far
    std::int32_t p2 = 0;    // next line, one column back so far
    std::int32_t f1 = 0;    // sub-step remainder of this pixel
    std::int32_t f2 = 0;    // ... of the pixel before, due two pixels on

    bool Clear() const { return (right | p1 | p2 | f1 | f2) == 0; }
};

inline std::int32_t ScaledAmount(std::uint8_t a, std::uint8_t d) {
    return static_cast<std::int32_t>((std::uint32_t(a) * kErrorUnit * d) / 255u);
}

// A plane of the plain binary diffusion along one line: its inputs, the
// error row entry of the current pixel, its carry and its dots.
template <int kStep>
class BinaryPlane {
public:
    BinaryPlane(const DiffusedPlane& p, std::uint32_t width, std::uint32_t x, const ErrorTables& tables)
        : amount_(p.amount), duty_(p.duty), entry_(p.row + kErrorRowGuard + x), t_(tables.t), bits_(p.out, width) {}

    bool Clear() const { return c_.Clear(); }
    // Pixel x + d (d in scan direction) has no ink and no error from the line before.
    bool QuietAt(std::uint32_t x, std::ptrdiff_t d) const {
        return amount_[static_cast<std::ptrdiff_t>(x) + d] == 0 && entry_[d] == 0;
    }

    [[gnu::always_inline]] void Decide(std::uint32_t x) {
        std::int32_t acc = ScaledAmount(amount_[x], duty_[x]) + *entry_ + c_.right + c_.f2;
        const bool dot = acc >= kDotThreshold;
        if (dot) acc -= kFullDot;
        bits_.Put(x, dot);
        const int i = (acc >> 12) & 255;
        c_.right = t_[0][i];
        entry_[-2 * kStep] = c_.p2 + t_[3][i];
        c_.p2 = c_.p1 + t_[2][i];
        c_.p1 = t_[1][i];
        c_.f2 = c_.f1;
        c_.f1 = acc % kErrorUnit;
        entry_ += kStep;
    }

    // Passes over `m` (at least 2) quiet pixels from x on.
    void PassQuiet(std::uint32_t x, std::uint32_t m) {
        bits_.Flush(x);
        entry_[-2 * kStep] = 0;
        entry_[-kStep] = 0;
        entry_ += static_cast<std::ptrdiff_t>(m) * kStep;
    }

    // Stores the carry of the line's last pixel.
    void Finish() {
        entry_[-kStep] = c_.p1;
        entry_[-2 * kStep] = c_.p2;
    }

private:
    const std::uint8_t* amount_;
    const std::uint8_t* duty_;
    std::int32_t* entry_;
    const std::int32_t (*t_)[256];
    BitPacker<(kStep > 0)> bits_;
    Carry c_;
};

// Distributes the error e of one plane in the joint pass.
inline void Spread(Carry& c, std::int32_t* entry, int step, std::int32_t e, std::int32_t remainder) {
    const PercentOf share(e);
    c.right = share(kFineNext);
    entry[-2 * step] = c.p2 + share(kFineBackTwo);
    c.p2 = c.p1 + share(kFineBackOne);
    c.p1 = share(kFineBelow);
    c.f2 = c.f1;
    c.f1 = remainder;
}

// Cyan and magenta of the fine diffusion along one line, decided together.
template <int kStep>
class JointPlanePair {
public:
    JointPlanePair(const JointPlanes& p, std::uint32_t width, std::uint32_t x, int shift)
        : p_(p),
          entryC_(p.row[0] + kErrorRowGuard + x),
          entryM_(p.row[1] + kErrorRowGuard + x),
          shift_(shift),
          cyanBits_(p.out[0], width),
          magentaBits_(p.out[1], width) {}

    bool Clear() const { return cc_.Clear() && cm_.Clear(); }
    bool QuietAt(std::uint32_t x, std::ptrdiff_t d) const {
        const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(x) + d;
        return p_.amount[0][i] == 0 && p_.amount[1][i] == 0 && entryC_[d] == 0 && entryM_[d] == 0;
    }

    [[gnu::always_inline]] void Decide(std::uint32_t x) {
        const std::int32_t amountC = ScaledAmount(p_.amount[0][x], p_.duty[0][x]);
        const std::int32_t amountM = ScaledAmount(p_.amount[1][x], p_.duty[1][x]);
        std::int32_t accC = amountC + (*entryC_ >> shift_) + cc_.right + cc_.f2;
        std::int32_t accM = amountM + (*entryM_ >> shift_) + cm_.right + cm_.f2;
        const std::int32_t sum = accC + accM;
        bool dotC = false, dotM = false;
        if (sum >= kBothDotsThreshold) {
            dotC = dotM = true;
        } else if (sum >= kDotThreshold) {
            // One dot: it goes where it is due, cyan first on a tie.
            if (accM < accC)
                (accM >= kDotThreshold ? dotM : dotC) = true;
            else
                (accC >= kDotThreshold ? dotC : dotM) = true;
        }
        if (dotC) accC -= kFullDot;
        if (dotM) accM -= kFullDot;
        cyanBits_.Put(x, dotC);
        magentaBits_.Put(x, dotM);
        const std::int32_t remC = accC % kErrorUnit;
        const std::int32_t remM = accM % kErrorUnit;
        // Where a plane has no ink its fraction travels only as remainder.
        Spread(cc_, entryC_, kStep, amountC == 0 ? accC - remC : accC, remC);
        Spread(cm_, entryM_, kStep, amountM == 0 ? accM - remM : accM, remM);
        entryC_ += kStep;
        entryM_ += kStep;
    }

    void PassQuiet(std::uint32_t x, std::uint32_t m) {
        cyanBits_.Flush(x);
        magentaBits_.Flush(x);
        entryC_[-2 * kStep] = entryC_[-kStep] = 0;
        entryM_[-2 * kStep] = entryM_[-kStep] = 0;
        entryC_ += static_cast<std::ptrdiff_t>(m) * kStep;
        entryM_ += static_cast<std::ptrdiff_t>(m) * kStep;
    }

    void Finish() {
        entryC_[-kStep] = cc_.p1;
        entryC_[-2 * kStep] = cc_.p2;
        entryM_[-kStep] = cm_.p1;
        entryM_[-2 * kStep] = cm_.p2;
    }

private:
    const JointPlanes& p_;
    std::int32_t* entryC_;
    std::int32_t* entryM_;
    int shift_;
    BitPacker<(kStep > 0)> cyanBits_;
    BitPacker<(kStep > 0)> magentaBits_;
    Carry cc_, cm_;
};

// One line of diffusion over independent planes in one pass: each plane's
// dots and error are those of its own pass. A pixel with no ink and no
// error carried in, while nothing is carried along the line either, makes
// no dot, carries nothing on and leaves only zeros behind it; runs of such
// pixels in every plane at once are passed over in one step. The planes'
// dependency chains interleave, so the processor works on them together.
template <int kStep, typename... Planes>
void DiffuseLine(std::uint32_t width, Planes&... planes) {
    std::uint32_t x = FirstPixel<kStep>(width);
    for (std::uint32_t n = 0; n < width;) {
        if ((planes.QuietAt(x, 0) && ...) && (planes.Clear() && ...)) {
            const std::uint32_t left = width - n;
            std::uint32_t m = 1;
            while (m < left && (planes.QuietAt(x, static_cast<std::ptrdiff_t>(m) * kStep) && ...)) ++m;
            if (m >= kQuietRunMin) {
                (planes.PassQuiet(x, m), ...);
                n += m;
                x += m * kStep;
                continue;
            }
        }
        (planes.Decide(x), ...);
        ++n;
        x += kStep;
    }
    (planes.Finish(), ...);
}

} // namespace

void BuildErrorTables(ErrorTables& tables) {
    for (int i = 0; i < 256; ++i) {
        const bool positive = i < 128;
        const int e = positive ? i : 255 - i; // magnitude
        const int sign = positive ? 1 : -1;
        tables.t[0][i] = sign * (e / 2) * kErrorUnit;
        tables.t[1][i] = sign * (kBelowPermille * e / 1000) * kErrorUnit;
        tables.t[2][i] = sign * (kBackOnePermille * e / 1000) * kErrorUnit;
        tables.t[3][i] = sign * (kBackTwoPermille * e / 1000) * kErrorUnit;
        for (int k = 0; k < 4; ++k) tables.t[4 + k][i] = kNodeShares[k] * (positive ? i : i - 255);
    }
}

void DiffusePlane(const std::uint8_t* amount, const std::uint8_t* duty, std::int32_t* row, std::uint32_t width,
                  bool leftToRight, const ErrorTables& tables, std::uint8_t* out) {
    DiffusePlanePair(DiffusedPlane{amount, duty, row, out}, std::nullopt, width, leftToRight, tables);
}

void DiffusePlanePair(const DiffusedPlane& a, const std::optional<DiffusedPlane>& b, std::uint32_t width,
                      bool leftToRight, const ErrorTables& tables) {
    if (width == 0) return;
    InScanDirection(leftToRight, [&]<int kStep>(std::integral_constant<int, kStep>) {
        const std::uint32_t x = FirstPixel<kStep>(width);
        BinaryPlane<kStep> first(a, width, x, tables);
        if (!b) return DiffuseLine<kStep>(width, first);
        BinaryPlane<kStep> second(*b, width, x, tables);
        DiffuseLine<kStep>(width, first, second);
    });
}

void DiffuseCyanMagenta(const JointPlanes& planes, std::uint32_t width, bool leftToRight, int shift) {
    if (width == 0) return;
    InScanDirection(leftToRight, [&]<int kStep>(std::integral_constant<int, kStep>) {
        JointPlanePair<kStep> joint(planes, width, FirstPixel<kStep>(width), shift);
        DiffuseLine<kStep>(width, joint);
    });
}

int JointFadeShift(std::uint32_t lastLine, std::uint32_t lineIndex) {
    if (lastLine == 0 || lineIndex <= lastLine || lineIndex - lastLine == 1) return 0;
    const std::uint32_t d = lineIndex - lastLine;
    return d > kMaxFadeShift ? kMaxFadeShift : static_cast<int>(d);
}

} // namespace ktr::cc
