#include "cc/error_diffusion.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

#include "cc/bit_packing.h"
#include "cc/context.h"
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

// Calls run with the scan step (1 or -1) as a compile-time constant.
template <typename Run>
void InScanDirection(bool leftToRight, Run run) {
    if (leftToRight)
        run(std::integral_constant<int, 1>{});
    else
        run(std::integral_constant<int, -1>{});
}

// Along one line every plane carries what is due at the next pixel (the
// share passed right from this pixel and the sub-step remainder of the
// pixel before) and this pixel's remainder, due one pixel later. What goes
// to the next line is worked out once the line is done, from each pixel's
// error (see NextRow below). With nothing due and no remainder, a pixel
// with no ink and no error from the line before makes no dot and leaves
// nothing: the carry stays clear.
struct Carry {
    std::int32_t due = 0; // at the next pixel
    std::int32_t f1 = 0;  // sub-step remainder of this pixel

    bool Clear() const { return (due | f1) == 0; }

    // Passes this pixel's share and remainder on.
    void Pass(std::int32_t right, std::int32_t remainder) {
        due = right + f1;
        f1 = remainder;
    }
};

// A line's scratch, kept between lines of a thread, worked out before the
// line and after it in passes the compiler vectorises, so that the pixel
// loop keeps only what the next pixel depends on:
// - `bases`: per plane, each pixel's amount scaled by its duty plus the
//   error from the line before (faded by the joint pass's shift);
// - `flags`: per pixel, whether any plane's base is not 0 (kBusy), and
//   which joint plane has no ink (NoInk);
// - `dots`: per plane, a byte per pixel that is 1 for a dot (a plain store
//   in the pixel loop), packed into the plane's bits after the line;
// - `errors` (joint planes) and `indices` (binary planes, as the index of
//   their tables): what each pixel leaves for the next line, with two
//   entries of guard at each end (pixel x at x + kErrorRowGuard), turned
//   into the next error row after the line;
// - `shares`: a joint plane's shares of each error to the next line, on the
//   way to its next error row (see FineNextRow);
// - `halfShares`: the binary planes' table of the share to the next pixel.
// Planes keep their slot (0..3) in these; the joint planes are in 0 and 1.
// The arrays have room for the widest line the engine takes, at fixed
// places in one block, so that the pixel loop reaches all of them from the
// block and the pixel's index alone: four planes' carries leave the
// processor no registers for a pointer per array. Only what a line uses is
// ever written, so the rest of the block is never touched.
constexpr int kMaxPlanes = 4;
constexpr std::size_t DotStride(std::uint32_t width) { return (std::size_t(width) + 7) & ~std::size_t{7}; }
constexpr std::size_t kMaxStride = DotStride(kMaxLineWidth);
constexpr std::size_t kMaxRow = ErrorRowLength(kMaxLineWidth);

struct LineScratch {
    std::int32_t bases[kMaxPlanes][kMaxStride];
    std::int32_t errors[2][kMaxRow];
    std::int32_t shares[2 * kMaxRow];
    std::uint8_t indices[kMaxPlanes][kMaxRow];
    std::uint8_t flags[kMaxStride];
    std::uint8_t dots[kMaxPlanes][kMaxStride];
    std::int32_t halfShares[256];
};

constexpr std::uint8_t NoInk(int slot) { return static_cast<std::uint8_t>(1u << slot); }
constexpr std::uint8_t kBusy = 16;

// Each thread's block, made on its first line and freed when it ends.
thread_local std::unique_ptr<LineScratch> threadScratch;

LineScratch& Scratch(std::uint32_t width, const ErrorTables& tables) {
    if (!threadScratch) threadScratch.reset(new LineScratch); // left unfilled
    LineScratch* const scratch = threadScratch.get();
    for (auto& dots : scratch->dots) std::memset(dots + width, 0, DotStride(width) - width);
    std::memcpy(scratch->halfShares, tables.t[0], sizeof scratch->halfShares);
    return *scratch;
}

