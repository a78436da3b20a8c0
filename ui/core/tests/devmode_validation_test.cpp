/*
 * Runs ValidateDevMode on records that start from the factory default and are then spoiled in one
 * respect. Validation either rejects a record and leaves it untouched, or accepts it and repairs
 * it in place, so the tests compare the same DevMode before and after. Repairs draw on three
 * sources: the model for copies and resolution, the printer's paper table for standard sizes, and
 * that table's user-defined entry as the template for custom sizes. Several tests validate twice,
 * because a repaired record must pass again without changing.
 */
#include "ui/core/devmode_validation.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ui/core/custom_paper_size.h"
#include "ui/core/tests/core_fixture.h"

namespace ktr {
namespace {

using test::CoreFixture;
using test::kPrinter;

class Validation : public CoreFixture {
protected:
    bool Validate(DevMode& dm) { return ValidateDevMode(dm, printer_); }

    // Asks the model directly, so the copy tests follow its limit instead of fixing a number.
    std::int32_t MaxCopies() {
        ModelHandle model;
        return DifmGetCopiesInf(model.get());
    }

    // A record set to the user-defined size over a current paper of `kind`.
    DevMode UserSized(std::uint32_t kind, std::int16_t width, std::int16_t length) {
        // The current paper supplies the kind, which selects the ranges, while the public width
        // and length hold the request. The margins of 27 and 15 equal the template's, so they pass
        // unless a test changes them. Both size fields must be flagged in dmFields, or the width
        // and length would not be treated as a full custom size.
        DevMode dm = Default();
        dm.currentPaper = MakePaper(999, kind, 1000, 1000);
        dm.currentPaper.topMargin = dm.currentPaper.bottomMargin = 15;
        dm.currentPaper.leftMargin = dm.currentPaper.rightMargin = 27;
        dm.dmPaperSize = static_cast<std::int16_t>(kUserDefinedPaper);
        dm.dmPaperWidth = width;
        dm.dmPaperLength = length;
        dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        return dm;
    }
};

TEST_F(Validation, DefaultRecordValidatesUnchangedButForTheDriverFields) {
    DevMode dm = Default();
    // The first pass may still adjust the default record, for instance its field mask, so
    // stability is judged by comparing the first result with the second.
    ASSERT_TRUE(Validate(dm));
    DevMode again = dm;
    ASSERT_TRUE(Validate(again));
    EXPECT_EQ(std::memcmp(&dm, &again, sizeof dm), 0) << "validation must be stable";
    // The installed printer offers scaling.
    EXPECT_EQ(dm.dmFields, kDriverFields | DM_SCALE);
    EXPECT_EQ(dm.paperCount, Papers().size());
}

TEST_F(Validation, FailingChecksLeaveTheRecordUntouched) {
    struct Case {
        const char* what;
        void (*spoil)(DevMode&);
    };
    // Each entry breaks one thing in an otherwise valid record, so a rejection can only come from
    // that check.
    const Case cases[] = {
        {"signature terminator", [](DevMode& dm) { dm.signature[5] = u'!'; }},
        {"driver extra", [](DevMode& dm) { dm.dmDriverExtra = 1000; }},
        {"paper size 0", [](DevMode& dm) { dm.dmPaperSize = 0; }},
        {"no DM_PAPERSIZE", [](DevMode& dm) { dm.dmFields &= ~DM_PAPERSIZE; }},
        {"unknown paper", [](DevMode& dm) { dm.dmPaperSize = 4321; }},
        // What validation accepts must print: the command library opens the
        // model by the device name, and only 1 or 4 planes print.
        {"device name", [](DevMode& dm) { dm.dmDeviceName[0] = u'X'; }},
        {"device name unterminated",
         [](DevMode& dm) { std::fill(std::begin(dm.dmDeviceName), std::end(dm.dmDeviceName), u'A'); }},
        {"no planes", [](DevMode& dm) { dm.colourBlock.planeCount = 0; }},
        {"two planes", [](DevMode& dm) { dm.colourBlock.planeCount = 2; }},
        {"three planes", [](DevMode& dm) { dm.colourBlock.planeCount = 3; }},
        {"five planes", [](DevMode& dm) { dm.colourBlock.planeCount = 5; }},
        {"six planes", [](DevMode& dm) { dm.colourBlock.planeCount = 6; }},
    };
    for (const auto& c : cases) {
        DevMode dm = Default();
        dm.dmCopies = 0; // would be repaired if the record went on
        c.spoil(dm);
        // Taken after the spoiling, so the comparison covers what validation did and not what the
        // test did.
        const DevMode before = dm;
        EXPECT_FALSE(Validate(dm)) << c.what;
        EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0) << c.what;
    }
}

TEST_F(Validation, ThePrinterOfTheModelMayNameTheRecordAndOnePlanePrints) {
    DevMode dm = Default();
    // The device name may be the printer's own name instead of the one the default record carries.
    // One plane is the other accepted count besides four.
    SetFieldText(dm.dmDeviceName, kPrinter);
    dm.colourBlock.planeCount = 1;
    EXPECT_TRUE(Validate(dm));
}

TEST_F(Validation, FailsWithoutAPaperTable) {
    // Only the table data goes; the stored paper count stays. Validation must fail rather than
    // rely on the count.
    ASSERT_TRUE(settings().Delete(pd::APUI_PAPERINFO));
    DevMode dm = Default();
    EXPECT_FALSE(Validate(dm));
}

TEST_F(Validation, CopiesAndCutCountsAreClampedToTheModelMaximum) {
    const std::int32_t max = MaxCopies();
    // With a maximum of 1 the lower and upper limits would coincide and the rows below could not
    // tell them apart.
    ASSERT_GT(max, 1);
    struct Case {
        std::int32_t copies, wantCopies; // dmCopies is signed 16-bit
        std::uint32_t cut, wantCut;      // cutValue and cutInterval are unsigned 32-bit
    };
    const std::uint32_t umax = static_cast<std::uint32_t>(max);
    // The same bits are clamped in opposite directions. As signed copies, -5 is too low and
    // becomes 1; as an unsigned cut count it is 0xFFFFFFFB, far too high, and becomes the maximum.
    const Case cases[] = {
        {0, 1, 0, 1}, {-5, 1, 0xFFFFFFFBu, umax}, {1, 1, 1, 1}, {max, max, umax, umax}, {max + 1, max, umax + 1, umax},
    };
    for (const auto& c : cases) {
        DevMode dm = Default();
        dm.dmCopies = static_cast<std::int16_t>(c.copies);
        dm.cutValue = c.cut;
        dm.cutInterval = c.cut;
        ASSERT_TRUE(Validate(dm));
        EXPECT_EQ(dm.dmCopies, c.wantCopies) << c.copies;
        EXPECT_EQ(dm.cutValue, c.wantCut) << c.cut;
        EXPECT_EQ(dm.cutInterval, c.wantCut) << c.cut;
    }
}

TEST_F(Validation, ResolutionFollowsTheListAndTheQualityCodes) {
    ModelHandle model;
    std::int32_t list[2][2] = {};
    // Guards the fixed array: the next call fills one pair for each resolution and is not told
    // that there is room for only two.
    ASSERT_EQ(DifmGetEnumResolutionsInf(model.get(), nullptr), 2);
    DifmGetEnumResolutionsInf(model.get(), list);
    std::int32_t pair[2] = {};
    ASSERT_TRUE(DifmLoadDefValues(model.get(), difm::kIdDefaultResolution, pair, sizeof pair));
    const std::int32_t first = list[0][0], second = list[1][0], fallback = pair[0];
    struct Case {
        std::int16_t in;
        std::int32_t out;
    };
    // Codes -1 and -2 select the first listed resolution, -3 and -4 the second. A positive value
    // must be in the list; 777, like 0 and -5, falls back to the model's default.
    const Case cases[] = {{-4, second},
                          {-3, second},
                          {-2, first},
                          {-1, first},
                          {-5, fallback},
                          {0, fallback},
                          {static_cast<std::int16_t>(second), second},
                          {777, fallback}};
    for (const auto& c : cases) {
        DevMode dm = Default();
        dm.dmPrintQuality = c.in;
        // Deliberately wrong, to show that the vertical resolution is overwritten with the chosen
        // horizontal one.
        dm.dmYResolution = 1;
        ASSERT_TRUE(Validate(dm));
        EXPECT_EQ(dm.dmPrintQuality, c.out) << c.in;
        EXPECT_EQ(dm.dmYResolution, c.out) << c.in;
    }
}

TEST_F(Validation, SmallRepairs) {
    DevMode dm = Default();
    // These settings are independent of each other, so one pass can check all of their repairs.
    dm.colourBlock.matchingOff = 1;
    dm.entrySetNumber = 12;
    dm.dmColor = 1;
    // Bit 2 of the flags means landscape and overrides the contradicting public orientation of 1.
    dm.orientationFlags = 1u << 2;
    dm.dmOrientation = 1;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmICMMethod, 2u);
    EXPECT_EQ(dm.entrySetNumber, 1u);
    EXPECT_EQ(dm.dmColor, 2);
    EXPECT_EQ(dm.dmOrientation, 2);

