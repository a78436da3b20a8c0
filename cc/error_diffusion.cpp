#include "cc/error_diffusion.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "cc/bit_packing.h"
#include "cc/vector_clones.h"

namespace ktr::cc {

namespace {

// Shares of the binary methods' error in thousandths (T1..T3; T0 is a half)
// and of the node quantisation in 1/4096 (T4..T7, summing to 4096).
constexpr std::uint32_t kBelowPermille = 277;
constexpr std::uint32_t kBackOnePermille = 145;
constexpr std::uint32_t kBackTwoPermille = 78;
constexpr std::int32_t kNodeShares[4] = {2048, 1136, 592, 320};

// Fine diffusion shares in percent: next pixel, below, one and two back.
constexpr int kFineNext = 49;
constexpr int kFineBelow = 28;
constexpr int kFineBackOne = 14;
constexpr int kFineBackTwo = 8;

constexpr int kMaxFadeShift = 31;

// Share `permille` of a binary decision's error in whole ink steps, by the
// error's index: the integer part & 255, standing for e = i (i < 128) or
// e = i - 255. The division by 1000 is a multiply-and-shift, exact for
// every product up to 277 * 127, so that row loops stay in 32-bit lanes.
constexpr std::int32_t BinaryShare(std::uint32_t permille, std::uint32_t index) {
    const bool negative = index >= 128;
    const std::uint32_t magnitude = negative ? 255 - index : index;
    const auto steps = static_cast<std::int32_t>((permille * magnitude * 33555u) >> 25);
    return (negative ? -steps : steps) * kErrorUnit;
}

constexpr bool BinaryShareDividesExactly() {
    for (const std::uint32_t permille : {kBelowPermille, kBackOnePermille, kBackTwoPermille}) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const int e = i < 128 ? int(i) : int(i) - 255;
            if (BinaryShare(permille, i) != int(permille) * e / 1000 * kErrorUnit) return false;
        }
    }
    return true;
}
static_assert(BinaryShareDividesExactly());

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

// Along one line every plane keeps its carry to the next pixel and the
// sub-step remainders of the last two pixels; what goes to the next line
// is worked out once the line is done, from each pixel's error (see
// NextRow below).
struct Carry {
    std::int32_t right = 0; // to the next pixel
    std::int32_t f1 = 0;    // sub-step remainder of this pixel
    std::int32_t f2 = 0;    // ... of the pixel before, due two pixels on

    bool Clear() const { return (right | f1 | f2) == 0; }
};

// A line's scratch, kept between lines of a thread, worked out before the
// line and after it in passes the compiler vectorises, so that the pixel
// loop keeps only what the next pixel depends on:
// - `bases`: per plane, each pixel's amount scaled by its duty plus the
//   error from the line before (faded by the joint pass's shift);
// - `flags`: per pixel, whether any plane has ink or error there (kBusy),
//   and which joint plane has no ink (NoInk);
// - `dots`: a byte per pixel with the dot of the plane in slot s in bit s,
//   packed into the planes' bits after the line;
// - `errors` (joint planes) and `indices` (binary planes, as the index of
//   their tables): what each pixel leaves for the next line, with two
//   entries of guard at each end (pixel x at x + kErrorRowGuard), turned
//   into the next error row after the line.
// Planes keep their slot (0..3) in these; the joint planes are in 0 and 1.
constexpr int kMaxPlanes = 4;
struct LineScratch {
    std::uint32_t width = 0; // the widest line so far
    std::vector<std::int32_t> bases, errors;
    std::vector<std::uint8_t> indices, flags, dots;
};

constexpr std::uint8_t NoInk(int slot) { return static_cast<std::uint8_t>(1u << slot); }
constexpr std::uint8_t kBusy = 16;

constexpr std::size_t DotStride(std::uint32_t width) { return (std::size_t(width) + 7) & ~std::size_t{7}; }

LineScratch& Scratch(std::uint32_t width) {
    thread_local LineScratch scratch;
    const std::size_t stride = DotStride(width), row = ErrorRowLength(width);
    if (width > scratch.width) {
        scratch.width = width;
        scratch.bases.resize(kMaxPlanes * stride);
        scratch.errors.resize(2 * row);
        scratch.indices.resize(kMaxPlanes * row);
        scratch.flags.resize(stride);
        scratch.dots.resize(stride);
    }
    std::memset(scratch.flags.data(), 0, width);
    std::memset(scratch.dots.data(), 0, stride);
    return scratch;
}