// a * 4096 * d / 255 as 16ad + 16ad / 255 (4096 = 16 * 255 + 16), the
// division by 255 as a multiply-and-shift exact below 2^20, so that the
// loop stays in 32-bit lanes.
inline std::int32_t ScaledAmount(std::uint32_t amount, std::uint32_t duty) {
    const std::uint32_t m = 16u * amount * duty;
    const std::uint32_t t = (m + 1) * 257u;
    return static_cast<std::int32_t>(m + ((t + (t >> 16)) >> 16));
}

// A plane's bases.
KTR_WIDE_VECTOR_CLONES(void, StartBases,
                       (const DiffusedPlane& p, int shift, std::int32_t* __restrict base, std::uint32_t width),
                       (p, shift, base, width)) {
    const std::uint8_t* __restrict amount = p.amount;
    const std::uint8_t* __restrict duty = p.duty;
    const std::int32_t* __restrict row = p.row + kErrorRowGuard;
    for (std::uint32_t x = 0; x < width; ++x) base[x] = ScaledAmount(amount[x], duty[x]) + (row[x] >> shift);
}

// The line's flags from the bases of its planes (up to four; a plane may
// be given twice) and, for the joint planes, their amounts and duties
// (null without them). A pixel where every base is 0 makes no dot and
// leaves no error while nothing is carried along the line: it is busy only
// where some base is not 0. A joint plane has no ink where its amount or
// its duty is 0 (its scaled amount is 0 exactly then).
KTR_WIDE_VECTOR_CLONES(void, LineFlags,
                       (const std::int32_t* __restrict b0, const std::int32_t* __restrict b1,
                        const std::int32_t* __restrict b2, const std::int32_t* __restrict b3,
                        const std::uint8_t* const* ink, std::uint8_t* __restrict flags, std::uint32_t width),
                       (b0, b1, b2, b3, ink, flags, width)) {
    if (ink == nullptr) {
        for (std::uint32_t x = 0; x < width; ++x)
            flags[x] = static_cast<std::uint8_t>((b0[x] | b1[x] | b2[x] | b3[x]) != 0 ? kBusy : 0);
        return;
    }
    const std::uint8_t* __restrict amountC = ink[0];
    const std::uint8_t* __restrict dutyC = ink[1];
    const std::uint8_t* __restrict amountM = ink[2];
    const std::uint8_t* __restrict dutyM = ink[3];
    for (std::uint32_t x = 0; x < width; ++x) {
        const bool busy = (b0[x] | b1[x] | b2[x] | b3[x]) != 0;
        const bool noInkC = (amountC[x] == 0) | (dutyC[x] == 0);
        const bool noInkM = (amountM[x] == 0) | (dutyM[x] == 0);
        flags[x] = static_cast<std::uint8_t>((busy ? kBusy : 0) | (noInkC ? NoInk(0) : 0) | (noInkM ? NoInk(1) : 0));
    }
}

// The scratch of the plane in `slot` made ready for a line: its bases, and
// the guard entries of its errors cleared (pixels passed over clear theirs
// as the line goes, see QuietErrors).
template <typename Error>
void StartPlane(Error* errors, LineScratch& scratch, int slot, const DiffusedPlane& p, int shift, std::uint32_t width) {
    for (int g = 0; g < kErrorRowGuard; ++g) errors[g] = errors[std::size_t(width) + kErrorRowGuard + g] = 0;
    StartBases(p, shift, scratch.bases[slot], width);
}

// Nothing from the pixels of a quiet run: from `from` up to, not
// including, `to` in scan direction; entry x of `entries` is pixel x.
template <int kStep, typename Entry>
void QuietRun(Entry* entries, std::ptrdiff_t from, std::ptrdiff_t to) {
    const std::ptrdiff_t first = kStep > 0 ? from : to + 1;
    const std::ptrdiff_t count = kStep > 0 ? to - from : from - to;
    // Most runs are a few pixels between strokes; a call would cost more.
    if (count < 32) {
        for (std::ptrdiff_t i = 0; i < count; ++i) entries[first + i] = 0;
    } else {
        std::memset(entries + first, 0, std::size_t(count) * sizeof(Entry));
    }
}