    dm.orientationFlags = (1u << 1) | (1u << 2); // portrait wins
    // 11 is the highest set number that is kept; the 12 above went back to 1.
    dm.entrySetNumber = 11;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmOrientation, 1);
    EXPECT_EQ(dm.entrySetNumber, 11u);

    // The field mask is worked out anew on each pass, so DM_SCALE disappears once the printer
    // stops offering scaling.
    ASSERT_TRUE(settings().WriteDword(pd::APUI_BSCALING, 0));
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmFields, kDriverFields);
}

TEST_F(Validation, StandardPaperIsCopiedFromTheTable) {
    std::vector<PaperRecord> papers = {MakePaper(400, 2, 800, 1200), MakePaper(401, 8, 1000, 500)};
    papers[1].leftLiner = 20;
    papers[1].rightLiner = 30;
    papers[1].labelGap = 30;
    // The user-defined entry is part of the table, which is why the expected paper count is 3 and
    // not 2.
    papers.push_back(Paper(kUserDefinedPaper));
    WritePapers(papers);

    DevMode dm = Default();
    dm.dmPaperSize = 400;
    ASSERT_TRUE(Validate(dm));
    // The whole table record replaces the current paper, so nothing of the previous one remains.
    EXPECT_EQ(std::memcmp(&dm.currentPaper, &papers[0], sizeof(PaperRecord)), 0);
    EXPECT_EQ(FieldText(dm.dmFormName), u"Paper 400");
    EXPECT_EQ(dm.dmPaperWidth, 800);
    EXPECT_EQ(dm.dmPaperLength, 1200);
    EXPECT_EQ(dm.paperCount, 3u);

    dm.dmPaperSize = 401; // a label on a liner counts liners and gap
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 1050);
    EXPECT_EQ(dm.dmPaperLength, 530);
    // The public width now already includes the liners. It is computed again from the table's
    // 1000, giving 1050 and not 1100.
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 1050) << "liners are added once";
}