// a * 4096 * d / 255 as 16ad + 16ad / 255 (4096 = 16 * 255 + 16), the
// division by 255 as a multiply-and-shift exact below 2^20, so that the
// loop stays in 32-bit lanes.
inline std::int32_t ScaledAmount(std::uint32_t amount, std::uint32_t duty) {
    const std::uint32_t m = 16u * amount * duty;
    const std::uint32_t t = (m + 1) * 257u;
    return static_cast<std::int32_t>(m + ((t + (t >> 16)) >> 16));
}

// A plane's bases and flags (noInk is 0 for a binary plane).
KTR_WIDE_VECTOR_CLONES
void StartBases(const DiffusedPlane& p, int shift, std::uint8_t noInk, std::int32_t* __restrict base,
                std::uint8_t* __restrict flags, std::uint32_t width) {
    const std::uint8_t* __restrict amount = p.amount;
    const std::uint8_t* __restrict duty = p.duty;
    const std::int32_t* __restrict row = p.row + kErrorRowGuard;
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::int32_t a = ScaledAmount(amount[x], duty[x]);
        base[x] = a + (row[x] >> shift);
        flags[x] |= static_cast<std::uint8_t>(((a | row[x]) != 0 ? kBusy : 0) | (a == 0 ? noInk : 0));
    }
}

// The scratch lines of the plane in one slot.
template <typename Error>
struct PlaneLine {
    std::int32_t* base;
    Error* error;
};

template <typename Error>
PlaneLine<Error> StartLine(std::vector<Error>& errors, LineScratch& scratch, int slot, const DiffusedPlane& p,
                           int shift, std::uint8_t noInk, std::uint32_t width) {
    const std::size_t stride = DotStride(width), row = ErrorRowLength(width);
    const PlaneLine<Error> line{scratch.bases.data() + slot * stride, errors.data() + slot * row};
    std::memset(line.error, 0, row * sizeof(Error));
    StartBases(p, shift, noInk, line.base, scratch.flags.data(), width);
    return line;
}

// Eight decisions of one plane (bit `bit` of eight bytes, first pixel
// lowest) as one byte, first pixel in the top bit: the multiply moves byte
// j's bit to bit 63 - j without carries.
inline std::uint8_t PackEight(const std::uint8_t* dots, int bit) {
    std::uint64_t v;
    std::memcpy(&v, dots, sizeof v);
    v = (v >> bit) & 0x0101010101010101ull;
    return static_cast<std::uint8_t>((v * 0x8040201008040201ull) >> 56);
}

KTR_WIDE_VECTOR_CLONES
void PackDots(const std::uint8_t* __restrict dots, int bit, std::uint32_t width, std::uint8_t* __restrict out) {
    for (std::uint32_t i = 0; i < PlaneBytes(width); ++i) out[i] |= PackEight(dots + 8 * std::size_t(i), bit);
}

// The entries of the error row that a line writes: each column gets the
// share "below" of its own pixel, "one back" of the next pixel in scan
// direction and "two back" of the one after. Left to right, that is every
// column from two before the line to its end; right to left, from its
// start to two past its end. `share(k, e)` is share k (1..3) of error e.
template <int kStep, typename Error, typename Share>
[[gnu::always_inline]] inline void NextRow(const Error* __restrict error, std::int32_t* __restrict row,
                                           std::uint32_t width, Share share) {
    const std::size_t first = kStep > 0 ? 0 : kErrorRowGuard;
    const Error* below = error + first;
    const Error* oneBack = below + kStep;
    const Error* twoBack = below + 2 * kStep;
    std::int32_t* out = row + first;
    for (std::size_t i = 0; i < std::size_t(width) + kErrorRowGuard; ++i)
        out[i] = share(1, below[i]) + share(2, oneBack[i]) + share(3, twoBack[i]);
}

// The plain binary diffusion's shares, by error index.
KTR_WIDE_VECTOR_CLONES
void BinaryNextRow(const std::uint8_t* index, std::int32_t* row, std::uint32_t width, bool leftToRight) {
    const auto share = [](int k, std::uint8_t i) {
        return BinaryShare(k == 1 ? kBelowPermille : k == 2 ? kBackOnePermille : kBackTwoPermille, i);
    };
    if (leftToRight)
        NextRow<1>(index, row, width, share);
    else
        NextRow<-1>(index, row, width, share);
}

// The fine diffusion's shares, in percent of the error itself.
KTR_WIDE_VECTOR_CLONES
void FineNextRow(const std::int32_t* error, std::int32_t* row, std::uint32_t width, bool leftToRight) {
    const auto share = [](int k, std::int32_t e) {
        return (k == 1 ? kFineBelow : k == 2 ? kFineBackOne : kFineBackTwo) * e / 100;
    };
    if (leftToRight)
        NextRow<1>(error, row, width, share);
    else
        NextRow<-1>(error, row, width, share);
}