// The same for a plane's errors or indices, pixel x at x + kErrorRowGuard.
template <int kStep, typename Error>
void QuietErrors(Error* errors, std::ptrdiff_t from, std::ptrdiff_t to) {
    QuietRun<kStep>(errors + kErrorRowGuard, from, to);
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

KTR_WIDE_VECTOR_CLONES(void, PackDots,
                       (const std::uint8_t* __restrict dots, int bit, std::uint32_t width,
                        std::uint8_t* __restrict out),
                       (dots, bit, width, out)) {
    for (std::uint32_t i = 0; i < PlaneBytes(width); ++i) out[i] |= PackEight(dots + 8 * std::size_t(i), bit);
}

// The entries of the error row that a line writes: each column gets the
// share "below" of its own pixel, "one back" of the next pixel in scan
// direction and "two back" of the one after. Left to right, that is every
// column from two before the line to its end; right to left, from its
// start to two past its end. The entries are worked out from entry `start`
// of these on; `share(k, e)` is share k (1..3) of error e.
template <int kStep, typename Error>
struct NextRowSources {
    NextRowSources(const Error* error, std::int32_t* row)
        : below(error + First()), oneBack(below + kStep), twoBack(below + 2 * kStep), out(row + First()) {}
    static constexpr std::size_t First() { return kStep > 0 ? 0 : kErrorRowGuard; }
    static std::size_t Count(std::uint32_t width) { return std::size_t(width) + kErrorRowGuard; }

    const Error* below;
    const Error* oneBack;
    const Error* twoBack;
    std::int32_t* out;
};

template <int kStep, typename Error, typename Share>
[[gnu::always_inline]] inline void NextRow(const Error* __restrict error, std::int32_t* __restrict row,
                                           std::uint32_t width, std::size_t start, Share share) {
    const NextRowSources<kStep, Error> r(error, row);
    const Error* __restrict below = r.below;
    const Error* __restrict oneBack = r.oneBack;
    const Error* __restrict twoBack = r.twoBack;
    std::int32_t* __restrict out = r.out;
    for (std::size_t i = start; i < r.Count(width); ++i)
        out[i] = share(1, below[i]) + share(2, oneBack[i]) + share(3, twoBack[i]);
}

// A binary share in whole steps (BinaryShare / kErrorUnit) in 16-bit
// arithmetic, which the vector units of every processor have (SSE2 has no
// 32-bit multiply): the division by 1000 is the same multiply-and-shift as
// a 16-bit high product and a shift.
constexpr std::int16_t BinarySteps(std::uint16_t permille, std::uint8_t index) {
    const auto negative = static_cast<std::uint16_t>(index >= 128 ? 0xFFFF : 0);
    const auto magnitude = static_cast<std::uint16_t>(negative ? 255 - index : index);
    const auto product = static_cast<std::uint16_t>(permille * magnitude);
    const auto steps = static_cast<std::uint16_t>(((std::uint32_t{product} * 33555u) >> 16) >> 9);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((steps ^ negative) - negative));
}
static_assert(
    [] {
        for (const std::uint32_t permille : {kBelowPermille, kBackOnePermille, kBackTwoPermille}) {
            for (std::uint32_t i = 0; i < 256; ++i) {
                if (BinarySteps(static_cast<std::uint16_t>(permille), static_cast<std::uint8_t>(i)) * kErrorUnit !=
                    BinaryShare(permille, i))
                    return false;
            }
        }
        return true;
    }(),
    "the 16-bit binary shares must be BinaryShare's");

// The plain binary diffusion's next error row, by error index. The
// portable build sums the three shares in 16-bit steps (at most 63 in
// magnitude) and scales them once; the x86 vector builds, which multiply
// 32-bit lanes, take BinaryShare itself, a shorter loop there.
template <InstructionSet kSet, int kStep>
[[gnu::always_inline]] inline void BinaryRow(const std::uint8_t* __restrict index, std::int32_t* __restrict row,
                                             std::uint32_t width, std::size_t start) {
    const NextRowSources<kStep, std::uint8_t> r(index, row);
    const std::uint8_t* __restrict below = r.below;
    const std::uint8_t* __restrict oneBack = r.oneBack;
    const std::uint8_t* __restrict twoBack = r.twoBack;
    std::int32_t* __restrict out = r.out;
    for (std::size_t i = start; i < r.Count(width); ++i) {
        if constexpr (kSet == InstructionSet::Portable) {
            const auto steps = static_cast<std::int16_t>(BinarySteps(kBelowPermille, below[i]) +
                                                         BinarySteps(kBackOnePermille, oneBack[i]) +
                                                         BinarySteps(kBackTwoPermille, twoBack[i]));
            out[i] = std::int32_t{steps} * kErrorUnit;
        } else {
            out[i] = BinaryShare(kBelowPermille, below[i]) + BinaryShare(kBackOnePermille, oneBack[i]) +
                     BinaryShare(kBackTwoPermille, twoBack[i]);
        }
    }
}