TEST_F(Validation, TurnedCurrentPaperKeepsItsOwnNumber) {
    // The second paper has the sides of the first exchanged, so a request for 401 can also be read
    // as paper 400 turned.
    WritePapers({MakePaper(400, 2, 800, 1200), MakePaper(401, 2, 1200, 800)});
    DevMode dm = Default();
    dm.currentPaper = MakePaper(400, 2, 800, 1200);
    dm.dmPaperSize = 401; // the size of paper 400 turned
    dm.orientationFlags = 1u << 2;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperSize, 400);
    EXPECT_EQ(dm.currentPaper.paperNumber, 400u);

    dm.dmPaperSize = 401;
    // The current paper is still 400 here, so the flags alone make the difference.
    dm.orientationFlags = 0; // without an orientation the number stands
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperSize, 401);
}

TEST_F(Validation, UserSizeWidthOutsideTheKindRangeRevertsToTheTemplate) {
    const PaperRecord templ = Paper(kUserDefinedPaper);
    struct Case {
        std::int16_t width;
        std::int32_t expected;
    };
    // For kind 0 the widths 240 and 1190 are kept, while 239 and 2000 are replaced by the
    // template's width. The length of 800 is valid and must survive either way.
    const Case cases[] = {{2000, static_cast<std::int32_t>(templ.paperWidth)},
                          {1190, 1190},
                          {240, 240},
                          {239, static_cast<std::int32_t>(templ.paperWidth)}};
    for (const auto& c : cases) {
        DevMode dm = UserSized(0, c.width, 800);
        ASSERT_TRUE(Validate(dm)) << c.width;
        EXPECT_EQ(dm.dmPaperWidth, c.expected) << c.width;
        EXPECT_EQ(dm.dmPaperLength, 800);
        EXPECT_EQ(dm.currentPaper.paperWidth, static_cast<std::uint32_t>(c.expected));
        // The paper number, tag and name come from the template even though the sizes are the
        // caller's: the 999 set by UserSized must be gone.
        EXPECT_EQ(dm.currentPaper.paperNumber, kUserDefinedPaper);
        EXPECT_EQ(dm.currentPaper.paperTag, templ.paperTag);
        EXPECT_EQ(FieldText(dm.currentPaper.paperName), FieldText(templ.paperName));
        EXPECT_EQ(FieldText(dm.dmFormName), FieldText(templ.paperName));
        // Side margins take 27 + 27 = 54 and top and bottom 15 + 15 = 30. A width of 1190
        // therefore prints 1136, and the length of 800 prints 770.
        EXPECT_EQ(dm.currentPaper.printableWidth, dm.currentPaper.paperWidth - 54);
        EXPECT_EQ(dm.currentPaper.printableLength, 800u - 30);
    }
}

