// Halftoning: ordered dither, error diffusion and the joint cyan-magenta
// pass, with their error rows, and the packing of the bits.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "cc/bit_packing.h"
#include "cc/dither.h"
#include "cc/error_diffusion.h"
#include "cc/tables.h"
#include "cc/tests/engine_fixture.h"

namespace ktr::cc {
namespace {

const std::uint8_t* DitherRow(int plane, int row) {
    return FindTable(TableType::Dither, kDitherTable) + plane * 256 + row * 16;
}

std::vector<std::uint8_t> Dither(std::uint8_t amount, std::uint8_t duty, int plane, int row, std::uint32_t width) {
    std::vector<std::uint8_t> a(width, amount), d(width, duty), out(PlaneBytes(width), 0);
    DitherPlane(a.data(), d.data(), DitherRow(plane, row), width, out.data());
    return out;
}

TEST(OrderedDither, FullAndNoDuty) {
    EXPECT_EQ(Dither(255, 255, 0, 0, 20), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Dither(255, 255, 3, 5, 20), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Dither(255, 0, 0, 0, 20), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(OrderedDither, HalfAmountAgainstTheFirstRow) {
    // Row 0 of plane 0: 192 144 208 80 200 152 216 88, then +3. Only the
    // columns 3, 7, 11 and 15 are below 128.
    EXPECT_EQ(Dither(128, 255, 0, 0, 16), (std::vector<std::uint8_t>{0x11, 0x11}));
    // Plane 3 holds 255 - M: the other twelve columns.
    EXPECT_EQ(Dither(128, 255, 3, 0, 16), (std::vector<std::uint8_t>{0xEE, 0xEE}));
    // The duty scales first: 255 * 128 / 255 = 128 as well.
    EXPECT_EQ(Dither(255, 128, 0, 0, 16), (std::vector<std::uint8_t>{0x11, 0x11}));
}

TEST(OrderedDither, RowFollowsTheLineIndex) {
    Mcc4Params p = test::DefaultParams(16);
    test::FullDuties(p);
    p.colour.halftoneMethod = kMcc4HalftoneDither;
    p.colour.planeCount = 1;
    auto ctx = test::Open(p);
    ASSERT_TRUE(ctx);
    // Gray 1.8 on one plane: pick a level and compare with DitherPlane on
    // the matrix row of each line.
    const auto in = test::FlatLine(16, 100, 100, 100);
    for (std::uint32_t line : {0u, 1u, 17u}) {
        p.lineIndex = line;
        std::vector<std::uint8_t> out(2, 0);
        ASSERT_EQ(MCC4Execution(ctx.get(), in.data(), out.data()), 1);
        const std::uint8_t k = ctx->grayCurve[100];
        EXPECT_EQ(out, Dither(k, 255, 0, line % 16, 16)) << "line " << line;
    }
}

ErrorTables Tables() {
    ErrorTables t;
    BuildErrorTables(t);
    return t;
}

TEST(ErrorDiffusion, Tables) {
    const ErrorTables t = Tables();
    EXPECT_EQ(t.t[0][65], 32 * 4096);
    EXPECT_EQ(t.t[1][65], 18 * 4096);
    EXPECT_EQ(t.t[2][65], 9 * 4096);
    EXPECT_EQ(t.t[3][65], 5 * 4096);
    EXPECT_EQ(t.t[0][129], -63 * 4096); // e = 129 - 255 = -126
    EXPECT_EQ(t.t[1][129], -34 * 4096);
    EXPECT_EQ(t.t[0][255], 0);
    for (int i : {0, 5, 127, 128, 200, 255}) {
        const int e = i < 128 ? i : i - 255;
        EXPECT_EQ(t.t[4][i] + t.t[5][i] + t.t[6][i] + t.t[7][i], 4096 * e) << i;
        EXPECT_EQ(t.t[4][i], 2048 * e);
    }
}

TEST(ErrorDiffusion, FlatFullAmountDotsEveryPixel) {
    const ErrorTables t = Tables();
    constexpr std::uint32_t w = 21;
    std::vector<std::uint8_t> a(w, 255), d(w, 255);
    std::vector<std::int32_t> row(ErrorRowLength(w), 0);
    for (std::uint32_t line = 0; line < 4; ++line) {
        std::vector<std::uint8_t> out(PlaneBytes(w), 0);
        DiffusePlane(a.data(), d.data(), row.data(), w, HalftoneLeftToRight(line), t, out.data());
        EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xF8})) << "line " << line;
    }
}

TEST(ErrorDiffusion, WorkedLineOfHalfAmount) {
    // Amount 128 at full duty, left to right from a clear row:
    // x0: 128 steps -> dot, error -127 steps (read as -126);
    // x1: 128 - 63 = 65 -> none; x2: 128 + 32 -> dot; x3: 128 - 47 -> none.
    const ErrorTables t = Tables();
    std::vector<std::uint8_t> a(4, 128), d(4, 255), out(1, 0);
    std::vector<std::int32_t> row(ErrorRowLength(4), 0);
    DiffusePlane(a.data(), d.data(), row.data(), 4, true, t, out.data());
    EXPECT_EQ(out[0], 0xA0);
    // Column 0 of the next line: T1 of x0 + T2 of x1 + T3 of x2.
    EXPECT_EQ(row, (std::vector<std::int32_t>{-36864, -53248, -131072, 45056, -61440, 90112, 0, 0}));
}

TEST(ErrorDiffusion, DutyOf102GivesAboutFortyPercent) {
    const ErrorTables t = Tables();
    constexpr std::uint32_t w = 1000;
    std::vector<std::uint8_t> a(w, 255), d(w, 102);
    std::vector<std::int32_t> row(ErrorRowLength(w), 0);
    int dots = 0;
    for (std::uint32_t line = 0; line < 100; ++line) {
        std::vector<std::uint8_t> out(PlaneBytes(w), 0);
        DiffusePlane(a.data(), d.data(), row.data(), w, HalftoneLeftToRight(line), t, out.data());
        for (auto byte : out) dots += std::popcount(unsigned(byte));
    }
    EXPECT_NEAR(dots / 100000.0, 0.40, 0.01);
}

TEST(ErrorDiffusion, PercentOfDividesAsCpp) {
    // The fine diffusion's shares, and the ends of the range; e over a band
    // around zero wider than any error, and near the largest products.
    for (int percent : {0, 1, 8, 14, 28, 49, 50, 99, 100}) {
        for (std::int32_t e = -3'000'000; e <= 3'000'000; ++e) {
            if (PercentOf(e)(percent) != percent * e / 100) {
                ADD_FAILURE() << percent << "% of " << e;
                break;
            }
        }
        const std::int32_t top = percent == 0 ? INT32_MAX : INT32_MAX / percent;
        for (std::int32_t e : {top, top - 1, top - 99, -top, -top + 1, -top + 99})
            EXPECT_EQ(PercentOf(e)(percent), percent * e / 100) << percent << "% of " << e;
    }
}

// Binary error diffusion one pixel at a time, every pixel decided: the rule
// the passes over quiet runs and over two planes at once must reproduce.
void ReferenceDiffusion(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& d,
                        std::vector<std::int32_t>& row, bool leftToRight, const ErrorTables& t,
                        std::vector<std::uint8_t>& out) {
    const auto w = static_cast<std::int32_t>(a.size());
    const int step = leftToRight ? 1 : -1;
    std::int32_t right = 0, p1 = 0, p2 = 0, f1 = 0, f2 = 0;
    std::int32_t x = leftToRight ? 0 : w - 1;
    for (std::int32_t n = 0; n < w; ++n, x += step) {
        std::int32_t acc = a[x] * 4096 * d[x] / 255 + row[x + 2] + right + f2;
        if (acc >= 128 * 4096) {
            acc -= 255 * 4096;
            out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        const int i = (acc >> 12) & 255;
        right = t.t[0][i];
        row[x + 2 - 2 * step] = p2 + t.t[3][i];
        p2 = p1 + t.t[2][i];
        p1 = t.t[1][i];
        f2 = f1;
        f1 = acc % 4096;
    }
    x -= step;
    row[x + 2] = p1;
    row[x + 2 - step] = p2;
}

TEST(ErrorDiffusion, PlanesTogetherMatchThePixelByPixelRule) {
    // Two planes of runs of ink and of none (so that the quiet runs of the
    // two start and end apart), over lines in both directions.
    const ErrorTables t = Tables();
    constexpr std::uint32_t w = 203;
    std::mt19937 rng(17);
    std::vector<std::int32_t> refRow[2], row[2], soloRow[2];
    for (int p = 0; p < 2; ++p) refRow[p] = row[p] = soloRow[p] = std::vector<std::int32_t>(ErrorRowLength(w), 0);
    for (std::uint32_t line = 0; line < 400; ++line) {
        std::vector<std::uint8_t> a[2], d[2], ref[2], out[2], solo[2];
        for (int p = 0; p < 2; ++p) {
            a[p].resize(w), d[p].resize(w);
            for (std::uint32_t x = 0; x < w;) {
                const auto run = static_cast<std::uint32_t>(1 + rng() % 12);
                const bool ink = line % 7 != 3 && rng() % 3 != 0;
                // Faint ink leaves small errors that die out just before a quiet run.
                const std::uint8_t flat = static_cast<std::uint8_t>(rng() % 2 ? rng() % 6 : rng());
                for (std::uint32_t i = 0; i < run && x < w; ++i, ++x) {
                    a[p][x] = ink ? (rng() % 4 ? flat : static_cast<std::uint8_t>(rng())) : 0;
                    d[p][x] = static_cast<std::uint8_t>(rng() % 4 ? 255 : rng());
                }
            }
            ref[p] = out[p] = solo[p] = std::vector<std::uint8_t>(PlaneBytes(w), 0);
            ReferenceDiffusion(a[p], d[p], refRow[p], HalftoneLeftToRight(line), t, ref[p]);
            DiffusePlane(a[p].data(), d[p].data(), soloRow[p].data(), w, HalftoneLeftToRight(line), t, solo[p].data());
        }
        DiffusePlanePair(DiffusedPlane{a[0].data(), d[0].data(), row[0].data(), out[0].data()},
                         DiffusedPlane{a[1].data(), d[1].data(), row[1].data(), out[1].data()}, w,
                         HalftoneLeftToRight(line), t);
        for (int p = 0; p < 2; ++p) {
            ASSERT_EQ(solo[p], ref[p]) << "one plane, line " << line << ", plane " << p;
            ASSERT_EQ(soloRow[p], refRow[p]) << "one plane, line " << line << ", plane " << p;
            ASSERT_EQ(out[p], ref[p]) << "two planes, line " << line << ", plane " << p;
            ASSERT_EQ(row[p], refRow[p]) << "two planes, line " << line << ", plane " << p;
        }
    }
}

// The joint cyan-magenta pass one pixel at a time, every pixel decided.
void ReferenceJoint(const std::vector<std::uint8_t> (&a)[2], const std::vector<std::uint8_t> (&d)[2],
                    std::vector<std::int32_t> (&row)[2], bool leftToRight, int shift,
                    std::vector<std::uint8_t> (&out)[2]) {
    const auto w = static_cast<std::int32_t>(a[0].size());
    const int step = leftToRight ? 1 : -1;
    std::int32_t right[2] = {}, p1[2] = {}, p2[2] = {}, f1[2] = {}, f2[2] = {};
    std::int32_t x = leftToRight ? 0 : w - 1;
    for (std::int32_t n = 0; n < w; ++n, x += step) {
        std::int32_t amount[2], acc[2];
        for (int p = 0; p < 2; ++p) {
            amount[p] = a[p][x] * 4096 * d[p][x] / 255;
            acc[p] = amount[p] + (row[p][x + 2] >> shift) + right[p] + f2[p];
        }
        const std::int32_t sum = acc[0] + acc[1];
        bool dot[2] = {false, false};
        if (sum >= 383 * 4096) {
            dot[0] = dot[1] = true;
        } else if (sum >= 128 * 4096) {
            if (acc[1] < acc[0])
                dot[acc[1] >= 128 * 4096 ? 1 : 0] = true;
            else
                dot[acc[0] >= 128 * 4096 ? 0 : 1] = true;
        }
        for (int p = 0; p < 2; ++p) {
            if (dot[p]) {
                acc[p] -= 255 * 4096;
                out[p][x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
            const std::int32_t rest = acc[p] % 4096;
            const std::int32_t e = amount[p] == 0 ? acc[p] - rest : acc[p];
            right[p] = 49 * e / 100;
            row[p][x + 2 - 2 * step] = p2[p] + 8 * e / 100;
            p2[p] = p1[p] + 14 * e / 100;
            p1[p] = 28 * e / 100;
            f2[p] = f1[p];
            f1[p] = rest;
        }
    }
    x -= step;
    for (int p = 0; p < 2; ++p) {
        row[p][x + 2] = p1[p];
        row[p][x + 2 - step] = p2[p];
    }
}

// Runs of ink and of none, so that the quiet runs of the planes start and
// end apart; faint ink leaves small errors that die out just before a
// quiet run.
void RandomPlaneLine(std::mt19937& rng, bool anyInk, std::vector<std::uint8_t>& a, std::vector<std::uint8_t>& d) {
    for (std::size_t x = 0; x < a.size();) {
        const auto run = static_cast<std::size_t>(1 + rng() % 12);
        const bool ink = anyInk && rng() % 3 != 0;
        const std::uint8_t flat = static_cast<std::uint8_t>(rng() % 2 ? rng() % 6 : rng());
        for (std::size_t i = 0; i < run && x < a.size(); ++i, ++x) {
            a[x] = ink ? (rng() % 4 ? flat : static_cast<std::uint8_t>(rng())) : 0;
            d[x] = static_cast<std::uint8_t>(rng() % 4 ? 255 : rng());
        }
    }
}

TEST(FineErrorDiffusion, OnePassMatchesThePixelByPixelRule) {
    // The four planes in one pass, some left out on some lines (their rows
    // wait), with and without a fade, against cyan-magenta and yellow and
    // black each by the rule.
    const ErrorTables t = Tables();
    constexpr std::uint32_t w = 157;
    std::mt19937 rng(23);
    std::vector<std::int32_t> refRow[4], row[4];
    for (int p = 0; p < 4; ++p) refRow[p] = row[p] = std::vector<std::int32_t>(ErrorRowLength(w), 0);
    for (std::uint32_t line = 0; line < 600; ++line) {
        const bool ltr = HalftoneLeftToRight(line);
        std::vector<std::uint8_t> a[4], d[4], ref[4], out[4];
        const bool joint = line % 5 != 4;
        const bool given[4] = {joint, joint, line % 3 != 1, line % 4 != 2};
        for (int p = 0; p < 4; ++p) {
            a[p].assign(w, 0), d[p].assign(w, 0);
            RandomPlaneLine(rng, line % 7 != 3, a[p], d[p]);
            ref[p] = out[p] = std::vector<std::uint8_t>(PlaneBytes(w), 0);
        }
        const int shift = line % 11 == 5 ? int(line % 4) : 0;
        if (joint) {
            const std::vector<std::uint8_t> ja[2] = {a[0], a[1]}, jd[2] = {d[0], d[1]};
            std::vector<std::int32_t> jr[2] = {refRow[0], refRow[1]};
            std::vector<std::uint8_t> jo[2] = {ref[0], ref[1]};
            ReferenceJoint(ja, jd, jr, ltr, shift, jo);
            refRow[0] = jr[0], refRow[1] = jr[1], ref[0] = jo[0], ref[1] = jo[1];
        }
        for (int p = 2; p < 4; ++p)
            if (given[p]) ReferenceDiffusion(a[p], d[p], refRow[p], ltr, t, ref[p]);
        auto plane = [&](int p) {
            return given[p] ? std::optional(DiffusedPlane{a[p].data(), d[p].data(), row[p].data(), out[p].data()})
                            : std::nullopt;
        };
        const JointPlanes cm{{a[0].data(), a[1].data()},
                             {d[0].data(), d[1].data()},
                             {row[0].data(), row[1].data()},
                             {out[0].data(), out[1].data()}};
        DiffuseFine(joint ? std::optional(cm) : std::nullopt, shift, plane(2), plane(3), w, ltr, t);
        for (int p = 0; p < 4; ++p) {
            ASSERT_EQ(out[p], ref[p]) << "line " << line << ", plane " << p;
            ASSERT_EQ(row[p], refRow[p]) << "line " << line << ", plane " << p;
        }
    }
}

TEST(FineErrorDiffusion, PixelsWhoseBasesAreZeroFollowTheRule) {
    // A pixel is passed over where every plane's amount plus its carried
    // error is 0 and nothing is carried along the line: full ink cancelled
    // by the error from the line before (on the first line, left to right,
    // before any ink), an error the fade shifts to 0, ink at no duty, on
    // lines in both directions, against the pixel-by-pixel rule.
    const ErrorTables t = Tables();
    constexpr std::uint32_t w = 40;
    struct Line {
        int shift;
        std::vector<std::uint8_t> amount, duty; // every plane alike
        std::vector<std::int32_t> carried;      // set into every row before the line
    };
    std::vector<std::uint8_t> ink(w, 0), full(w, 255);
    for (std::uint32_t x : {26u, 27u, 28u, 35u}) ink[x] = 90;
    std::vector<std::uint8_t> cancelled = ink, noDuty = full;
    cancelled[12] = cancelled[20] = 255;
    noDuty[20] = 0;
    std::vector<std::int32_t> none(ErrorRowLength(w), 0), cancel = none, faded = none;
    cancel[12 + 2] = cancel[20 + 2] = -255 * 4096;
    faded[16 + 2] = 7;  // 7 >> 3 is 0
    faded[24 + 2] = -9; // -9 >> 3 is -2: not quiet
    const Line lines[] = {
        {0, cancelled, full, cancel},   {0, ink, full, none}, {3, ink, full, faded},
        {0, cancelled, noDuty, cancel}, {0, ink, full, none},
    };
    std::vector<std::int32_t> refRow[4], row[4];
    for (int p = 0; p < 4; ++p) refRow[p] = row[p] = none;
    for (std::uint32_t n = 0; n < std::size(lines); ++n) {
        const Line& l = lines[n];
        const bool ltr = HalftoneLeftToRight(n);
        std::vector<std::uint8_t> ref[4], out[4];
        for (int p = 0; p < 4; ++p) {
            for (std::size_t i = 0; i < l.carried.size(); ++i)
                if (l.carried[i] != 0) refRow[p][i] = row[p][i] = l.carried[i];
            ref[p] = out[p] = std::vector<std::uint8_t>(PlaneBytes(w), 0);
        }
        const std::vector<std::uint8_t> ja[2] = {l.amount, l.amount}, jd[2] = {l.duty, l.duty};
        std::vector<std::int32_t> jr[2] = {refRow[0], refRow[1]};
        std::vector<std::uint8_t> jo[2] = {ref[0], ref[1]};
        ReferenceJoint(ja, jd, jr, ltr, l.shift, jo);
        refRow[0] = jr[0], refRow[1] = jr[1], ref[0] = jo[0], ref[1] = jo[1];
        for (int p = 2; p < 4; ++p) ReferenceDiffusion(l.amount, l.duty, refRow[p], ltr, t, ref[p]);
        const JointPlanes cm{{l.amount.data(), l.amount.data()},
                             {l.duty.data(), l.duty.data()},
                             {row[0].data(), row[1].data()},
                             {out[0].data(), out[1].data()}};
        const auto plane = [&](int p) {
            return std::optional(DiffusedPlane{l.amount.data(), l.duty.data(), row[p].data(), out[p].data()});
        };
        DiffuseFine(cm, l.shift, plane(2), plane(3), w, ltr, t);
        for (int p = 0; p < 4; ++p) {
            ASSERT_EQ(out[p], ref[p]) << "line " << n << ", plane " << p;
            ASSERT_EQ(row[p], refRow[p]) << "line " << n << ", plane " << p;
        }
    }
}

struct JointCase {
    const char* what;
    std::uint8_t cyan, magenta;
    bool dotC, dotM;
};

TEST(FineErrorDiffusion, WhichPlaneGetsTheDot) {
    const JointCase cases[] = {
        {"S = 400 >= 383: both", 200, 200, true, true},
        {"150 / 140: magenta is due too, it gets the dot", 150, 140, false, true},
        {"140 / 100: cyan", 140, 100, true, false},
        {"130 / 130: tie, cyan is due", 130, 130, true, false},
        {"100 / 100: tie, cyan not due, magenta", 100, 100, false, true},
        {"60 / 60: S < 128, none", 60, 60, false, false},
    };
    for (const JointCase& c : cases) {
        std::uint8_t ac = c.cyan, am = c.magenta, full = 255, outC = 0, outM = 0;
        std::vector<std::int32_t> rowC(ErrorRowLength(1), 0), rowM(ErrorRowLength(1), 0);
        JointPlanes planes{{&ac, &am}, {&full, &full}, {rowC.data(), rowM.data()}, {&outC, &outM}};
        DiffuseCyanMagenta(planes, 1, true, 0);
        EXPECT_EQ(outC, c.dotC ? 0x80 : 0) << c.what;
        EXPECT_EQ(outM, c.dotM ? 0x80 : 0) << c.what;
    }
}

TEST(FineErrorDiffusion, SharesAndTheDroppedFractionOfAnEmptyPlane) {
    // Magenta has no ink; its carried 10 steps + 100 travel as 40960 by
    // percentage and the 100 as remainder.
    std::uint8_t zero[2] = {0, 0}, full[2] = {255, 255}, outC = 0, outM = 0;
    std::vector<std::int32_t> rowC(ErrorRowLength(2), 0), rowM(ErrorRowLength(2), 0);
    rowM[2] = 10 * 4096 + 100;
    JointPlanes planes{{zero, zero}, {full, full}, {rowC.data(), rowM.data()}, {&outC, &outM}};
    DiffuseCyanMagenta(planes, 2, true, 0);
    // x0: e = 40960: next 20070, two back 3276, P2 5734, P1 11468.
    // x1: acc 20070, r 3686, e 16384: two back 5734 + 1310, P2 11468 + 2293,
    // P1 4587.
    EXPECT_EQ(rowM, (std::vector<std::int32_t>{3276, 7044, 13761, 4587, 0, 0}));
    EXPECT_EQ(outC | outM, 0);
}

TEST(FineErrorDiffusion, FadeShift) {
    EXPECT_EQ(JointFadeShift(0, 9), 0) << "no joint line yet";
    EXPECT_EQ(JointFadeShift(8, 9), 0) << "the line before";
    EXPECT_EQ(JointFadeShift(5, 9), 4) << "three lines without cyan or magenta";
    EXPECT_EQ(JointFadeShift(1, 200), 31);
    EXPECT_EQ(JointFadeShift(9, 9), 0);
    EXPECT_EQ(JointFadeShift(12, 9), 0);
}

TEST(FineErrorDiffusion, JointPassAfterThreeEmptyLinesFadesByFourBits) {
    // Width 1 at full duty: cyan 128 on line 5 leaves its error in the row;
    // lines 6..8 have no cyan or magenta; on line 9 the carried entry is
    // shifted right by 4 before use.
    Mcc4Params p = test::DefaultParams(1);
    test::FullDuties(p);
    p.inputFormat = kMcc4InputCmyk;
    auto ctx = test::Open(p);
    ASSERT_TRUE(ctx);
    auto run = [&](std::uint32_t line, std::uint8_t c, std::uint8_t y) {
        p.lineIndex = line;
        const std::uint8_t in[4] = {c, 0, y, 0};
        std::uint8_t out[4] = {0, 0, 0, 0};
        EXPECT_EQ(MCC4Execution(ctx.get(), in, out), 1);
        return out[0];
    };
    run(5, 60, 0);
    const std::int32_t carried = ctx->HalftoneRow(0)[2];
    ASSERT_NE(carried, 0);
    for (std::uint32_t line = 6; line <= 8; ++line) run(line, 0, 255);
    EXPECT_EQ(ctx->HalftoneRow(0)[2], carried) << "the row waits while cyan is skipped";
    EXPECT_EQ(ctx->lastLine[0], 5u);
    // Line 9 (right to left, width 1): acc = 100 steps + carried >> 4.
    const bool dot = run(9, 100, 0) != 0;
    EXPECT_EQ(ctx->lastLine[0], 9u);
    const std::int32_t acc = 100 * 4096 + (carried >> 4);
    EXPECT_EQ(dot, acc >= 128 * 4096);
    EXPECT_EQ(ctx->HalftoneRow(0)[2], 28 * (dot ? acc - 255 * 4096 : acc) / 100);
}

TEST(BitPacking, RightToLeftStoresTheLastByteFirst) {
    std::uint8_t out[2] = {0, 0};
    BitPacker<false> packer(out, 9);
    packer.Put(8, true);
    EXPECT_EQ(out[1], 0x80) << "pixel 8 closes the second byte at once";
    EXPECT_EQ(out[0], 0);
    for (int x = 7; x >= 1; --x) {
        packer.Put(x, true);
        EXPECT_EQ(out[0], 0) << "the first byte waits for pixel 0";
    }
    packer.Put(0, true);
    EXPECT_EQ(out[0], 0xFF);
}

TEST(BitPacking, NineFullPixelsInBothDirections) {
    const ErrorTables t = Tables();
    std::vector<std::uint8_t> a(9, 255), d(9, 255);
    for (bool ltr : {true, false}) {
        std::vector<std::int32_t> row(ErrorRowLength(9), 0);
        std::vector<std::uint8_t> out(2, 0);
        DiffusePlane(a.data(), d.data(), row.data(), 9, ltr, t, out.data());
        EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFF, 0x80}));
    }
}

TEST(BitPacking, TenPixelsOnePlane) {
    // Pixel 9 alone is black: bit 6 of the second byte.
    Mcc4Params p = test::DefaultParams(10);
    test::FullDuties(p);
    p.colour.planeCount = 1;
    p.colour.halftoneMethod = kMcc4HalftoneDither;
    auto ctx = test::Open(p);
    ASSERT_TRUE(ctx);
    std::vector<std::array<std::uint8_t, 3>> px(10, {255, 255, 255});
    px[9] = {0, 0, 0};
    const auto in = test::RgbLine(px);
    std::vector<std::uint8_t> out(2, 0);
    ASSERT_EQ(MCC4Execution(ctx.get(), in.data(), out.data()), 1);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x00, 0x40}));
}

} // namespace
} // namespace ktr::cc