KTR_WIDE_VECTOR_CLONES(void, BinaryNextRowFrom,
                       (const std::uint8_t* index, std::int32_t* row, std::uint32_t width, bool leftToRight,
                        std::size_t start),
                       (index, row, width, leftToRight, start)) {
    if (leftToRight)
        BinaryRow<kSet, 1>(index, row, width, start);
    else
        BinaryRow<kSet, -1>(index, row, width, start);
}

#if KTR_BYTE_PERMUTATION
// The binary shares in whole steps fit a signed byte (at most 35 in
// magnitude), and so does the sum of the three (at most 63): with AVX-512
// VBMI each share is looked up for 64 entries a step by byte permutation,
// the sum made in bytes and widened. Returns how many entries were done.
constexpr auto kBinarySteps = [] {
    std::array<std::array<std::int8_t, 256>, 3> steps{};
    const std::uint32_t permille[3] = {kBelowPermille, kBackOnePermille, kBackTwoPermille};
    for (int k = 0; k < 3; ++k)
        for (std::uint32_t i = 0; i < 256; ++i)
            steps[k][i] = static_cast<std::int8_t>(BinaryShare(permille[k], i) / kErrorUnit);
    return steps;
}();
static_assert(kErrorUnit == 1 << 12);
static_assert(
    [] {
        int most = 0; // the largest sum of three shares in magnitude
        for (const auto& steps : kBinarySteps) {
            int largest = 0;
            for (const std::int8_t step : steps) largest = std::max(largest, step < 0 ? -step : int{step});
            most += largest;
        }
        return most <= 127;
    }(),
    "the sum of a binary row's three shares must fit a signed byte");

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i LookUpSteps(const __m512i (&table)[4],
                                                                                  __m512i index) {
    const __m512i low = _mm512_permutex2var_epi8(table[0], index, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], index, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// Quarter kQuarter of 64 byte sums as error entries, in steps (the masked
// forms keep gcc from seeing undefined inputs).
template <int kQuarter>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline void StoreSteps(__m512i sums, std::int32_t* out) {
    const __m512i steps = _mm512_maskz_cvtepi8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, sums, kQuarter));
    _mm512_storeu_si512(out + 16 * kQuarter, _mm512_maskz_slli_epi32(0xFFFF, steps, 12));
}

template <int kStep>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t BinaryNextRowByPermutation(const std::uint8_t* index,
                                                                                              std::int32_t* row,
                                                                                              std::uint32_t width) {
    __m512i tables[3][4];
    for (int k = 0; k < 3; ++k)
        for (int q = 0; q < 4; ++q) tables[k][q] = _mm512_loadu_si512(kBinarySteps[std::size_t(k)].data() + 64 * q);
    const NextRowSources<kStep, std::uint8_t> r(index, row);
    std::size_t i = 0;
    for (; i + 64 <= r.Count(width); i += 64) {
        const __m512i sum = _mm512_add_epi8(_mm512_add_epi8(LookUpSteps(tables[0], _mm512_loadu_si512(r.below + i)),
                                                            LookUpSteps(tables[1], _mm512_loadu_si512(r.oneBack + i))),
                                            LookUpSteps(tables[2], _mm512_loadu_si512(r.twoBack + i)));
        StoreSteps<0>(sum, r.out + i);
        StoreSteps<1>(sum, r.out + i);
        StoreSteps<2>(sum, r.out + i);
        StoreSteps<3>(sum, r.out + i);
    }
    return i;
}
#endif