TEST_F(Validation, UserSizeLengthAndKindRanges) {
    const PaperRecord templ = Paper(kUserDefinedPaper);
    struct Case {
        std::uint32_t kind;
        std::int16_t width, length;
        bool widthKept, lengthKept;
    };
    // Width and length are judged separately, as 1069 x 500 for kind 8 shows: the width reverts
    // while the length stays. The pairs sit on the limits: 1200 passes and 1201 fails for kind 1,
    // 1068 passes and 1069 fails for kind 8, and lengths run from 60 to 4000.
    const Case cases[] = {
        {1, 1200, 4000, true, true},   {1, 1201, 59, false, false}, {2, 250, 60, true, true},
        {9, 249, 4001, false, false},  {8, 1068, 500, true, true},  {8, 1069, 500, false, true},
        {5, 1000, 1000, false, false}, // a kind without a user size keeps nothing
    };
    for (const auto& c : cases) {
        DevMode dm = UserSized(c.kind, c.width, c.length);
        // Kind 8 prints without margins, so the defaults from UserSized are cleared to keep margin
        // repairs out of this test.
        if (c.kind == 8)
            dm.currentPaper.leftMargin = dm.currentPaper.rightMargin = dm.currentPaper.topMargin =
                dm.currentPaper.bottomMargin = 0;
        ASSERT_TRUE(Validate(dm)) << c.kind;
        EXPECT_EQ(dm.currentPaper.paperWidth, c.widthKept ? static_cast<std::uint32_t>(c.width) : templ.paperWidth)
            << "kind " << c.kind << " width " << c.width;
        EXPECT_EQ(dm.currentPaper.paperLength, c.lengthKept ? static_cast<std::uint32_t>(c.length) : templ.paperLength)
            << "kind " << c.kind << " length " << c.length;
    }
}

