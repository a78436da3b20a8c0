#include "ui/core/devmode_validation.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ui/core/custom_paper_size.h"
#include "ui/core/tests/core_fixture.h"

namespace ktr {
namespace {

using test::CoreFixture;

class Validation : public CoreFixture {
protected:
    bool Validate(DevMode& dm) { return ValidateDevMode(dm, printer_); }

    std::int32_t MaxCopies() {
        ModelHandle model;
        return DifmGetCopiesInf(model.get());
    }

    // A record set to the user-defined size over a current paper of `kind`.
    DevMode UserSized(std::uint32_t kind, std::int16_t width, std::int16_t length) {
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
    const Case cases[] = {
        {"signature terminator", [](DevMode& dm) { dm.signature[5] = u'!'; }},
        {"driver extra", [](DevMode& dm) { dm.dmDriverExtra = 1000; }},
        {"paper size 0", [](DevMode& dm) { dm.dmPaperSize = 0; }},
        {"no DM_PAPERSIZE", [](DevMode& dm) { dm.dmFields &= ~DM_PAPERSIZE; }},
        {"unknown paper", [](DevMode& dm) { dm.dmPaperSize = 4321; }},
    };
    for (const auto& c : cases) {
        DevMode dm = Default();
        dm.dmCopies = 0; // would be repaired if the record went on
        c.spoil(dm);
        const DevMode before = dm;
        EXPECT_FALSE(Validate(dm)) << c.what;
        EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0) << c.what;
    }
}

TEST_F(Validation, FailsWithoutAPaperTable) {
    ASSERT_TRUE(settings().Delete(pd::APUI_PAPERINFO));
    DevMode dm = Default();
    EXPECT_FALSE(Validate(dm));
}

TEST_F(Validation, CopiesAndCutCountsAreClampedToTheModelMaximum) {
    const std::int32_t max = MaxCopies();
    ASSERT_GT(max, 1);
    struct Case {
        std::int32_t in, out;
    };
    const Case cases[] = {{0, 1}, {-5, 1}, {1, 1}, {max, max}, {max + 1, max}};
    for (const auto& c : cases) {
        DevMode dm = Default();
        dm.dmCopies = static_cast<std::int16_t>(c.in);
        dm.cutValue = static_cast<std::uint32_t>(c.in);
        dm.cutInterval = static_cast<std::uint32_t>(c.in);
        ASSERT_TRUE(Validate(dm));
        EXPECT_EQ(dm.dmCopies, c.out) << c.in;
        if (c.in >= 0) {
            EXPECT_EQ(dm.cutValue, static_cast<std::uint32_t>(c.out)) << c.in;
            EXPECT_EQ(dm.cutInterval, static_cast<std::uint32_t>(c.out)) << c.in;
        }
    }
}

TEST_F(Validation, ResolutionFollowsTheListAndTheQualityCodes) {
    ModelHandle model;
    std::int32_t list[2][2] = {};
    ASSERT_EQ(DifmGetEnumResolutionsInf(model.get(), nullptr), 2);
    DifmGetEnumResolutionsInf(model.get(), list);
    std::int32_t pair[2] = {};
    ASSERT_TRUE(DifmLoadDefValues(model.get(), difm::kIdDefaultResolution, pair, sizeof pair));
    const std::int32_t first = list[0][0], second = list[1][0], fallback = pair[0];
    struct Case {
        std::int16_t in;
        std::int32_t out;
    };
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
        dm.dmYResolution = 1;
        ASSERT_TRUE(Validate(dm));
        EXPECT_EQ(dm.dmPrintQuality, c.out) << c.in;
        EXPECT_EQ(dm.dmYResolution, c.out) << c.in;
    }
}

TEST_F(Validation, SmallRepairs) {
    DevMode dm = Default();
    dm.colourBlock.matchingOff = 1;
    dm.entrySetNumber = 12;
    dm.dmColor = 1;
    dm.orientationFlags = 1u << 2;
    dm.dmOrientation = 1;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmICMMethod, 2u);
    EXPECT_EQ(dm.entrySetNumber, 1u);
    EXPECT_EQ(dm.dmColor, 2);
    EXPECT_EQ(dm.dmOrientation, 2);