#if KTR_BYTE_PERMUTATION
// Without VBMI, AVX2 takes the shares of sixteen entries a step in 16-bit
// lanes as BinarySteps does, and sums them there (at most 63 in magnitude).
__attribute__((target("avx2"))) inline __m256i Avx2Steps(const std::uint8_t* index, std::int16_t permille) {
    const __m256i i = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(index)));
    const __m256i negative = _mm256_cmpgt_epi16(i, _mm256_set1_epi16(127));
    const __m256i magnitude = _mm256_xor_si256(i, _mm256_and_si256(negative, _mm256_set1_epi16(255)));
    const __m256i product = _mm256_mullo_epi16(magnitude, _mm256_set1_epi16(permille));
    const __m256i steps = _mm256_srli_epi16(
        _mm256_mulhi_epu16(product, _mm256_set1_epi16(static_cast<std::int16_t>(std::uint16_t{33555}))), 9);
    return _mm256_sub_epi16(_mm256_xor_si256(steps, negative), negative);
}

template <int kStep>
__attribute__((target("avx2"))) std::size_t BinaryNextRowAvx2(const std::uint8_t* index, std::int32_t* row,
                                                              std::uint32_t width) {
    const NextRowSources<kStep, std::uint8_t> r(index, row);
    std::size_t i = 0;
    for (; i + 16 <= r.Count(width); i += 16) {
        const __m256i sum = _mm256_add_epi16(
            _mm256_add_epi16(Avx2Steps(r.below + i, kBelowPermille), Avx2Steps(r.oneBack + i, kBackOnePermille)),
            Avx2Steps(r.twoBack + i, kBackTwoPermille));
        const __m256i low = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(sum));
        const __m256i high = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(sum, 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.out + i), _mm256_slli_epi32(low, 12));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.out + i + 8), _mm256_slli_epi32(high, 12));
    }
    return i;
}
#endif

void BinaryNextRow(const std::uint8_t* index, std::int32_t* row, std::uint32_t width, bool leftToRight) {
    std::size_t done = 0;
#if KTR_BYTE_PERMUTATION
    if (Avx512Vbmi())
        done = leftToRight ? BinaryNextRowByPermutation<1>(index, row, width)
                           : BinaryNextRowByPermutation<-1>(index, row, width);
    else if (Avx2())
        done = leftToRight ? BinaryNextRowAvx2<1>(index, row, width) : BinaryNextRowAvx2<-1>(index, row, width);
#endif
    BinaryNextRowFrom(index, row, width, leftToRight, done);
}

// The fine diffusion's shares, in percent of the error itself: k * e / 100
// rounded toward zero. The portable build takes the magnitude's unsigned
// quotient with the error's sign, which vectorises without a signed high
// multiply (SSE2 has none; AVX2 has, and the plain form is shorter there).
// Errors stay far below the 2^32 / 28 where k * |e| would wrap.
template <InstructionSet kSet>
inline std::int32_t FineShare(int percent, std::int32_t e) {
    if constexpr (kSet != InstructionSet::Portable) {
        return percent * e / 100;
    } else {
        const std::uint32_t negative = e < 0 ? ~0u : 0u;
        const std::uint32_t magnitude = (static_cast<std::uint32_t>(e) ^ negative) - negative;
        const std::uint32_t quotient = static_cast<std::uint32_t>(percent) * magnitude / 100u;
        return static_cast<std::int32_t>((quotient ^ negative) - negative);
    }
}

// The share "one back" is half the share "below" of the same error, so
// that it is that share halved toward zero: trunc(trunc(28e / 100) / 2) is
// trunc(14e / 100). Each error's shares "below" and "two back" are worked
// out once, into `shares` (two rows), and the row summed from them.
static_assert(2 * kFineBackOne == kFineBelow);

KTR_WIDE_VECTOR_CLONES(void, FineShares,
                       (const std::int32_t* __restrict error, std::int32_t* __restrict below,
                        std::int32_t* __restrict twoBack, std::uint32_t count),
                       (error, below, twoBack, count)) {
    for (std::uint32_t j = 0; j < count; ++j) {
        below[j] = FineShare<kSet>(kFineBelow, error[j]);
        twoBack[j] = FineShare<kSet>(kFineBackTwo, error[j]);
    }
}