TEST_F(Validation, UserSizeMarginRules) {
    // The template of user sizes has side margins 27 and top and bottom 15.
    struct Case {
        const char* what;
        std::uint32_t kind;
        std::int16_t width, length;
        std::uint32_t left, right, top, bottom;                 // given
        std::uint32_t wantLeft, wantRight, wantTop, wantBottom; // after validation
        // Calculated from the repaired margins, not the given ones.
        std::uint32_t printableWidth, printableLength;
    };
    // An upper bound is the paper size less the opposite margin and 30. On a 1000 wide paper with
    // 27 on the right, the left margin may reach 1000 - 27 - 30 = 943, which leaves 30 to print
    // on; 944 goes back to 27. For kind 8 a margin of 0 stays and any other value here takes the
    // template's. With a raised floor the opposite side can still fail: for kind 9 at length 60,
    // the bottom bound is 60 - 8 - 30 = 22, so 24 becomes 15.
    const Case cases[] = {
        {"within limits", 1, 1000, 1000, 27, 27, 15, 15, 27, 27, 15, 15, 946, 970},
        {"below the minimum", 1, 1000, 1000, 26, 27, 14, 15, 27, 27, 15, 15, 946, 970},
        {"kind 9 has narrow minimums", 9, 1000, 1000, 5, 5, 8, 8, 5, 5, 8, 8, 990, 984},
        {"left leaves no room", 0, 1000, 1000, 944, 27, 15, 15, 27, 27, 15, 15, 946, 970},
        {"left at the room", 0, 1000, 1000, 943, 27, 15, 15, 943, 27, 15, 15, 30, 970},
        // The right margin's bound is 500 - 100 - 30 = 370; the left one's
        // wraps (500 - 480 - 30 < 0) and admits 100.
        {"a wide right margin keeps the left", 2, 500, 1000, 100, 480, 15, 15, 100, 27, 15, 15, 373, 970},
        // Both bounds wrap, but together the margins are wider than the paper.
        {"both wider than the paper", 2, 500, 1000, 480, 490, 15, 15, 27, 27, 15, 15, 446, 970},
        {"both huge", 0, 1000, 1000, 5000, 6000, 15, 15, 27, 27, 15, 15, 946, 970},
        {"kind 8 prints without margins", 8, 1000, 1000, 1, 0, 0, 2, 27, 0, 0, 15, 973, 985},
        // Floors of the upper bounds: 60 - 24 - 30 = 6 is raised to 8 (kind 9)...
        {"kind 9 top floor", 9, 1000, 60, 27, 27, 8, 24, 27, 27, 8, 15, 946, 37},
        // ...60 - 20 - 30 = 10 to 15 for the other kinds with a floor...
        {"top floor 15", 1, 1000, 60, 27, 27, 15, 20, 27, 27, 15, 15, 946, 30},
        {"bottom floor 15", 0, 1000, 60, 15, 15, 21, 15, 15, 15, 15, 15, 970, 30},
        // ...and 250 - 220 - 30 = 0 to 5 for kind 9's sides.
        {"kind 9 side floor", 9, 250, 1000, 5, 220, 8, 8, 5, 27, 8, 8, 218, 984},
    };
    for (const auto& c : cases) {
        DevMode dm = UserSized(c.kind, c.width, c.length);
        // Refers into dm itself, so after validation the same name reads the repaired values.
        auto& p = dm.currentPaper;
        p.leftMargin = c.left;
        p.rightMargin = c.right;
        p.topMargin = c.top;
        p.bottomMargin = c.bottom;
        ASSERT_TRUE(Validate(dm)) << c.what;
        EXPECT_EQ(p.leftMargin, c.wantLeft) << c.what;
        EXPECT_EQ(p.rightMargin, c.wantRight) << c.what;
        EXPECT_EQ(p.topMargin, c.wantTop) << c.what;
        EXPECT_EQ(p.bottomMargin, c.wantBottom) << c.what;
        EXPECT_EQ(p.printableWidth, c.printableWidth) << c.what;
        EXPECT_EQ(p.printableLength, c.printableLength) << c.what;
    }
}