// A plane of the plain binary diffusion along one line, in slot kSlot.
template <int kStep, int kSlot>
class BinaryPlane {
public:
    BinaryPlane(const DiffusedPlane& p, LineScratch& scratch, std::uint32_t width, const ErrorTables& tables)
        : line_(StartLine(scratch.indices, scratch, kSlot, p, 0, 0, width)),
          dots_(scratch.dots.data()),
          row_(p.row),
          t_(tables.t[0]),
          out_(p.out),
          width_(width) {}

    bool Clear() const { return c_.Clear(); }

    [[gnu::always_inline]] unsigned Decide(std::uint32_t x, std::uint8_t) {
        std::int32_t acc = line_.base[x] + c_.right + c_.f2;
        const bool dot = acc >= kDotThreshold;
        acc -= dot ? kFullDot : 0;
        const auto i = static_cast<std::uint8_t>(acc >> 12);
        line_.error[x + kErrorRowGuard] = i;
        c_.right = t_[i];
        c_.f2 = c_.f1;
        c_.f1 = acc % kErrorUnit;
        return unsigned(dot) << kSlot;
    }

    void Finish() {
        PackDots(dots_, kSlot, width_, out_);
        BinaryNextRow(line_.error, row_, width_, kStep > 0);
    }

private:
    PlaneLine<std::uint8_t> line_;
    const std::uint8_t* dots_;
    std::int32_t* row_;
    const std::int32_t* t_;
    std::uint8_t* out_;
    std::uint32_t width_;
    Carry c_;
};

// Cyan and magenta of the fine diffusion along one line, decided together,
// in slots 0 and 1.
template <int kStep>
class JointPlanePair {
public:
    JointPlanePair(const JointPlanes& p, LineScratch& scratch, std::uint32_t width, int shift)
        : cyan_(StartLine(scratch.errors, scratch, 0, {p.amount[0], p.duty[0], p.row[0], p.out[0]}, shift, NoInk(0),
                          width)),
          magenta_(StartLine(scratch.errors, scratch, 1, {p.amount[1], p.duty[1], p.row[1], p.out[1]}, shift, NoInk(1),
                             width)),
          dots_(scratch.dots.data()),
          rowC_(p.row[0]),
          rowM_(p.row[1]),
          outC_(p.out[0]),
          outM_(p.out[1]),
          width_(width) {}

    bool Clear() const { return cc_.Clear() && cm_.Clear(); }

    [[gnu::always_inline]] unsigned Decide(std::uint32_t x, std::uint8_t flags) {
        std::int32_t accC = cyan_.base[x] + cc_.right + cc_.f2;
        std::int32_t accM = magenta_.base[x] + cm_.right + cm_.f2;
        const std::int32_t sum = accC + accM;
        // Both dots from the upper threshold on; one from the lower, where
        // it is due: to the smaller when it is due too, else to the larger,
        // cyan first on a tie.
        const bool both = sum >= kBothDotsThreshold;
        const bool one = sum >= kDotThreshold;
        const bool magentaSmaller = accM < accC;
        const bool toCyan = (magentaSmaller & (accM < kDotThreshold)) | (!magentaSmaller & (accC >= kDotThreshold));
        const bool dotC = both | (one & toCyan);
        const bool dotM = both | (one & !toCyan);
        accC -= dotC ? kFullDot : 0;
        accM -= dotM ? kFullDot : 0;
        const std::int32_t remC = accC % kErrorUnit;
        const std::int32_t remM = accM % kErrorUnit;
        // Where a plane has no ink its fraction travels only as remainder.
        Spread(cc_, cyan_.error + x + kErrorRowGuard, accC - (flags & NoInk(0) ? remC : 0), remC);
        Spread(cm_, magenta_.error + x + kErrorRowGuard, accM - (flags & NoInk(1) ? remM : 0), remM);
        return unsigned(dotC) | unsigned(dotM) << 1;
    }

    void Finish() {
        PackDots(dots_, 0, width_, outC_);
        PackDots(dots_, 1, width_, outM_);
        FineNextRow(cyan_.error, rowC_, width_, kStep > 0);
        FineNextRow(magenta_.error, rowM_, width_, kStep > 0);
    }

private:
    static void Spread(Carry& c, std::int32_t* error, std::int32_t e, std::int32_t remainder) {
        *error = e;
        c.right = PercentOf(e)(kFineNext);
        c.f2 = c.f1;
        c.f1 = remainder;
    }

