#include "cc/error_diffusion.h"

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

// Pixels from the current one on, in scan order, with no ink and no error
// carried in from the line before: while nothing is carried along the line
// either, each of them makes no dot and carries nothing on, and only the
// error entries of the two pixels behind the first are overwritten (with 0;
// the others are 0 already). Their run is passed over in one step.
template <int kStep, int kPlanes>
inline std::uint32_t QuietRun(const std::uint8_t* const (&amount)[kPlanes], std::int32_t* const (&entry)[kPlanes],
                              std::uint32_t x, std::uint32_t left) {
    std::uint32_t m = 0;
    for (; m < left; ++m) {
        const std::ptrdiff_t d = static_cast<std::ptrdiff_t>(m) * kStep;
        bool quiet = true;
        for (int p = 0; p < kPlanes; ++p)
            quiet = quiet && amount[p][static_cast<std::ptrdiff_t>(x) + d] == 0 && entry[p][d] == 0;
        if (!quiet) break;
    }
    return m;
}

template <int kStep>
void Diffuse(const std::uint8_t* amount, const std::uint8_t* duty, std::int32_t* row, std::uint32_t width,
             const ErrorTables& tables, std::uint8_t* out) {
    const std::int32_t* t0 = tables.t[0];
    const std::int32_t* t1 = tables.t[1];
    const std::int32_t* t2 = tables.t[2];
    const std::int32_t* t3 = tables.t[3];
    if (width == 0) return;
    BitPacker<(kStep > 0)> packer(out, width);
    Carry c;
    std::uint32_t x = kStep > 0 ? 0 : width - 1;
    std::int32_t* entry = row + kErrorRowGuard + x;
    for (std::uint32_t n = 0; n < width; ++n, x += kStep, entry += kStep) {
        if (c.Clear()) {
            const std::uint8_t* const amounts[1] = {amount};
            std::int32_t* const entries[1] = {entry};
            const std::uint32_t m = QuietRun<kStep, 1>(amounts, entries, x, width - n);
            if (m >= kQuietRunMin) {
                packer.Flush(x);
                entry[-2 * kStep] = 0;
                entry[-kStep] = 0;
                n += m - 1;
                x += (m - 1) * kStep;
                entry += static_cast<std::ptrdiff_t>(m - 1) * kStep;
                continue;
            }
        }
        std::int32_t acc = ScaledAmount(amount[x], duty[x]) + *entry + c.right + c.f2;
        const bool dot = acc >= kDotThreshold;
        if (dot) acc -= kFullDot;
        packer.Put(x, dot);
        const int i = (acc >> 12) & 255;
        c.right = t0[i];
        entry[-2 * kStep] = c.p2 + t3[i];
        c.p2 = c.p1 + t2[i];
        c.p1 = t1[i];
        c.f2 = c.f1;
        c.f1 = acc % kErrorUnit;
    }
    entry -= kStep;
    entry[0] = c.p1;
    entry[-kStep] = c.p2;
}

// Distributes the error e of one plane in the joint pass.
inline void Spread(Carry& c, std::int32_t* entry, int step, std::int32_t e, std::int32_t remainder) {
    c.right = kFineNext * e / 100;
    entry[-2 * step] = c.p2 + kFineBackTwo * e / 100;
    c.p2 = c.p1 + kFineBackOne * e / 100;
    c.p1 = kFineBelow * e / 100;
    c.f2 = c.f1;
    c.f1 = remainder;
}

template <int kStep>
void DiffuseJoint(const JointPlanes& p, std::uint32_t width, int shift) {
    if (width == 0) return;
    BitPacker<(kStep > 0)> cyanBits(p.out[0], width);
    BitPacker<(kStep > 0)> magentaBits(p.out[1], width);
    Carry cc, cm;
    std::uint32_t x = kStep > 0 ? 0 : width - 1;
    std::int32_t* entryC = p.row[0] + kErrorRowGuard + x;
    std::int32_t* entryM = p.row[1] + kErrorRowGuard + x;
    for (std::uint32_t n = 0; n < width; ++n, x += kStep, entryC += kStep, entryM += kStep) {
        if (cc.Clear() && cm.Clear()) {
            const std::uint8_t* const amounts[2] = {p.amount[0], p.amount[1]};
            std::int32_t* const entries[2] = {entryC, entryM};
            const std::uint32_t m = QuietRun<kStep, 2>(amounts, entries, x, width - n);
            if (m >= kQuietRunMin) {
                cyanBits.Flush(x);
                magentaBits.Flush(x);
                entryC[-2 * kStep] = entryC[-kStep] = 0;
                entryM[-2 * kStep] = entryM[-kStep] = 0;
                n += m - 1;
                x += (m - 1) * kStep;
                entryC += static_cast<std::ptrdiff_t>(m - 1) * kStep;
                entryM += static_cast<std::ptrdiff_t>(m - 1) * kStep;
                continue;
            }
        }
        const std::int32_t amountC = ScaledAmount(p.amount[0][x], p.duty[0][x]);
        const std::int32_t amountM = ScaledAmount(p.amount[1][x], p.duty[1][x]);
        std::int32_t accC = amountC + (*entryC >> shift) + cc.right + cc.f2;
        std::int32_t accM = amountM + (*entryM >> shift) + cm.right + cm.f2;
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
        cyanBits.Put(x, dotC);
        magentaBits.Put(x, dotM);
        const std::int32_t remC = accC % kErrorUnit;
        const std::int32_t remM = accM % kErrorUnit;
        // Where a plane has no ink its fraction travels only as remainder.
        Spread(cc, entryC, kStep, amountC == 0 ? accC - remC : accC, remC);
        Spread(cm, entryM, kStep, amountM == 0 ? accM - remM : accM, remM);
    }
    entryC -= kStep;
    entryM -= kStep;
    entryC[0] = cc.p1;
    entryC[-kStep] = cc.p2;
    entryM[0] = cm.p1;
    entryM[-kStep] = cm.p2;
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
    if (leftToRight)
        Diffuse<1>(amount, duty, row, width, tables, out);
    else
        Diffuse<-1>(amount, duty, row, width, tables, out);
}

void DiffuseCyanMagenta(const JointPlanes& planes, std::uint32_t width, bool leftToRight, int shift) {
    if (leftToRight)
        DiffuseJoint<1>(planes, width, shift);
    else
        DiffuseJoint<-1>(planes, width, shift);
}

int JointFadeShift(std::uint32_t lastLine, std::uint32_t lineIndex) {
    if (lastLine == 0 || lineIndex <= lastLine || lineIndex - lastLine == 1) return 0;
    const std::uint32_t d = lineIndex - lastLine;
    return d > kMaxFadeShift ? kMaxFadeShift : static_cast<int>(d);
}

} // namespace ktr::cc