TEST_F(Validation, UserSizeLinerAndGapRulesNeedTheirFlags) {
    // The template's liners are 15 and its gap 30.
    constexpr std::uint32_t kGap = 1u << 11, kLiners = (1u << 12) | (1u << 13);
    struct Case {
        const char* what;
        std::uint32_t kind, flags;
        std::uint32_t leftLiner, rightLiner, gap;
        std::uint32_t wantLeft, wantRight, wantGap;
    };
    // Liners are checked only when both of their flags are set, and the gap only with its own;
    // otherwise even 2000 stays. A bad liner is replaced alone, but a bad total resets both: 1000
    // + 50 + 160 = 1210 exceeds 1200. Kinds 0 and 16 allow gaps from 25 to 95, the label kinds
    // from 30 to 100.
    const Case cases[] = {
        {"no flags: anything goes", 0, 0, 500, 2000, 500, 500, 2000, 500},
        {"liners within limits", 0, kLiners, 20, 30, 0, 20, 30, 0},
        {"left liner too wide", 0, kLiners, 51, 30, 0, 15, 30, 0},
        {"right liner too wide", 0, kLiners, 20, 956, 0, 20, 15, 0},
        {"one liner flag is not enough", 0, 1u << 12, 51, 30, 0, 51, 30, 0},
        {"total over 1200", 0, kLiners, 50, 160, 0, 15, 15, 0},
        // Margin 15 and liner together at least 27.
        {"left margin and liner under 27", 0, kLiners, 11, 30, 0, 15, 30, 0},
        {"left margin and liner at 27", 0, kLiners, 12, 30, 0, 12, 30, 0},
        {"right margin and liner under 27", 0, kLiners, 20, 11, 0, 20, 15, 0},
        {"kind 2 has no liners", 2, kLiners, 51, 956, 0, 51, 956, 0},
        {"gap within 25-95", 0, kGap, 0, 0, 95, 0, 0, 95},
        {"gap out of range", 0, kGap, 0, 0, 96, 0, 0, 30},
        {"gap below 25", 16, kGap, 0, 0, 24, 0, 0, 30},
        {"labels: gap 30", 1, kGap, 0, 0, 30, 0, 0, 30},
        {"labels: gap 100", 3, kGap, 0, 0, 100, 0, 0, 100},
        {"labels: gap 29", 17, kGap, 0, 0, 29, 0, 0, 30},
        {"labels: gap 101", 9, kGap, 0, 0, 101, 0, 0, 30},
        {"kind 2 has no gap", 2, kGap, 0, 0, 500, 0, 0, 500},
        {"gap without its flag", 1, 0, 0, 0, 500, 0, 0, 500},
    };
    for (const auto& c : cases) {
        DevMode dm = UserSized(c.kind, 1000, 1000);
        auto& p = dm.currentPaper;
        // Kinds 0 and 16 get side margins of 15, because with 27 the margin alone would already
        // satisfy the rule that margin and liner reach 27, and those rows would test nothing. The
        // other kinds keep 27 so that no margin repair interferes.
        p.leftMargin = p.rightMargin = c.kind == 0 || c.kind == 16 ? 15 : 27;
        p.leftLiner = c.leftLiner;
        p.rightLiner = c.rightLiner;
        p.labelGap = c.gap;
        dm.orientationFlags = c.flags;
        ASSERT_TRUE(Validate(dm)) << c.what;
        EXPECT_EQ(p.leftLiner, c.wantLeft) << c.what;
        EXPECT_EQ(p.rightLiner, c.wantRight) << c.what;
        EXPECT_EQ(p.labelGap, c.wantGap) << c.what;
    }
}

