// Separations, worked from the formulas: the standard separation with its
// adjustments and black generation, the ink limit, duties, the substitution
// variant, gray, primary-colour and CMYK input.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cc/ink_limit.h"
#include "cc/separation.h"
#include "cc/tables.h"
#include "cc/tests/engine_fixture.h"

namespace ktr::cc {
namespace {

using test::DefaultParams;
using test::Open;
using test::RgbLine;

// One line through the engine with 8-bit output: planeCount planes of
// `width` ink amounts.
std::vector<std::uint8_t> EightBit(Mcc4Context& ctx, const std::vector<std::uint8_t>& in) {
    // The 0xEE filling makes ink bytes that the engine fails to write stand out from the usual 0
    // and 255.
    std::vector<std::uint8_t> out(std::size_t(ctx.planes) * ctx.width, 0xEE);
    // EXPECT is needed here: a failing ASSERT returns without a value, which a function returning
    // a vector cannot do.
    EXPECT_EQ(MCC4Execution(&ctx, in.data(), out.data()), 1);
    return out;
}

// The planes follow one another, w bytes each: with w = 4, pixel 1 is read at 1, 5, 9 and 13.
void ExpectInks(const std::vector<std::uint8_t>& out, std::uint32_t w, std::uint32_t x, Inks want, const char* what) {
    EXPECT_EQ(out[x], want.c) << what << " cyan";
    EXPECT_EQ(out[w + x], want.m) << what << " magenta";
    EXPECT_EQ(out[2 * w + x], want.y) << what << " yellow";
    EXPECT_EQ(out[3 * w + x], want.k) << what << " black";
}

void ExpectInks(const Inks& v, Inks want, const char* what) {
    EXPECT_EQ(v.c, want.c) << what << " cyan";
    EXPECT_EQ(v.m, want.m) << what << " magenta";
    EXPECT_EQ(v.y, want.y) << what << " yellow";
    EXPECT_EQ(v.k, want.k) << what << " black";
}

// Duty planes of pixel x in plane order (cyan, magenta, yellow, black).
std::array<int, 4> DutyAt(Mcc4Context& ctx, std::uint32_t x) {
    // The duties belong to the line last separated in this context, so they must be read before
    // the next line runs.
    return {ctx.DutyPlane(0)[x], ctx.DutyPlane(1)[x], ctx.DutyPlane(2)[x], ctx.DutyPlane(3)[x]};
}

using Duty = std::array<int, 4>;
constexpr Duty kNoDuty{0, 0, 0, 0};
// Used when a pixel carries one ink. Black has a lower duty than the colours, so the position in
// the array matters.
constexpr Duty kSingle1{127, 127, 127, 117}; // media 1, plane order
// Used when a pixel carries two or more inks; here the four planes are alike.
constexpr Duty kMixed1{102, 102, 102, 102};

TEST(StandardSeparation, DefaultsOnWhiteBlackRedAndMidGray) {
    Mcc4Params p = DefaultParams(4);
    p.deviceFlags = kMcc4DeviceEightBitOutput;
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    const auto out = EightBit(*ctx, RgbLine({{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {128, 128, 128}}));
    // The table holds one 256-byte curve after another, which is why magenta is looked up from 256
    // and yellow from 512 below.
    const std::uint8_t* trc = FindTable(TableType::Trc, 120);
    ExpectInks(out, 4, 0, {0, 0, 0, 0}, "white");
    ExpectInks(out, 4, 1, {0, 0, 0, 255}, "black");
    // Red: C1 = 0, M1 = Y1 = 255, g = 0; 255 + 255 = 510 is within the limit.
    ExpectInks(out, 4, 2, {0, 255, 255, 0}, "red");
    // Mid gray, simple rule with g = 127: 85, 56, 54 added back, no black.
    ExpectInks(out, 4, 3, {trc[85], trc[256 + 56], trc[512 + 54], 0}, "mid gray");
    EXPECT_EQ(DutyAt(*ctx, 0), kNoDuty) << "white gets no duty";
    EXPECT_EQ(DutyAt(*ctx, 1), kSingle1) << "black is one ink";
    // Red has two inks and mid gray three, and both fall into the mixed group.
    EXPECT_EQ(DutyAt(*ctx, 2), kMixed1);
    EXPECT_EQ(DutyAt(*ctx, 3), kMixed1);
}

// Pixels through SeparatePixel with the linear tone curves (device flag 0x1),
// so that the black generation's own values show.
struct PixelCase {
    const char* what;
    std::uint32_t deviceFlags;
    // Null leaves the default parameters as they are.
    void (*adjust)(Mcc4Params&);
    BlackMode mode;
    bool inkLimit;
    // Order is red, green, blue, and the wanted inks are the inverse: red 155 means cyan 100
    // before any adjustment.
    std::uint8_t r, g, b;
    Inks want;
};

TEST(StandardSeparation, WorkedPixels) {
    // Fractions are cut off at each stage. In the contrast case red becomes 200 + 72.5 / 2 =
    // 236.25, is kept as 236 and only then inverted to 19; inverting first would give 18. The
    // forced simple rule totals 159 + 130 + 65 + 65 = 419, below 510, so its limit changes
    // nothing. Removed mode puts the whole gray component into black, hence 127 for mid gray.
    const PixelCase cases[] = {
        {"simple rule on mid gray", 0x1, nullptr, BlackMode::Auto, true, 128, 128, 128, {85, 56, 54, 0}},
        // (0, 0, 63): g = 192, C1 = M1 = 63, m = 63, a = 63/255, s = 0,
        // q = 65/192. C2 = 110 + 96 * 1.3385 = 238.5; M2 = 110 + 67 * 1.3385
        // = 199.7; Y2 = 65 * 1.0915 = 70.9; K2 = 47.4 + 48.9 = 96.4.
        {"chromatic rule", 0x1, nullptr, BlackMode::Auto, false, 0, 0, 63, {238, 199, 70, 96}},
        // Total 603 > 510: each * 510 / 603.
        {"chromatic rule, limited", 0x1, nullptr, BlackMode::Auto, true, 0, 0, 63, {201, 168, 59, 81}},
        {"simple rule forced", 0x1, nullptr, BlackMode::Simple, true, 0, 0, 63, {159, 130, 65, 65}},
        {"no black generation", 0x1, nullptr, BlackMode::Removed, true, 128, 128, 128, {0, 0, 0, 127}},
        // Cyan balance +50: 100 -> 150.
        {"cyan balance",
         0x1,
         [](Mcc4Params& p) { p.colour.cyanBalance = 50; },
         BlackMode::Removed,
         true,
         155,
         255,
         255,
         {150, 0, 0, 0}},
        // Black balance -50 on the gray component: 150 -> 75.
        {"black balance",
         0x1,
         [](Mcc4Params& p) { p.colour.blackBalance = -50; },
         BlackMode::Removed,
         true,
         105,
         105,
         105,
         {0, 0, 0, 75}},
        // Density 50: 255 * sqrt(64 / 255) = 127.7.
        {"density",
         0x1,
         [](Mcc4Params& p) { p.colour.density = 50; },
         BlackMode::Removed,
         true,
         191,
         255,
         255,
         {127, 0, 0, 0}},
        // Contrast 50: 200 -> 236.25, 255 -> 255.
        {"contrast",
         0x1,
         [](Mcc4Params& p) { p.colour.contrast = 50; },
         BlackMode::Removed,
         true,
         200,
         255,
         255,
         {19, 0, 0, 0}},
    };
    for (const PixelCase& c : cases) {
        Mcc4Params p = DefaultParams(4);
        p.deviceFlags = c.deviceFlags;
        // The adjustment has to come before Open, since SeparatePixel is given only the context.
        if (c.adjust) c.adjust(p);
        auto ctx = Open(p);
        ASSERT_TRUE(ctx) << c.what;
        ExpectInks(SeparatePixel(*ctx, c.mode, c.inkLimit, c.r, c.g, c.b), c.want, c.what);
    }
}

// A long line of every kind of pixel the separation tells apart (white,
// black, neutral, chromatic; runs, colours seen earlier in the line), by the
// cache twice (so that the second pass finds them cached) and computed
// whole, with and without curves before the gray removal, by the automatic
// and the simple black generation: each pixel gets the inks and the duty
// group of the same pixel separated alone.
TEST(StandardSeparation, LineMatchesPixelByPixel) {
    constexpr std::uint32_t kWidth = 3001;
    // The fixed seed gives the same line on every run, so a reported pixel number can be looked up
    // again.
    std::mt19937 rng(9100);
    std::vector<std::array<std::uint8_t, 3>> pixels;
    auto random = [&] { return static_cast<std::uint8_t>(rng()); };
    while (pixels.size() < kWidth) {
        // Elements of a braced list are evaluated left to right, so the three draws fall in a
        // defined order.
        std::array<std::uint8_t, 3> px{random(), random(), random()};
        // Cases 4 and 5 keep the random colour, so about a third of the draws stay chromatic. Case
        // 3 repeats an earlier colour, which gives the cache something to find away from the
        // current run.
        switch (rng() % 6) {
        case 0: px = {255, 255, 255}; break;
        case 1: px = {0, 0, 0}; break;
        case 2: px[1] = px[2] = px[0]; break;
        case 3:
            // The first draw has no earlier pixel, and a remainder by a size of zero would be
            // undefined.
            if (!pixels.empty()) px = pixels[rng() % pixels.size()];
            break;
        default: break;
        }
        const auto run = static_cast<std::uint32_t>(rng() % 8 == 0 ? 1 + rng() % 40 : 1 + rng() % 4); // long runs too
        // The run is cut at kWidth, so the random part is exactly 3001 pixels long whatever the
        // last draw was.
        for (std::uint32_t n = run; n > 0 && pixels.size() < kWidth; --n) pixels.push_back(px);
    }
    // The darkest neutral colour but black, pure colours, and colours with
    // two equal channels.
    for (const std::array<std::uint8_t, 3> px : std::initializer_list<std::array<std::uint8_t, 3>>{{1, 1, 1},
                                                                                                   {0, 0, 255},
                                                                                                   {255, 0, 255},
                                                                                                   {254, 255, 255},
                                                                                                   {200, 200, 100},
                                                                                                   {100, 100, 200},
                                                                                                   {30, 180, 180},
                                                                                                   {17, 230, 17}})
        pixels.push_back(px);
    pixels.insert(pixels.end(), 21, {60, 120, 200}); // a run to the end of the line
    // Taken only after the additions: 3001 + 8 + 21 = 3030 pixels. The context and the plane
    // offsets below depend on this value, not on kWidth.
    const auto width = static_cast<std::uint32_t>(pixels.size());
    // (The other modes come from device flags, which leave no 8-bit output.)
    struct Plan {
        int contrast;
        std::int32_t processFlags;
        BlackMode mode;
        bool inkLimit;
    } plans[] = {
        {20, kMcc4ProcessQuantiseNodes, BlackMode::Auto, true},
        {0, kMcc4ProcessQuantiseNodes, BlackMode::Auto, true},
        {20, kMcc4ProcessSimpleBlack, BlackMode::Simple, false},
    };
    for (const Plan& plan : plans) {
        const int contrast = plan.contrast;
        Mcc4Params p = DefaultParams(width);
        p.deviceFlags = kMcc4DeviceEightBitOutput;
        p.colour.processFlags = plan.processFlags;
        p.colour.contrast = contrast;
        auto ctx = Open(p);
        ASSERT_TRUE(ctx);
        // The reference below uses the mode and limit of the plan, so the context must have chosen
        // the same separation or the comparison would mean nothing.
        ASSERT_EQ(ctx->separate, ColourSeparation(plan.mode, plan.inkLimit, false));
        const auto in = RgbLine(pixels);
        // The order matters: the second pass finds what the first one left in the same context, so
        // the context must not be reopened between them.
        for (const char* pass : {"by the cache", "by the cache, cached", "whole"}) {
            // Only the name "whole" starts with 'w'; both cache passes set 0.
            ctx->wholeRowLines = pass[0] == 'w' ? 1 : 0;
            const auto out = EightBit(*ctx, in);
            int mismatches = 0;
            // Stops after five mismatches in a pass, since one broken rule could otherwise report
            // thousands of pixels.
            for (std::uint32_t x = 0; x < width && mismatches < 5; ++x) {
                const auto& px = pixels[x];
                // White is kept apart because it takes neither duty group: its duties are zero,
                // whereas the choice between mixed and single below always yields one of the two.
                const bool white = px[0] == 255 && px[1] == 255 && px[2] == 255;
                const Inks want =
                    white ? Inks{0, 0, 0, 0} : SeparatePixel(*ctx, plan.mode, plan.inkLimit, px[0], px[1], px[2]);
                const Inks got{out[x], out[width + x], out[2 * width + x], out[3 * width + x]};
                // The group is chosen from the reference inks, not from the output, so wrong inks
                // cannot bring a matching wrong duty with them.
                const std::uint8_t* group =
                    UsesMixedDuty(want.c, want.m, want.y, want.k) ? ctx->line.duties.mixed : ctx->line.duties.single;
                const Duty wantDuty = white ? kNoDuty : Duty{group[0], group[1], group[2], group[3]};
                if (got.c != want.c || got.m != want.m || got.y != want.y || got.k != want.k ||
                    DutyAt(*ctx, x) != wantDuty) {
                    ++mismatches;
                    ADD_FAILURE() << "mode " << int(plan.mode) << ", contrast " << contrast << ", " << pass
                                  << ", pixel " << x << " (" << int(px[0]) << ", " << int(px[1]) << ", " << int(px[2])
                                  << ")";
                }
            }
        }
    }
}

TEST(StandardSeparation, BlackModeAndLimitFromTheRecord) {
    // When both device flags are set, removing black generation wins over the simple rule. The
    // simple rule keeps the ink limit when the device flag asks for it with process flags 1, but
    // has no limit when it comes from kMcc4ProcessSimpleBlack.
    struct Plan {
        std::uint32_t flags;
        std::int32_t processFlags;
        SeparationFn want;
    } plans[] = {
        {0, 1, ColourSeparation(BlackMode::Auto, true, false)},
        {kMcc4DeviceNoBlackGeneration | kMcc4DeviceSimpleBlackGeneration, 1,
         ColourSeparation(BlackMode::Removed, true, false)},
        {kMcc4DeviceSimpleBlackGeneration, 1, ColourSeparation(BlackMode::Simple, true, false)},
        {0, kMcc4ProcessSimpleBlack, ColourSeparation(BlackMode::Simple, false, false)},
    };
    for (const Plan& plan : plans) {
        Mcc4Params p = DefaultParams(4);
        p.deviceFlags = plan.flags;
        p.colour.processFlags = plan.processFlags;
        auto ctx = Open(p);
        ASSERT_TRUE(ctx);
        // The choice shows in the function pointer alone, so no line has to be run.
        EXPECT_EQ(ctx->separate, plan.want) << plan.flags << " " << plan.processFlags;
    }
}

TEST(StandardSeparation, BlackPixelTakesTheBlackBalanceOnly) {
    Mcc4Params p = DefaultParams(2);
    p.deviceFlags = kMcc4DeviceEightBitOutput;
    p.colour.blackBalance = -50;
    // A density applied after the balance would lift the ink above 127, in the way density 50
    // lifts 64 to 127 in WorkedPixels.
    p.colour.density = 40; // not applied to black
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    const auto out = EightBit(*ctx, RgbLine({{0, 0, 0}, {0, 0, 0}}));
    // Half of 255 is 127.5, cut to 127.
    ExpectInks(out, 2, 0, {0, 0, 0, 127}, "black at -50%");
}

TEST(InkLimit, SixHundredScaledToFiveHundredTen) {
    // The total is 600, so 150 becomes 150 * 510 / 600 = 127.5, cut to 127. The results add up to
    // 509: truncation can leave the total just under the limit but not above it.
    Inks v{200, 150, 150, 100};
    LimitTotalInk(v);
    ExpectInks(v, {170, 127, 127, 85}, "600");
    // A total of exactly 510 must pass unchanged; scaling starts at 511.
    Inks atLimit{255, 255, 0, 0};
    LimitTotalInk(atLimit);
    ExpectInks(atLimit, {255, 255, 0, 0}, "510");
}

// The limit in integers, pixel by pixel, as it was before it ran over rows.
Inks LimitTotalInkRef(Inks v) {
    const int total = v.c + v.m + v.y + v.k;
    if (total <= 510) return v;
    // Multiplying before dividing keeps the precision, and 255 * 510 = 130050 fits easily in an
    // int. Four full inks give 255 * 510 / 1020 = 127 each. The divisor is above 510 here, so it
    // cannot be zero.
    return {v.c * 510 / total, v.m * 510 / total, v.y * 510 / total, v.k * 510 / total};
}

TEST(InkLimit, RowGivesTheIntegerQuotientForEveryPixel) {
    // Every pair of cyan and magenta against yellow and black at the ends
    // and between, so that every ink meets every total over the limit; then
    // random pixels.
    std::vector<Inks> pixels;
    // Gives 256 * 256 * 5 * 3 = 983040 pixels.
    for (int c = 0; c < 256; ++c) {
        for (int m = 0; m < 256; ++m) {
            for (int y : {0, 1, 127, 254, 255}) {
                for (int k : {0, 128, 255}) pixels.push_back({c, m, y, k});
            }
        }
    }
    std::mt19937 rng(510);
    // The standard fixes the output of mt19937 but not of this distribution, so the random pixels
    // may differ between standard libraries. The test holds for whichever values come out.
    std::uniform_int_distribution<int> value(0, 255);
    // The odd count brings the row to 1083043 pixels, not a multiple of any vector width, so the
    // tail of the row is tested too.
    for (int i = 0; i < 100'003; ++i) pixels.push_back({value(rng), value(rng), value(rng), value(rng)});
    std::vector<std::int32_t> c, m, y, k;
    for (const Inks& v : pixels) c.push_back(v.c), m.push_back(v.m), y.push_back(v.y), k.push_back(v.k);
    // Works in place on the four arrays; pixels keeps the unscaled inks for the reference and for
    // the messages.
    LimitTotalInkRow(c.data(), m.data(), y.data(), k.data(), pixels.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < pixels.size() && mismatches < 10; ++i) {
        const Inks want = LimitTotalInkRef(pixels[i]);
        // LimitTotalInk overwrites its argument, so it gets a copy.
        Inks single = pixels[i];
        LimitTotalInk(single);
        if (c[i] != want.c || m[i] != want.m || y[i] != want.y || k[i] != want.k || single.c != want.c ||
            single.m != want.m || single.y != want.y || single.k != want.k) {
            ++mismatches;
            const Inks& p = pixels[i];
            ADD_FAILURE() << "pixel " << p.c << " " << p.m << " " << p.y << " " << p.k << " gives " << c[i] << " "
                          << m[i] << " " << y[i] << " " << k[i] << " in the row, " << single.c << " " << single.m << " "
                          << single.y << " " << single.k << " alone, not " << want.c << " " << want.m << " " << want.y
                          << " " << want.k;
        }
    }
}

// The braces follow the member order of Mcc4ReceiptColour, so flags come first and the source
// colour stands before its replacement.
Mcc4ReceiptColour Entry(std::uint8_t flags, std::array<std::uint8_t, 3> from, std::array<std::uint8_t, 3> to) {
    return {flags, {from[0], from[1], from[2]}, {to[0], to[1], to[2]}, 1};
}

TEST(SubstitutionSeparation, WithoutMatchingTheSeparationSubstitutesAndKeepsTheFixedDuty) {
    // Only the second entry has flag 0x10. The first would turn (40, 50, 60) into black, which the
    // third pixel of the line puts to the test. The parameters merely point at this table, so it
    // is declared outside the loop and outlives each context.
    const Mcc4ReceiptColour table[] = {Entry(0x03, {40, 50, 60}, {0, 0, 0}), Entry(0x13, {10, 20, 30}, {255, 0, 0})};
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "line computed whole" : "line by the cache");
        Mcc4Params p = DefaultParams(4);
        p.deviceFlags = kMcc4DeviceEightBitOutput;
        p.colour.substitutionOn = 1;
        p.substitutionCount = 2;
        p.substitutionTable = table;
        auto ctx = Open(p);
        ASSERT_TRUE(ctx);
        // Set between Open and the first line, so the same substitution is checked on both ways of
        // computing a line.
        ctx->wholeRowLines = whole ? 1 : 0;
        const auto out = EightBit(*ctx, RgbLine({{10, 20, 30}, {255, 0, 0}, {40, 50, 60}, {0, 0, 0}}));
        ExpectInks(out, 4, 0, {0, 255, 255, 0}, "replaced by red");
        ExpectInks(out, 4, 1, {0, 255, 255, 0}, "red");
        // Pixels 0 and 1 have the same inks but not the same duty: the replaced one keeps the
        // fixed 165, the genuine red gets the mixed 102. Deriving the duty from the inks alone
        // would lose this difference.
        EXPECT_EQ(DutyAt(*ctx, 0), (Duty{165, 165, 165, 165}));
        EXPECT_EQ(DutyAt(*ctx, 1), kMixed1);
        // Index 10 is the yellow of pixel 2. Had the entry been applied, the pixel would be pure
        // black and its yellow 0.
        EXPECT_NE(out[2 * 4 + 2], 0) << "an entry without flag 0x10 is ignored";
        EXPECT_EQ(DutyAt(*ctx, 3), kSingle1);
    }
}

TEST(SubstitutionSeparation, InMatchingTheReplacementIsMatchedAndTheDutyKept) {
    const Mcc4ReceiptColour table[] = {Entry(0x13, {10, 20, 30}, {0, 255, 255})};
    Mcc4Params p = DefaultParams(3);
    p.deviceFlags = kMcc4DeviceEightBitOutput;
    p.colour.substitutionOn = 1;
    p.colour.matchingMode = 0;
    p.colour.matchingTable = 1;
    p.colour.processFlags = 0;
    p.substitutionCount = 1;
    p.substitutionTable = table;
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    // The third pixel misses the table entry by one step of blue, so it shows that a colour has to
    // match exactly to be replaced.
    const auto out = EightBit(*ctx, RgbLine({{10, 20, 30}, {0, 255, 255}, {10, 20, 31}}));
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_EQ(out[plane * 3 + 0], out[plane * 3 + 1]) << "the replacement separates like cyan, plane " << plane;
    EXPECT_EQ(DutyAt(*ctx, 0), (Duty{165, 165, 165, 165}));
    // A pixel that has the replacement colour from the start was not substituted, so it must not
    // get the fixed duty.
    EXPECT_NE(DutyAt(*ctx, 1), (Duty{165, 165, 165, 165}));
    EXPECT_NE(DutyAt(*ctx, 2), (Duty{165, 165, 165, 165}));
}

TEST(GraySeparation, LuminanceGammaBalanceTone) {
    Mcc4Params p = DefaultParams(4);
    p.colour.planeCount = 1;
    p.colour.gammaSelect = 1;
    p.deviceFlags = kMcc4DeviceLinearToneCurves;
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    // Planar RGB: white, black, mid gray (Y 128, GAMMA 1.4 -> 97), red
    // (Y = 1225 * 255 >> 12 = 76, GAMMA 1.4 -> 47).
    const std::uint8_t rgb[12] = {255, 0, 128, 255, 255, 0, 128, 0, 255, 0, 128, 0};
    // MCC4Execution is bypassed, so the test itself puts the line where the separation reads it:
    // four red bytes, then four green, then four blue.
    std::memcpy(ctx->rgb.data(), rgb, sizeof rgb);
    // Calling separate directly means preparing the line state by hand: the duties first, then an
    // empty plane mask, so that the bit checked at the end can only come from this call.
    ctx->line.duties = DutiesByPlane(p);
    ctx->planeMask = 0;
    ctx->separate(*ctx);
    const std::uint8_t* k = ctx->InkPlane(0);
    const std::uint8_t* gamma = FindTable(TableType::Gamma, 127);
    EXPECT_EQ(k[0], 0);
    EXPECT_EQ(k[1], 255);
    // Black ink is the inverse of the curve value: 255 - 97 = 158.
    EXPECT_EQ(k[2], 255 - 97);
    EXPECT_EQ(k[3], 255 - gamma[76]);
    EXPECT_EQ(ctx->DutyPlane(0)[0], 0) << "white gets no duty";
    for (int x = 1; x < 4; ++x) EXPECT_EQ(ctx->DutyPlane(0)[x], 117) << "black single duty";
    EXPECT_EQ(ctx->planeMask, 1u);
}

TEST(PrimarySeparation, OnlyTheListedValuesPrint) {
    // Channel values 0, 1, 2 and 255 take part in printing colours, while 3 and 254 print nothing,
    // so near misses are not rounded to a primary. Value 2 differs from 0: (2, 255, 255) adds
    // black to cyan, and (2, 2, 2) is made of the three colours without black.
    struct Case {
        std::array<std::uint8_t, 3> rgb;
        Inks inks;
    } cases[] = {
        {{0, 255, 255}, {255, 0, 0, 0}},   {{255, 0, 255}, {0, 255, 0, 0}},   {{255, 255, 0}, {0, 0, 255, 0}},
        {{0, 0, 0}, {0, 0, 0, 255}},       {{0, 0, 255}, {255, 255, 0, 0}},   {{0, 255, 0}, {255, 0, 255, 0}},
        {{255, 0, 0}, {0, 255, 255, 0}},   {{2, 255, 255}, {255, 0, 0, 255}}, {{255, 2, 255}, {0, 255, 0, 255}},
        {{255, 255, 2}, {0, 0, 255, 255}}, {{2, 2, 2}, {255, 255, 255, 0}},   {{1, 1, 1}, {255, 255, 255, 255}},
        {{254, 0, 0}, {0, 0, 0, 0}},       {{255, 255, 255}, {0, 0, 0, 0}},   {{3, 3, 3}, {0, 0, 0, 0}},
    };
    Mcc4Params p = DefaultParams(1);
    p.deviceFlags = kMcc4DevicePrimaryColours;
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    for (const Case& c : cases) {
        // At width 1 each plane is one byte long, so the three channels can be copied as they
        // stand.
        std::memcpy(ctx->rgb.data(), c.rgb.data(), 3);
        // The context is shared by all cases. Without clearing, a case that prints nothing would
        // still show the duties of the one before.
        std::memset(ctx->duty.data(), 0, 4);
        ctx->line.duties = DutiesByPlane(p);
        ctx->planeMask = 0;
        ctx->separate(*ctx);
        const Inks got{ctx->InkPlane(0)[0], ctx->InkPlane(1)[0], ctx->InkPlane(2)[0], ctx->InkPlane(3)[0]};
        ExpectInks(got, c.inks, "primary");
        // The number of inks decides the duty: none gives zero, one the single group, more the
        // mixed group.
        const int inks = (c.inks.c != 0) + (c.inks.m != 0) + (c.inks.y != 0) + (c.inks.k != 0);
        const Duty duty = DutyAt(*ctx, 0);
        EXPECT_EQ(duty, inks == 0 ? kNoDuty : (inks == 1 ? kSingle1 : kMixed1))
            << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
        // Bit n stands for plane n and is set only if that plane has ink: green needs cyan and
        // yellow, so 1 + 4 = 5.
        EXPECT_EQ(ctx->planeMask,
                  (c.inks.c ? 1u : 0u) | (c.inks.m ? 2u : 0u) | (c.inks.y ? 4u : 0u) | (c.inks.k ? 8u : 0u));
    }
}

TEST(PrimarySeparation, SolidPrimariesPrintDots) {
    Mcc4Params p = DefaultParams(16);
    p.deviceFlags = kMcc4DevicePrimaryColours;
    p.colour.halftoneMethod = kMcc4HalftoneDither;
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    // Sixteen pixels at one bit each take two bytes per plane, and there are four planes.
    std::vector<std::uint8_t> out(4 * 2, 0);
    const auto line = test::FlatLine(16, 0, 255, 255);
    ASSERT_EQ(MCC4Execution(ctx.get(), line.data(), out.data()), 1);
    // The two bytes are joined because the dither may leave either of them empty; one dot anywhere
    // is enough.
    EXPECT_NE(out[0] | out[1], 0) << "cyan prints at the single-ink duty";
    EXPECT_EQ(out[2] | out[3] | out[4] | out[5] | out[6] | out[7], 0);
}

TEST(CmykInput, ScaledByTheDutyOfThePixel) {
    for (std::uint32_t format : {kMcc4InputCmyk, kMcc4InputCmykPlanar}) {
        Mcc4Params p = DefaultParams(3);
        p.deviceFlags = kMcc4DeviceEightBitOutput;
        p.inputFormat = format;
        auto ctx = Open(p);
        ASSERT_TRUE(ctx);
        const std::uint8_t px[3][4] = {{200, 0, 0, 0}, {200, 100, 0, 0}, {0, 0, 0, 255}};
        std::vector<std::uint8_t> in(12);
        for (int x = 0; x < 3; ++x) {
            // The same pixels in either layout: magenta of pixel 1 goes to byte 5 when interleaved
            // and to byte 4 when planar.
            for (int c = 0; c < 4; ++c) in[format == kMcc4InputCmyk ? 4 * x + c : 3 * c + x] = px[x][c];
        }
        const auto out = EightBit(*ctx, in);
        // 200 * 127 / 255 is 99 for one ink; with a second ink the mixed duty makes the same 200
        // only 80.
        ExpectInks(out, 3, 0, {200 * 127 / 255, 0, 0, 0}, "one ink: single duty");
        ExpectInks(out, 3, 1, {200 * 102 / 255, 100 * 102 / 255, 0, 0}, "two inks: mixed duty");
        ExpectInks(out, 3, 2, {0, 0, 0, 255 * 117 / 255}, "black");
        // The ink amounts are already scaled, so the duty planes must stay at 255; otherwise later
        // steps would reduce the ink again.
        EXPECT_EQ(DutyAt(*ctx, 0), (Duty{255, 255, 255, 255})) << "the duty is applied once";
    }
}

TEST(CmykInput, PrintsDotsAndOnePlaneTakesBlack) {
    Mcc4Params p = DefaultParams(8);
    // The expected byte has all eight dots set, which the default single duty of 127 could not be
    // relied on to give for full cyan.
    test::FullDuties(p);
    p.inputFormat = kMcc4InputCmyk;
    p.colour.halftoneMethod = kMcc4HalftoneDither;
    auto ctx = Open(p);
    ASSERT_TRUE(ctx);
    std::vector<std::uint8_t> in;
    for (int x = 0; x < 8; ++x) in.insert(in.end(), {255, 0, 0, 0});
    std::vector<std::uint8_t> out(4, 0);
    ASSERT_EQ(MCC4Execution(ctx.get(), in.data(), out.data()), 1);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFF, 0, 0, 0}));

    Mcc4Params q = DefaultParams(2);
    q.colour.planeCount = 1;
    q.inputFormat = kMcc4InputCmyk;
    q.deviceFlags = kMcc4DeviceEightBitOutput;
    auto gray = Open(q);
    ASSERT_TRUE(gray);
    // The first pixel has full colours and no black, the second black only. The results 0 and 200
    // * 117 / 255 = 91 show that the colours are dropped, not mixed into the black plane.
    const std::vector<std::uint8_t> cmyk = {255, 255, 255, 0, 0, 0, 0, 200};
    EXPECT_EQ(EightBit(*gray, cmyk), (std::vector<std::uint8_t>{0, 200 * 117 / 255}));
}

} // namespace
} // namespace ktr::cc