template <int kStep>
[[gnu::always_inline]] inline void FineRowFromShares(const std::int32_t* __restrict below,
                                                     const std::int32_t* __restrict twoBack,
                                                     std::int32_t* __restrict row, std::uint32_t width) {
    const NextRowSources<kStep, std::int32_t> b(below, row);
    const NextRowSources<kStep, std::int32_t> t(twoBack, row);
    const std::int32_t* __restrict own = b.below;
    const std::int32_t* __restrict next = b.oneBack;
    const std::int32_t* __restrict after = t.twoBack;
    std::int32_t* __restrict out = b.out;
    for (std::size_t i = 0; i < b.Count(width); ++i) {
        const std::int32_t half = (next[i] + static_cast<std::int32_t>(static_cast<std::uint32_t>(next[i]) >> 31)) >> 1;
        out[i] = own[i] + half + after[i];
    }
}

KTR_WIDE_VECTOR_CLONES(void, FineRow,
                       (const std::int32_t* below, const std::int32_t* twoBack, std::int32_t* row, std::uint32_t width,
                        bool leftToRight),
                       (below, twoBack, row, width, leftToRight)) {
    if (leftToRight)
        FineRowFromShares<1>(below, twoBack, row, width);
    else
        FineRowFromShares<-1>(below, twoBack, row, width);
}

void FineNextRow(const std::int32_t* error, std::int32_t* shares, std::int32_t* row, std::uint32_t width,
                 bool leftToRight) {
    const std::uint32_t count = ErrorRowLength(width);
    FineShares(error, shares, shares + count, count);
    FineRow(shares, shares + count, row, width, leftToRight);
}

// A plane of the plain binary diffusion along one line, in slot kSlot.
template <int kStep, int kSlot>
class BinaryPlane {
public:
    BinaryPlane(const DiffusedPlane& p, LineScratch& scratch, std::uint32_t width) : row_(p.row), out_(p.out) {
        StartPlane(scratch.indices[kSlot], scratch, kSlot, p, 0, width);
    }

    void ListBases(const LineScratch& s, const std::int32_t** bases, int& n) const { bases[n++] = s.bases[kSlot]; }
    void ListInk(const std::uint8_t**) const {}

    bool Clear() const { return c_.Clear(); }

    void Quiet(LineScratch& s, std::ptrdiff_t from, std::ptrdiff_t to) {
        QuietErrors<kStep>(s.indices[kSlot], from, to);
        QuietRun<kStep>(s.dots[kSlot], from, to);
    }

    [[gnu::always_inline]] void Decide(LineScratch& s, std::ptrdiff_t x, std::uint8_t) {
        std::int32_t acc = s.bases[kSlot][x] + c_.due;
        const bool dot = acc >= kDotThreshold;
        acc -= dot ? kFullDot : 0;
        const auto i = static_cast<std::uint8_t>(acc >> 12);
        s.indices[kSlot][x + kErrorRowGuard] = i;
        s.dots[kSlot][x] = dot;
        c_.Pass(s.halfShares[i], acc % kErrorUnit);
    }

    void Finish(const LineScratch& s, std::uint32_t width) {
        PackDots(s.dots[kSlot], 0, width, out_);
        BinaryNextRow(s.indices[kSlot], row_, width, kStep > 0);
    }

private:
    std::int32_t* row_;
    std::uint8_t* out_;
    Carry c_;
};

// Cyan and magenta of the fine diffusion along one line, decided together,
// in slots 0 and 1.
template <int kStep>
class JointPlanePair {
public:
    JointPlanePair(const JointPlanes& p, LineScratch& scratch, std::uint32_t width, int shift)
        : ink_{p.amount[0], p.duty[0], p.amount[1], p.duty[1]},
          rowC_(p.row[0]),
          rowM_(p.row[1]),
          outC_(p.out[0]),
          outM_(p.out[1]) {
        for (int k = 0; k < 2; ++k)
            StartPlane(scratch.errors[k], scratch, k, {p.amount[k], p.duty[k], p.row[k], p.out[k]}, shift, width);
    }