TEST_F(Validation, UserSizeGivenTurnedIsSwapped) {
    // Current paper 600 x 900: a request for 900 x 600 is the same paper turned.
    DevMode dm = UserSized(2, 900, 600);
    // UserSized gives a square current paper, which looks the same when turned, so the sides are
    // made different here.
    dm.currentPaper.paperWidth = 600;
    dm.currentPaper.paperLength = 900;
    dm.orientationFlags = 1u << 2; // landscape
    // Starts as portrait, so the 2 expected below must come from the landscape flag.
    dm.dmOrientation = 1;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 600);
    EXPECT_EQ(dm.dmPaperLength, 900);
    EXPECT_EQ(dm.dmOrientation, 2);

    // Without orientation flags nothing is turned.
    dm = UserSized(2, 900, 600);
    dm.currentPaper.paperWidth = 600;
    dm.currentPaper.paperLength = 900;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 900);
}

TEST_F(Validation, UserSizeSwappedWhenOnlyItsTurnedFormIsAKnownSize) {
    std::vector<PaperRecord> papers = {MakePaper(400, 2, 700, 1100), Paper(kUserDefinedPaper)};
    WritePapers(papers);
    // Turned, this is 699 x 1101, within 1 of 700 x 1100 on both sides. The current paper is 1000
    // x 1000 and does not match, so the table must supply the known size.
    DevMode dm = UserSized(2, 1101, 699); // near 700 x 1100 turned
    dm.orientationFlags = 1u << 1;
    dm.dmOrientation = 2;
    ASSERT_TRUE(Validate(dm));
    // The sides are exchanged but not rounded to the known paper: 699 stays and does not become
    // 700.
    EXPECT_EQ(dm.dmPaperWidth, 699);
    EXPECT_EQ(dm.dmPaperLength, 1101);
    EXPECT_EQ(dm.dmOrientation, 1);
}

TEST_F(Validation, UserSizeWithOneOrNoSizeField) {
    DevMode dm = UserSized(2, 3000, 3000);
    // The range check needs both size fields. With only the width flagged, 3000 passes through.
    dm.dmFields &= ~DM_PAPERLENGTH; // one field: kept as given
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 3000);

    dm = UserSized(2, 3000, 3000);
    // With neither field flagged the 3000 x 3000 request is ignored and the current paper's 1000 x
    // 1000 is written to the public fields.
    dm.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH); // none: the current paper's
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 1000);
    EXPECT_EQ(dm.dmPaperLength, 1000);
}

TEST_F(Validation, UserSizeLabelOnLinerIsStable) {
    // The zero sizes are placeholders; the real request is set below, once the liners and gap are
    // known.
    DevMode dm = UserSized(8, 0, 0);
    auto& p = dm.currentPaper;
    p.leftMargin = p.rightMargin = p.topMargin = p.bottomMargin = 0;
    p.leftLiner = 20;
    p.rightLiner = 30;
    p.labelGap = 30;
    // The public size of a label on a liner includes liners and gap.
    dm.dmPaperWidth = 1000 + 50;
    dm.dmPaperLength = 500 + 30;
    ASSERT_TRUE(Validate(dm));
    // Validation takes the extras off before storing the label itself: 1050 - 20 - 30 = 1000 and
    // 530 - 30 = 500. The public fields then get them back.
    EXPECT_EQ(p.paperWidth, 1000u);
    EXPECT_EQ(p.paperLength, 500u);
    EXPECT_EQ(dm.dmPaperWidth, 1050);
    EXPECT_EQ(dm.dmPaperLength, 530);
    const DevMode once = dm;
    // A second pass must take off exactly what the first added, or the label would grow or shrink
    // each time.
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(std::memcmp(&once, &dm, sizeof dm), 0);
}

TEST(NearSizes, WithinATenthOfAMillimetreOrExactBelowTwo) {
    // A difference of 1 counts as near in either argument order, and 2 does not. Below two a
    // tolerance of 1 would be as large as the value itself, so 2 and 1, or 0 and 1, do not match.
    EXPECT_TRUE(IsNear(100, 101));
    EXPECT_TRUE(IsNear(101, 100));
    EXPECT_FALSE(IsNear(102, 100));
    EXPECT_TRUE(IsNear(1, 1));
    EXPECT_FALSE(IsNear(2, 1));
    EXPECT_FALSE(IsNear(0, 1));
}

} // namespace
} // namespace ktr