    dm.orientationFlags = (1u << 1) | (1u << 2); // portrait wins
    dm.entrySetNumber = 11;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmOrientation, 1);
    EXPECT_EQ(dm.entrySetNumber, 11u);

    ASSERT_TRUE(settings().WriteDword(pd::APUI_BSCALING, 0));
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmFields, kDriverFields);
}

TEST_F(Validation, StandardPaperIsCopiedFromTheTable) {
    std::vector<PaperRecord> papers = {MakePaper(400, 2, 800, 1200), MakePaper(401, 8, 1000, 500)};
    papers[1].leftLiner = 20;
    papers[1].rightLiner = 30;
    papers[1].labelGap = 30;
    papers.push_back(Paper(kUserDefinedPaper));
    WritePapers(papers);

    DevMode dm = Default();
    dm.dmPaperSize = 400;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(std::memcmp(&dm.currentPaper, &papers[0], sizeof(PaperRecord)), 0);
    EXPECT_EQ(FieldText(dm.dmFormName), u"Paper 400");
    EXPECT_EQ(dm.dmPaperWidth, 800);
    EXPECT_EQ(dm.dmPaperLength, 1200);
    EXPECT_EQ(dm.paperCount, 3u);

    dm.dmPaperSize = 401; // a label on a liner counts liners and gap
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 1050);
    EXPECT_EQ(dm.dmPaperLength, 530);
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 1050) << "liners are added once";
}

TEST_F(Validation, TurnedCurrentPaperKeepsItsOwnNumber) {
    WritePapers({MakePaper(400, 2, 800, 1200), MakePaper(401, 2, 1200, 800)});
    DevMode dm = Default();
    dm.currentPaper = MakePaper(400, 2, 800, 1200);
    dm.dmPaperSize = 401; // the size of paper 400 turned
    dm.orientationFlags = 1u << 2;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperSize, 400);
    EXPECT_EQ(dm.currentPaper.paperNumber, 400u);

    dm.dmPaperSize = 401;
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
        EXPECT_EQ(dm.currentPaper.paperNumber, kUserDefinedPaper);
        EXPECT_EQ(dm.currentPaper.paperTag, templ.paperTag);
        EXPECT_EQ(FieldText(dm.currentPaper.paperName), FieldText(templ.paperName));
        EXPECT_EQ(FieldText(dm.dmFormName), FieldText(templ.paperName));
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
    const Case cases[] = {
        {1, 1200, 4000, true, true},   {1, 1201, 59, false, false}, {2, 250, 60, true, true},
        {9, 249, 4001, false, false},  {8, 1068, 500, true, true},  {8, 1069, 500, false, true},
        {5, 1000, 1000, false, false}, // a kind without a user size keeps nothing
    };
    for (const auto& c : cases) {
        DevMode dm = UserSized(c.kind, c.width, c.length);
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
    const PaperRecord templ = Paper(kUserDefinedPaper);
    struct Case {
        const char* what;
        std::uint32_t kind;
        std::uint32_t left, right, top, bottom;
        bool leftKept, rightKept, topKept, bottomKept;
    };
    const Case cases[] = {
        {"within limits", 1, 27, 27, 15, 15, true, true, true, true},
        {"below the minimum", 1, 26, 27, 14, 15, false, true, false, true},
        {"kind 9 has narrow minimums", 9, 5, 5, 8, 8, true, true, true, true},
        {"left leaves no room", 0, 1000 - 27 - 29, 27, 15, 15, false, false, true, true},
        {"left at the room", 0, 1000 - 27 - 30, 27, 15, 15, true, true, true, true},
        // Both margins wider than the paper: neither bound admits them.
        {"both huge", 0, 5000, 6000, 15, 15, false, false, true, true},
        {"kind 8 prints without margins", 8, 1, 0, 0, 2, false, true, true, false},
    };
    for (const auto& c : cases) {
        DevMode dm = UserSized(c.kind, 1000, 1000);
        auto& p = dm.currentPaper;
        p.leftMargin = c.left;
        p.rightMargin = c.right;
        p.topMargin = c.top;
        p.bottomMargin = c.bottom;
        ASSERT_TRUE(Validate(dm)) << c.what;
        EXPECT_EQ(p.leftMargin, c.leftKept ? c.left : templ.leftMargin) << c.what;
        EXPECT_EQ(p.rightMargin, c.rightKept ? c.right : templ.rightMargin) << c.what;
        EXPECT_EQ(p.topMargin, c.topKept ? c.top : templ.topMargin) << c.what;
        EXPECT_EQ(p.bottomMargin, c.bottomKept ? c.bottom : templ.bottomMargin) << c.what;
        EXPECT_LE(p.printableWidth, p.paperWidth) << c.what;
    }
}