    void ListBases(const LineScratch& s, const std::int32_t** bases, int& n) const {
        bases[n++] = s.bases[0];
        bases[n++] = s.bases[1];
    }
    void ListInk(const std::uint8_t** ink) const { std::copy(ink_, ink_ + 4, ink); }

    bool Clear() const { return cc_.Clear() && cm_.Clear(); }

    void Quiet(LineScratch& s, std::ptrdiff_t from, std::ptrdiff_t to) {
        for (int k = 0; k < 2; ++k) {
            QuietErrors<kStep>(s.errors[k], from, to);
            QuietRun<kStep>(s.dots[k], from, to);
        }
    }

    [[gnu::always_inline]] void Decide(LineScratch& s, std::ptrdiff_t x, std::uint8_t flags) {
        const std::int64_t accC = s.bases[0][x] + cc_.due;
        const std::int64_t accM = s.bases[1][x] + cm_.due;
        // Both dots from the upper threshold on; one from the lower, where
        // it is due: to the smaller when it is due too, else to the larger,
        // cyan counting as the smaller on a tie. In sign bits, magenta gets
        // the one dot when "magenta is the smaller" and "one of the two is
        // not due" differ.
        const std::int64_t sum = accC + accM;
        const bool both = sum >= kBothDotsThreshold;
        const bool one = sum >= kDotThreshold;
        const bool toMagenta = ((accM - accC) ^ ((accC - kDotThreshold) | (accM - kDotThreshold))) < 0;
        const bool dotC = both | (one & !toMagenta);
        const bool dotM = both | (one & toMagenta);
        const std::int64_t c = accC - (dotC ? kFullDot : 0);
        const std::int64_t m = accM - (dotM ? kFullDot : 0);
        if (flags & (NoInk(0) | NoInk(1))) [[unlikely]] {
            // Each plane by its own case, which runs along the ink.
            if (flags & NoInk(0))
                Settle(cc_, s.errors[0][x + kErrorRowGuard], c);
            else
                Spread(cc_, s.errors[0][x + kErrorRowGuard], c);
            if (flags & NoInk(1))
                Settle(cm_, s.errors[1][x + kErrorRowGuard], m);
            else
                Spread(cm_, s.errors[1][x + kErrorRowGuard], m);
        } else {
            Spread(cc_, s.errors[0][x + kErrorRowGuard], c);
            Spread(cm_, s.errors[1][x + kErrorRowGuard], m);
        }
        s.dots[0][x] = dotC;
        s.dots[1][x] = dotM;
    }

    void Finish(LineScratch& s, std::uint32_t width) {
        PackDots(s.dots[0], 0, width, outC_);
        PackDots(s.dots[1], 0, width, outM_);
        FineNextRow(s.errors[0], s.shares, rowC_, width, kStep > 0);
        FineNextRow(s.errors[1], s.shares, rowM_, width, kStep > 0);
    }

private:
    // What a joint plane carries along the line, as Carry, in 64 bits so
    // that the share's multiply takes it as it is.
    struct WideCarry {
        std::int64_t due = 0;
        std::int64_t f1 = 0;
        bool Clear() const { return (due | f1) == 0; }
    };

    // 49 % of e, truncated toward zero, as PercentOf: the floor by multiply
    // and shift, plus one for a negative e.
    static constexpr std::int64_t kNextMagic = kFineNext * (((std::int64_t{1} << 37) + 99) / 100);
    static std::int64_t NextShare(std::int64_t e) {
        return ((e * kNextMagic) >> 37) + static_cast<std::int64_t>(static_cast<std::uint64_t>(e) >> 63);
    }

    // A plane with ink passes its whole error on.
    static void Spread(WideCarry& c, std::int32_t& error, std::int64_t e) {
        error = static_cast<std::int32_t>(e);
        c.due = NextShare(e) + c.f1;
        c.f1 = e % kErrorUnit;
    }

    // Where a plane has no ink its fraction travels only as remainder: it
    // passes on its whole steps, acc rounded toward zero to a multiple of
    // kErrorUnit.
    static void Settle(WideCarry& c, std::int32_t& error, std::int64_t acc) {
        const std::int64_t e = (acc + ((acc >> 63) & (kErrorUnit - 1))) & ~std::int64_t{kErrorUnit - 1};
        error = static_cast<std::int32_t>(e);
        c.due = NextShare(e) + c.f1;
        c.f1 = acc - e;
    }