    PlaneLine<std::int32_t> cyan_, magenta_;
    const std::uint8_t* dots_;
    std::int32_t* rowC_;
    std::int32_t* rowM_;
    std::uint8_t* outC_;
    std::uint8_t* outM_;
    std::uint32_t width_;
    Carry cc_, cm_;
};

// One line of diffusion over independent planes in one pass: each plane's
// dots and error are those of its own pass. A pixel with no ink and no
// error carried in, while nothing is carried along the line either, makes
// no dot and leaves no error; runs of such pixels in every plane at once
// are passed over. The planes' dependency chains interleave, so the
// processor works on them together.
template <int kStep, typename... Planes>
void DiffuseLine(LineScratch& scratch, std::uint32_t width, Planes&... planes) {
    const std::uint8_t* flags = scratch.flags.data();
    std::uint8_t* dots = scratch.dots.data();
    std::uint32_t x = FirstPixel<kStep>(width);
    for (std::uint32_t n = 0; n < width;) {
        const std::uint8_t f = flags[x];
        if (!(f & kBusy) && (planes.Clear() && ...)) {
            do {
                ++n;
                x += kStep;
            } while (n < width && !(flags[x] & kBusy));
            continue;
        }
        dots[x] = static_cast<std::uint8_t>((planes.Decide(x, f) | ...));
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
        tables.t[1][i] = BinaryShare(kBelowPermille, i);
        tables.t[2][i] = BinaryShare(kBackOnePermille, i);
        tables.t[3][i] = BinaryShare(kBackTwoPermille, i);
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
    LineScratch& scratch = Scratch(width);
    InScanDirection(leftToRight, [&]<int kStep>(std::integral_constant<int, kStep>) {
        BinaryPlane<kStep, 0> first(a, scratch, width, tables);
        if (!b) return DiffuseLine<kStep>(scratch, width, first);
        BinaryPlane<kStep, 1> second(*b, scratch, width, tables);
        DiffuseLine<kStep>(scratch, width, first, second);
    });
}

void DiffuseCyanMagenta(const JointPlanes& planes, std::uint32_t width, bool leftToRight, int shift) {
    DiffuseFine(planes, shift, std::nullopt, std::nullopt, width, leftToRight, ErrorTables{});
}

namespace {

// The binary planes of the fine diffusion that are given, built in slots 2
// and 3, added to `built` and handed to run.
template <int kStep, int kNext, typename Run, typename... Built>
void WithBinaryPlanes(const std::optional<DiffusedPlane> (&planes)[2], LineScratch& scratch, std::uint32_t width,
                      const ErrorTables& tables, Run run, Built&... built) {
    if constexpr (kNext == 2) {
        run(built...);
    } else if (!planes[kNext]) {
        WithBinaryPlanes<kStep, kNext + 1>(planes, scratch, width, tables, run, built...);
    } else {
        BinaryPlane<kStep, 2 + kNext> plane(*planes[kNext], scratch, width, tables);
        WithBinaryPlanes<kStep, kNext + 1>(planes, scratch, width, tables, run, built..., plane);
    }
}

} // namespace

void DiffuseFine(const std::optional<JointPlanes>& cyanMagenta, int shift, const std::optional<DiffusedPlane>& yellow,
                 const std::optional<DiffusedPlane>& black, std::uint32_t width, bool leftToRight,
                 const ErrorTables& tables) {
    if (width == 0) return;
    LineScratch& scratch = Scratch(width);
    const std::optional<DiffusedPlane> binary[2] = {yellow, black};
    InScanDirection(leftToRight, [&]<int kStep>(std::integral_constant<int, kStep>) {
        const auto line = [&](auto&... planes) {
            if constexpr (sizeof...(planes) > 0) DiffuseLine<kStep>(scratch, width, planes...);
        };
        if (!cyanMagenta) return WithBinaryPlanes<kStep, 0>(binary, scratch, width, tables, line);
        JointPlanePair<kStep> joint(*cyanMagenta, scratch, width, shift);
        WithBinaryPlanes<kStep, 0>(binary, scratch, width, tables, line, joint);
    });
}

int JointFadeShift(std::uint32_t lastLine, std::uint32_t lineIndex) {
    if (lastLine == 0 || lineIndex <= lastLine || lineIndex - lastLine == 1) return 0;
    const std::uint32_t d = lineIndex - lastLine;
    return d > kMaxFadeShift ? kMaxFadeShift : static_cast<int>(d);
}

} // namespace ktr::cc
