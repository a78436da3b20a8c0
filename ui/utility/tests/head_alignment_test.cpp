// Head alignment: the reading ranges, the fold into the registration
// record with its clamps, the paper class, and the round trip through the
// simulated printer (pattern printed, readings set, record read back).
#include <gtest/gtest.h>

#include "tests/support/run_ktr.h"
#include "ui/core/printer_settings.h"
#include "ui/utility/head_alignment.h"
#include "ui/utility/tests/utility_fixture.h"
#include "ui/utility/utility_channel.h"

namespace ktr::test {
namespace {

// Values fill the record from R0 on and the rest stay zero, so Record({70}) sets R0 alone. The
// index is not checked, so pass no more values than the record has places.
RegistrationRecord Record(std::initializer_list<std::int8_t> values) {
    RegistrationRecord r{};
    std::size_t i = 0;
    for (std::int8_t v : values) r[i++] = v;
    return r;
}

TEST(HeadAlignmentRules, ReadingRangesAreCutToTheLimit) {
    const RegistrationRecord r = Record({0, 0, 0, 10});
    const ReadingRange a1 = ReadingRangeOf(0, r, {}, false, false);
    EXPECT_EQ(a1.low, -32); // -32 - 10 cut to -32
    // 32 - 10 = 22 lies inside the limit and stays uncut.
    EXPECT_EQ(a1.high, 22);
    // The fourth argument narrows the range to 8 either way. The fifth lets the low end keep the
    // full -32 - 10 = -42.
    const ReadingRange narrow = ReadingRangeOf(0, r, {}, true, false);
    EXPECT_EQ(narrow.low, -8);
    EXPECT_EQ(narrow.high, 8);
    const ReadingRange extended = ReadingRangeOf(0, r, {}, false, true);
    EXPECT_EQ(extended.low, -42);
    EXPECT_EQ(extended.high, 22);
}

TEST(HeadAlignmentRules, FoldedValuesAreClampedOnTheRecordReadAtSetTime) {
    Readings x;
    x.a = {10, 0, 0, 0};
    // With a1 = 10 and the other readings zero, R0 to R3 each move by 10, and only R1 meets its
    // clamp. R4, R5, R10 and R11 take no reading, so they must come out as they went in.
    const RegistrationRecord folded = FoldReadings(Record({0, 60, 0, 0, 5, 6, 0, 0, 0, 0, 7, 8}), x, false);
    EXPECT_EQ(folded[1], 64); // 60 - 0 + 10 = 70, stored as 64
    EXPECT_EQ(folded[3], 10);
    EXPECT_EQ(folded[0], 10);
    EXPECT_EQ(folded[4], 5); // carried through
    EXPECT_EQ(folded[11], 8);
    Readings y;
    y.b = {-40, 0, 0, 0};
    // R9 + b1 = 0 - 40 = -40, which is held at -30 unless the third argument is true.
    EXPECT_EQ(FoldReadings(RegistrationRecord{}, y, false)[9], -30);
    EXPECT_EQ(FoldReadings(RegistrationRecord{}, y, true)[9], -40);
}

TEST(HeadAlignmentRules, ExtendedRangeAndPaperClass) {
    EXPECT_TRUE(ExtendedRange(Record({70})));
    // Values on the limit, such as 64 for R0 and 32 for R3, do not yet count as extended. The 99s
    // sit in R4 and R5, which do not affect the answer.
    EXPECT_FALSE(ExtendedRange(Record({64, 0, 0, 32, 99, 99, 30})));
    DevMode dm{};
    dm.currentPaper.paperKind = 0;
    dm.currentPaper.paperWidth = 600;
    dm.currentPaper.leftLiner = dm.currentPaper.rightLiner = 20;
    EXPECT_EQ(RegistrationPaperClass(dm), 5); // media width 640
    // With paperKind 128 the length in dmPaperLength decides: the widths stay the same for both
    // checks, yet 1000 gives 5 and 900 gives 6.
    dm.currentPaper.paperKind = 128;
    dm.dmPaperLength = 1000;
    EXPECT_EQ(RegistrationPaperClass(dm), 5);
    dm.dmPaperLength = 900;
    EXPECT_EQ(RegistrationPaperClass(dm), 6);
    PaperRecord small{};
    small.paperWidth = 200;
    small.leftMargin = small.rightMargin = 10; // printable 180
    small.paperLength = 500;
    EXPECT_TRUE(TooSmallForAlignment(small));
}

class HeadAlignmentTest : public UtilityFixture {};

TEST_F(HeadAlignmentTest, PatternReadingsAndRecordRoundTrip) {
    // A new printer's factory values, all zero, are a record like any other.
    RegistrationRecord factory{};
    // Filled with 7 first, so that the zeros can only come from the call.
    factory.fill(7);
    EXPECT_EQ(AnalyzeRegistration(ctx(), factory), 1);
    EXPECT_EQ(factory, RegistrationRecord{});
    ASSERT_TRUE(Admin().WriteBinary(pd::APUI_REGPAPERTYPE, std::vector<std::uint8_t>{5}));
    // Give it some: R0 = 2, R3 = -1, R9 = 3.
    const std::vector<std::uint8_t> start = {2, 0, 0, 0xFF, 0, 0, 0, 0, 0, 3, 0, 0};
    ASSERT_TRUE(Admin().WriteBinary(pd::APUI_REGPOSITION, start));
    ASSERT_TRUE(SendUtilityChannel(nullptr, ctx(), 19));

    EXPECT_EQ(PrintAlignmentPattern(nullptr, ctx()), Outcome::Done);
    Readings x;
    x.a = {3, 1, -2, 4};
    x.b = {-1, 2, 0, 1};
    EXPECT_EQ(SetAlignment(nullptr, ctx(), x), Outcome::Done);
    EXPECT_EQ(Shown().back(), Message(4018));
    // R3 + a1, R1 - a2 + a1, R0 - a2 + a1 + a3, R2 - a2 + a1 + a4; the same
    // for the second group.
    const std::vector<std::uint8_t> expected = {2, 2, 6, 2, 0, 0, 0xFD, 0xFD, 0xFE, 2, 0, 0};
    // Worked through: R3 = -1 + 3 = 2, R1 = 0 - 1 + 3 = 2, R0 = 2 - 1 + 3 - 2 = 2, R2 = 0 - 1 + 3
    // + 4 = 6. In the second group R9 = 3 - 1 = 2, R7 = 0 - 2 - 1 = -3 (0xFD), R6 is the same
    // since b3 is 0, and R8 = 0 - 2 - 1 + 1 = -2 (0xFE).
    EXPECT_EQ(Admin().Bytes(pd::APUI_REGPOSITION), expected);
    RegistrationRecord back{};
    ASSERT_EQ(AnalyzeRegistration(ctx(), back), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.end()), expected);
    EXPECT_TRUE(Admin().Bytes(pd::APUI_REGPAPERTYPE));
}

TEST_F(HeadAlignmentTest, KtrAlignChecksTheReadingsThenPrintsAndSets) {
    const std::vector<std::uint8_t> start = {2, 0, 0, 0xFF, 0, 0, 0, 0, 0, 3, 0, 0};
    ASSERT_TRUE(Admin().WriteBinary(pd::APUI_REGPOSITION, start));
    ASSERT_TRUE(Admin().WriteBinary(pd::APUI_REGPAPERTYPE, std::vector<std::uint8_t>{5}));
    ASSERT_TRUE(SendUtilityChannel(nullptr, ctx(), 19));
    auto run = RunKtr(store_.folder(), {"align", "Label", "--readings", "120,0,0,0,0,0,0,0", "--yes"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("a1 must be from"), std::string::npos) << run.err;
    // The refused a1 leaves the stored record as it was: the readings are checked before anything
    // is written.
    EXPECT_EQ(Admin().Bytes(pd::APUI_REGPOSITION), start);
    // Start record and readings are those of the round trip above, so the same bytes must result.
    run = RunKtr(store_.folder(), {"align", "Label", "--print", "--readings", "3,1,-2,4,-1,2,0,1", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err << run.out;
    EXPECT_EQ(Admin().Bytes(pd::APUI_REGPOSITION),
              (std::vector<std::uint8_t>{2, 2, 6, 2, 0, 0, 0xFD, 0xFD, 0xFE, 2, 0, 0}));
}

} // namespace
} // namespace ktr::test