    const std::uint8_t* ink_[4]; // amount and duty of cyan, then of magenta
    std::int32_t* rowC_;
    std::int32_t* rowM_;
    std::uint8_t* outC_;
    std::uint8_t* outM_;
    WideCarry cc_, cm_;
};

// One line of diffusion over independent planes in one pass: each plane's
// dots and error are those of its own pass. A pixel with no ink and no
// error carried in, while nothing is carried along the line either, makes
// no dot and leaves no error; runs of such pixels in every plane at once
// are passed over. The planes' dependency chains interleave, so the
// processor works on them together.
template <int kStep, typename... Planes>
void DiffuseLine(LineScratch& s, std::uint32_t width, Planes&... planes) {
    const std::int32_t* bases[kMaxPlanes];
    int n = 0;
    (planes.ListBases(s, bases, n), ...);
    for (int k = n; k < kMaxPlanes; ++k) bases[k] = bases[0];
    const std::uint8_t* ink[4] = {};
    (planes.ListInk(ink), ...);
    LineFlags(bases[0], bases[1], bases[2], bases[3], ink[0] != nullptr ? ink : nullptr, s.flags, width);
    const std::ptrdiff_t end = kStep > 0 ? std::ptrdiff_t(width) : -1;
    std::ptrdiff_t x = kStep > 0 ? 0 : std::ptrdiff_t(width) - 1;
    while (x != end) {
        const std::uint8_t f = s.flags[x];
        if (!(f & kBusy) && (planes.Clear() && ...)) {
            const std::ptrdiff_t from = x;
            do {
                x += kStep;
            } while (x != end && !(s.flags[x] & kBusy));
            (planes.Quiet(s, from, x), ...);
            continue;
        }
        (planes.Decide(s, x, f), ...);
        x += kStep;
    }
    (planes.Finish(s, width), ...);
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
    LineScratch& scratch = Scratch(width, tables);
    InScanDirection(leftToRight, [&]<int kStep>(std::integral_constant<int, kStep>) {
        BinaryPlane<kStep, 0> first(a, scratch, width);
        if (!b) return DiffuseLine<kStep>(scratch, width, first);
        BinaryPlane<kStep, 1> second(*b, scratch, width);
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
                      Run run, Built&... built) {
    if constexpr (kNext == 2) {
        run(built...);
    } else if (!planes[kNext]) {
        WithBinaryPlanes<kStep, kNext + 1>(planes, scratch, width, run, built...);
    } else {
        BinaryPlane<kStep, 2 + kNext> plane(*planes[kNext], scratch, width);
        WithBinaryPlanes<kStep, kNext + 1>(planes, scratch, width, run, built..., plane);
    }
}

} // namespace

void DiffuseFine(const std::optional<JointPlanes>& cyanMagenta, int shift, const std::optional<DiffusedPlane>& yellow,
                 const std::optional<DiffusedPlane>& black, std::uint32_t width, bool leftToRight,
                 const ErrorTables& tables) {
    if (width == 0) return;
    LineScratch& scratch = Scratch(width, tables);
    const std::optional<DiffusedPlane> binary[2] = {yellow, black};
    InScanDirection(leftToRight, [&]<int kStep>(std::integral_constant<int, kStep>) {
        const auto line = [&](auto&... planes) {
            if constexpr (sizeof...(planes) > 0) DiffuseLine<kStep>(scratch, width, planes...);
        };
        if (!cyanMagenta) return WithBinaryPlanes<kStep, 0>(binary, scratch, width, line);
        JointPlanePair<kStep> joint(*cyanMagenta, scratch, width, shift);
        WithBinaryPlanes<kStep, 0>(binary, scratch, width, line, joint);
    });
}

int JointFadeShift(std::uint32_t lastLine, std::uint32_t lineIndex) {
    if (lastLine == 0 || lineIndex <= lastLine || lineIndex - lastLine == 1) return 0;
    const std::uint32_t d = lineIndex - lastLine;
    return d > kMaxFadeShift ? kMaxFadeShift : static_cast<int>(d);
}

} // namespace ktr::cc