TEST_F(Validation, UserSizeLinerAndGapRulesNeedTheirFlags) {
    const PaperRecord templ = Paper(kUserDefinedPaper);
    constexpr std::uint32_t kGap = 1u << 11, kLiners = (1u << 12) | (1u << 13);
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::uint32_t leftLiner, rightLiner, gap;
        bool leftKept, rightKept, gapKept;
    };
    const Case cases[] = {
        {"no flags: anything goes", 0, 500, 2000, 500, true, true, true},
        {"liners within limits", kLiners, 20, 30, 0, true, true, true},
        {"left liner too wide", kLiners, 51, 30, 0, false, true, true},
        {"right liner too wide", kLiners, 20, 956, 0, true, false, true},
        {"one liner flag is not enough", 1u << 12, 51, 30, 0, true, true, true},
        {"total over 1200", kLiners, 50, 160, 0, false, false, true},
        {"gap within 25-95", kGap, 0, 0, 95, true, true, true},
        {"gap out of range", kGap, 0, 0, 96, true, true, false},
    };
    for (const auto& c : cases) {
        DevMode dm = UserSized(0, 1000, 1000);
        auto& p = dm.currentPaper;
        p.leftMargin = p.rightMargin = 15;
        p.leftLiner = c.leftLiner;
        p.rightLiner = c.rightLiner;
        p.labelGap = c.gap;
        dm.orientationFlags = c.flags;
        ASSERT_TRUE(Validate(dm)) << c.what;
        EXPECT_EQ(p.leftLiner, c.leftKept ? c.leftLiner : templ.leftLiner) << c.what;
        EXPECT_EQ(p.rightLiner, c.rightKept ? c.rightLiner : templ.rightLiner) << c.what;
        EXPECT_EQ(p.labelGap, c.gapKept ? c.gap : templ.labelGap) << c.what;
    }
}

TEST_F(Validation, UserSizeGivenTurnedIsSwapped) {
    // Current paper 600 x 900: a request for 900 x 600 is the same paper turned.
    DevMode dm = UserSized(2, 900, 600);
    dm.currentPaper.paperWidth = 600;
    dm.currentPaper.paperLength = 900;
    dm.orientationFlags = 1u << 2; // landscape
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
    DevMode dm = UserSized(2, 1101, 699); // near 700 x 1100 turned
    dm.orientationFlags = 1u << 1;
    dm.dmOrientation = 2;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 699);
    EXPECT_EQ(dm.dmPaperLength, 1101);
    EXPECT_EQ(dm.dmOrientation, 1);
}

TEST_F(Validation, UserSizeWithOneOrNoSizeField) {
    DevMode dm = UserSized(2, 3000, 3000);
    dm.dmFields &= ~DM_PAPERLENGTH; // one field: kept as given
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 3000);

    dm = UserSized(2, 3000, 3000);
    dm.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH); // none: the current paper's
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(dm.dmPaperWidth, 1000);
    EXPECT_EQ(dm.dmPaperLength, 1000);
}

TEST_F(Validation, UserSizeLabelOnLinerIsStable) {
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
    EXPECT_EQ(p.paperWidth, 1000u);
    EXPECT_EQ(p.paperLength, 500u);
    EXPECT_EQ(dm.dmPaperWidth, 1050);
    EXPECT_EQ(dm.dmPaperLength, 530);
    const DevMode once = dm;
    ASSERT_TRUE(Validate(dm));
    EXPECT_EQ(std::memcmp(&once, &dm, sizeof dm), 0);
}

TEST(NearSizes, WithinATenthOfAMillimetreOrExactBelowTwo) {
    EXPECT_TRUE(IsNear(100, 101));
    EXPECT_TRUE(IsNear(101, 100));
    EXPECT_FALSE(IsNear(102, 100));
    EXPECT_TRUE(IsNear(1, 1));
    EXPECT_FALSE(IsNear(2, 1));
    EXPECT_FALSE(IsNear(0, 1));
}

} // namespace
} // namespace ktr
