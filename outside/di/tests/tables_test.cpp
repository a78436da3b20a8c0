/*
 * Checks the tables and values the library serves for the fixture's handle: papers, media, factory
 * defaults, name lists and capabilities. Lists are read in two steps, a call with a null buffer
 * for the count and a second one that fills a buffer of that size; AllPapers and Names wrap this
 * for their callers. Each paper is then measured against limits kept here, which LimitsOf picks by
 * kind and MarginPasses applies to one margin at a time. Lengths are in tenths of a millimetre.
 */
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/di/tests/di_fixture.h"
#include "platform/text.h"
#include "ui/core/records.h"

namespace ktr::difm {
namespace {

using Tables = test::ModelTest;

// The last argument of DifmGetPaperInfo selects the record: 0 asks for the whole table, another
// number for the one paper that bears it. A negative count is clamped to 0, since it would
// otherwise become a huge vector size.
std::vector<PaperRecord> AllPapers(std::uint64_t h) {
    const std::int32_t count = DifmGetPaperInfo(h, nullptr, 0);
    std::vector<PaperRecord> papers(count > 0 ? count : 0);
    EXPECT_EQ(DifmGetPaperInfo(h, papers.data(), 0), count);
    return papers;
}

// The custom-size limits of the driver's validation, per kind.
struct Limits {
    std::uint32_t minWidth, maxWidth;
    std::uint32_t sideMin, endMin;     // left/right and top/bottom minimums
    std::uint32_t sideFloor, endFloor; // floors of the upper bounds
    bool marginsZero;                  // kind 8: both bounds are 0
    std::uint32_t minGap, maxGap;      // 0, 0: no gap range
    std::uint32_t linerTotal;          // 0: no liner check
};

// Kinds in one group share a row. The values are assigned by position, so the order must follow
// the members of Limits: for kind 9 the width runs from 250 to 1200, the side margins start at 5,
// the end margins at 8, and the gap runs from 30 to 100. For an unknown kind l stays as it was and
// the result is false.
bool LimitsOf(std::uint32_t kind, Limits& l) {
    switch (kind) {
    case 0:
    case 16: l = {240, 1190, 15, 15, 15, 15, false, 25, 95, 1200}; return true;
    case 1:
    case 3:
    case 17:
    case 18:
    case 19: l = {250, 1200, 27, 15, 27, 15, false, 30, 100, 0}; return true;
    case 2:
    case 7: l = {250, 1200, 27, 15, 27, 15, false, 0, 0, 0}; return true;
    // With marginsZero set, MarginPasses looks at nothing but zero, so the four zeros before it
    // are placeholders.
    case 8: l = {240, 1068, 0, 0, 0, 0, true, 25, 95, 1200}; return true;
    case 9: l = {250, 1200, 5, 8, 5, 8, false, 30, 100, 0}; return true;
    default: return false;
    }
}

// A margin passes when it lies between the minimum and the upper bound
// max(extent - other - 30, floor), the difference taken unsigned.
bool MarginPasses(std::uint32_t margin, std::uint32_t extent, std::uint32_t other, std::uint32_t min,
                  std::uint32_t floor, bool zero) {
    if (zero) return margin == 0;
    // With an extent of 1000 and an opposite margin of 27 the bound is 943. With 60 and 40 the
    // difference wraps to 4294967286, so the bound no longer limits the margin. The floor wins
    // only when the difference lies between 0 and the floor, as with 60 and 20, where 10 gives way
    // to 15.
    const std::uint32_t bound = std::max(extent - other - 30, floor);
    return margin >= min && margin <= bound;
}

TEST_F(Tables, PaperTablePassesTheCustomSizeLimitsOfEachKind) {
    const auto papers = AllPapers(handle_);
    ASSERT_FALSE(papers.empty());
    std::set<std::uint32_t> kinds;
    for (const auto& p : papers) {
        // Adds the paper's name to each failure message below, since one loop body checks every
        // record.
        SCOPED_TRACE(ToUtf8(FieldText(p.paperName)));
        kinds.insert(p.paperKind);
        Limits l{};
        // Stops the test on an unknown kind, because l would still be all zeros and the limits
        // below would mean nothing.
        ASSERT_TRUE(LimitsOf(p.paperKind, l)) << "kind " << p.paperKind;
        EXPECT_GE(p.paperWidth, l.minWidth);
        EXPECT_LE(p.paperWidth, l.maxWidth);
        EXPECT_GE(p.paperLength, 60u);
        EXPECT_LE(p.paperLength, 4000u);
        // Each margin is bounded by what the opposite one leaves over, so every pair is checked
        // twice with the roles exchanged.
        EXPECT_TRUE(MarginPasses(p.leftMargin, p.paperWidth, p.rightMargin, l.sideMin, l.sideFloor, l.marginsZero));
        EXPECT_TRUE(MarginPasses(p.rightMargin, p.paperWidth, p.leftMargin, l.sideMin, l.sideFloor, l.marginsZero));
        EXPECT_TRUE(MarginPasses(p.topMargin, p.paperLength, p.bottomMargin, l.endMin, l.endFloor, l.marginsZero));
        EXPECT_TRUE(MarginPasses(p.bottomMargin, p.paperLength, p.topMargin, l.endMin, l.endFloor, l.marginsZero));
        // A maxGap of 0 marks the kinds without a gap, and their records must then hold exactly 0.
        if (l.maxGap != 0) {
            EXPECT_GE(p.labelGap, l.minGap);
            EXPECT_LE(p.labelGap, l.maxGap);
        } else {
            EXPECT_EQ(p.labelGap, 0u);
        }
        // These are the kinds whose gap range is 30 to 100. A gap of 30 therefore needs a length
        // of at least 60, which is also the shortest length allowed.
        if (p.paperKind == 1 || p.paperKind == 3 || p.paperKind == 9 || p.paperKind >= 17) {
            EXPECT_LE(p.labelGap + 30, p.paperLength) << "a mark leaves 3.0 mm of the length";
        }
        if (l.linerTotal != 0) {
            // Margin and liner count together towards the 27 on each side. Kind 8 has zero
            // margins, so there the liner alone must supply it.
            EXPECT_GE(p.leftMargin + p.leftLiner, 27u);
            EXPECT_LE(p.leftLiner, 50u);
            EXPECT_GE(p.rightMargin + p.rightLiner, 27u);
            EXPECT_LE(p.rightLiner, 955u);
            const std::uint32_t total = p.paperWidth + p.leftLiner + p.rightLiner;
            EXPECT_GE(total, 250u);
            EXPECT_LE(total, l.linerTotal);
        }
        // Printable sizes follow from the margins.
        EXPECT_EQ(p.printableWidth, p.paperWidth - p.leftMargin - p.rightMargin);
        EXPECT_EQ(p.printableLength, p.paperLength - p.topMargin - p.bottomMargin);
        // The head prints 108.7 mm at most (right margin rule of the paper check).
        if (p.paperKind != 8) {
            // The left liner shifts the label, so it counts towards the right edge. A liner of 50
            // and a width of 1100 end at 1150 and need a right margin of at least 63. A width of
            // 1000 without a liner gives -87, which any margin meets; the signed type keeps that
            // from wrapping to a huge number.
            const std::uint32_t start = (p.paperKind == 0 || p.paperKind == 16) ? p.leftLiner : 0;
            EXPECT_GE(static_cast<std::int64_t>(p.rightMargin), static_cast<std::int64_t>(start + p.paperWidth) - 1087);
        }
        // No preset is marked as not printable: each side is at least 2.7 mm.
        const bool liner = p.paperKind == 0 || p.paperKind == 8 || p.paperKind == 16;
        // Without a liner the margin must reach 27 by itself; with one, a margin of 15 and a liner
        // of 12 are enough.
        EXPECT_GE(p.leftMargin + (liner ? p.leftLiner : 0), 27u);
        EXPECT_GE(p.rightMargin + (liner ? p.rightLiner : 0), 27u);
        EXPECT_EQ(p.notPrintable, 0u);
    }
    const std::set<std::uint32_t> wanted = {0, 1, 2, 3, 7, 8, 9, 16, 17, 18, 19};
    // Equality works both ways: each kind LimitsOf knows needs at least one preset, and no other
    // kind may appear. A new kind has to be added in both places.
    EXPECT_EQ(kinds, wanted);
}

TEST_F(Tables, PaperTableNumbersNamesAndLookUp) {
    const auto papers = AllPapers(handle_);
    ASSERT_FALSE(papers.empty());
    // The custom-size entry is the last preset; the user range stays free.
    EXPECT_EQ(papers.back().paperNumber, kUserDefinedPaper);
    EXPECT_EQ(ToUtf8(FieldText(papers.back().paperName)), "Customize");
    EXPECT_NE(papers.back().fieldMask, 0u) << "the custom-size entry is editable";
    std::set<std::uint32_t> numbers;
    std::set<std::u16string> names;
    for (const auto& p : papers) {
        EXPECT_TRUE(numbers.insert(p.paperNumber).second);
        EXPECT_FALSE(p.paperNumber >= kFirstUserPaper && p.paperNumber <= kLastUserPaper);
        const auto name = FieldText(p.paperName);
        // The fourth character has to exist, or the substr call below would yield an empty name or
        // throw.
        ASSERT_GT(name.size(), 3u);
        EXPECT_LT(name.size(), 32u) << "fits dmFormName";
        // Paper names are compared from their fourth character on.
        EXPECT_TRUE(names.insert(std::u16string(name.substr(3))).second);
    }
    EXPECT_TRUE(numbers.count(307)) << "the utility print of channel 48 uses paper 307";

    PaperRecord one{};
    EXPECT_EQ(DifmGetPaperInfo(handle_, &one, 307), 1);
    // Compares the raw bytes, so the single lookup must deliver the same record as the full table
    // in every field and any padding.
    EXPECT_EQ(std::memcmp(&one,
                          &*std::find_if(papers.begin(), papers.end(),
                                         [](const PaperRecord& p) { return p.paperNumber == 307; }),
                          sizeof one),
              0);
    EXPECT_EQ(DifmGetPaperInfo(handle_, &one, 9999), 0);

    std::uint32_t defaultPaper = 0;
    ASSERT_EQ(DifmLoadDefValues(handle_, kIdDefaultPaper, &defaultPaper, 4), 1);
    EXPECT_EQ(DifmGetPaperInfo(handle_, &one, defaultPaper), 1);
    std::uint32_t count = 0;
    ASSERT_EQ(DifmLoadRegData(handle_, kIdPaperNum, &count, 4), 1);
    // Both counts include the custom-size entry, as the table itself does.
    EXPECT_EQ(count, papers.size());
    ASSERT_EQ(DifmLoadRegData(handle_, kIdPaperSupCount, &count, 4), 1);
    EXPECT_EQ(count, papers.size());
}

TEST_F(Tables, MediaTableHoldsPresetsWithAFilmClass) {
    const std::int32_t count = DifmGetMediaDataCnt(handle_);
    ASSERT_GT(count, 0);
    std::vector<MediaRecord> media(count);
    EXPECT_EQ(DifmGetMediaData(handle_, media.data()), count);
    std::set<std::uint32_t> numbers;
    bool film = false;
    for (const auto& m : media) {
        EXPECT_LE(m.mediaNumber, 261u) << "presets are below the user range";
        EXPECT_TRUE(numbers.insert(m.mediaNumber).second);
        std::uint32_t kind = 0;
        // The name starts at byte 4 and takes 64 units of 2 bytes, so the kind follows at 4 + 128
        // = 132. A change to the layout of MediaRecord must be carried over to both offsets.
        std::memcpy(&kind, reinterpret_cast<const std::uint8_t*>(&m) + 132, 4);
        EXPECT_TRUE(kind == 1 || kind == 2 || kind == 257 || kind == 258 || kind == 261) << kind;
        film = film || kind == 2;
        char16_t name[64];
        std::memcpy(name, reinterpret_cast<const std::uint8_t*>(&m) + 4, sizeof name);
        EXPECT_GT(FieldText(name).size(), 0u);
        // A length of 64 would mean that the field has no terminator.
        EXPECT_LT(FieldText(name).size(), 64u);
        for (auto duty : m.inkDuty) EXPECT_LE(duty, 100u);
    }
    EXPECT_TRUE(film);
    EXPECT_TRUE(numbers.count(1)) << "the default device mode uses media 1";
}

TEST_F(Tables, FactoryDefaults) {
    const struct {
        std::uint32_t id, value;
    } expected[] = {
        {kIdRasterSkip, 1},     {kIdDriverCommand, 0},     {kIdSleepTimer, 0xF0000004},
        {kIdScaling, 1},        {kIdPrintLayout, 1},       {kIdUtility, 1},
        {kIdMcc4DevFlag, 0},    {kIdPeakDotBlockNum, 40},  {kIdPeakDotBlockUnit, 128},
        {kIdCutStopPos, 20},    {kIdCutPos, 20},           {kIdPaperUserMax, 50},
        {kIdEntrySetDefNum, 2}, {kIdEntrySetNum, 0},       {kIdEntrySetMaxNum, 10},
        {kIdDefaultPaper, 301}, {kIdButtonFlags, 0x1B77B},
    };
    for (const auto& e : expected) {
        // No expected value equals this filler, so a call that reports success without writing is
        // caught, even where 0 is expected.
        std::uint32_t value = 0xDEAD;
        EXPECT_EQ(DifmLoadRegData(handle_, e.id, &value, 4), 1) << e.id;
        EXPECT_EQ(value, e.value) << e.id;
    }
    // Every id from 2000 to 2030 that the settings store names has a value.
    for (std::uint32_t id : {2000, 2001, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, 2012, 2013, 2015,
                             2016, 2017, 2018, 2019, 2020, 2021, 2024, 2025, 2026, 2027, 2028, 2029, 2030}) {
        std::uint32_t value = 0;
        EXPECT_EQ(DifmLoadDefValues(handle_, id, &value, 4), 1) << id;
    }
    std::uint32_t dpi[2] = {};
    ASSERT_EQ(DifmLoadDefValues(handle_, kIdDefaultResolution, dpi, 8), 1);
    EXPECT_EQ(dpi[0], 600u);
    EXPECT_EQ(dpi[1], 600u);
    std::uint32_t value = 0;
    // The size has to match the value exactly: 4 bytes are refused for the pair, and 8 bytes for a
    // single number just below.
    EXPECT_EQ(DifmLoadDefValues(handle_, kIdDefaultResolution, dpi, 4), 0) << "a pair needs 8 bytes";
    EXPECT_EQ(DifmLoadRegData(handle_, kIdRasterSkip, &value, 8), 0);
    // 2002 is one of the numbers left out of the list above.
    EXPECT_EQ(DifmLoadRegData(handle_, 2002, &value, 4), 0) << "unknown id";
    EXPECT_EQ(DifmLoadRegData(handle_, kIdRasterSkip, nullptr, 4), 0);
}

// Reads a list of fixed entries of 32 units each. The buffer is filled with 0xFFFF, so a
// terminator found in it must have been written by the call. With three names it holds 96 units,
// and the last entry starts at unit 64.
std::vector<std::u16string> Names(std::int32_t (*list)(std::uint64_t, void*), std::uint64_t h) {
    const std::int32_t n = list(h, nullptr);
    EXPECT_GT(n, 0);
    std::vector<char16_t> raw(static_cast<std::size_t>(n) * 32, u'\xFFFF');
    EXPECT_EQ(list(h, raw.data()), n);
    std::vector<std::u16string> names;
    for (std::int32_t i = 0; i < n; ++i) {
        const char16_t* entry = raw.data() + i * 32;
        std::size_t len = 0;
        while (len < 32 && entry[len] != 0) ++len;
        EXPECT_LT(len, 32u) << "each 64-byte entry is terminated";
        EXPECT_GT(len, 0u);
        names.emplace_back(entry, len);
    }
    return names;
}

TEST_F(Tables, ColourListsHaveTheEntriesThePagesIndex) {
    // The sizes are exact because a position in the list serves as the stored choice; an entry
    // added or dropped would shift or invalidate it.
    EXPECT_EQ(Names(DifmGetColorMophingInf, handle_).size(), 3u);
    EXPECT_EQ(Names(DifmGetColorMophingMcc3Inf, handle_).size(), 5u);
    EXPECT_EQ(Names(DifmGetGammaInf, handle_).size(), 3u);
    EXPECT_EQ(Names(DifmGetGammaMcc3Inf, handle_).size(), 4u);
    EXPECT_EQ(Names(DifmGetCurveMcc3Inf, handle_).size(), 4u);
    EXPECT_EQ(Names(DifmGetMatchingMcc3Inf, handle_).size(), 3u);
    EXPECT_EQ(Names(DifmGetResolutionInf, handle_).size(), 2u);
    const auto targets = Names(DifmGetTargetTypeInf, handle_);
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets.front(), u"Q-517K");
}

TEST_F(Tables, ScalarAndListCapabilities) {
    const std::int32_t n = DifmGetEnumResolutionsInf(handle_, nullptr);
    // Stops before the second call could write more pairs than the fixed array holds.
    ASSERT_EQ(n, 2);
    std::uint32_t pairs[2][2] = {};
    EXPECT_EQ(DifmGetEnumResolutionsInf(handle_, pairs), 2);
    EXPECT_EQ(pairs[0][0], 600u);
    EXPECT_EQ(pairs[0][1], 600u);
    EXPECT_EQ(pairs[1][0], 1200u);
    EXPECT_EQ(pairs[1][1], 1200u);

    std::uint32_t nup[8] = {};
    ASSERT_EQ(DifmGetNupInf(handle_, nullptr), 6);
    EXPECT_EQ(DifmGetNupInf(handle_, nup), 6);
    EXPECT_EQ(nup[0], 1u);
    EXPECT_EQ(nup[5], 16u);

    char16_t bins[24] = {};
    EXPECT_EQ(DifmGetBinNamesInf(handle_, nullptr), 1);
    EXPECT_EQ(DifmGetBinNamesInf(handle_, bins), 1);
    EXPECT_GT(FieldText(bins).size(), 0u);

    std::int32_t extent[2] = {};
    // The result packs the width into the low 16 bits and the length into the high ones: 4000 *
    // 65536 + 1200 = 262145200. The extremes agree with the paper limits above, widths of 240 to
    // 1200 and lengths of 60 to 4000.
    EXPECT_EQ(DifmGetDeviceCapsMaxExtentInf(handle_, extent), 1200 | (4000 << 16));
    EXPECT_EQ(extent[0], 1200);
    EXPECT_EQ(extent[1], 4000);
    // The packed result is available without a buffer.
    EXPECT_EQ(DifmGetDeviceCapsMinExtentInf(handle_, nullptr), 240 | (60 << 16));

    EXPECT_EQ(DifmGetCopiesInf(handle_), 999);
    EXPECT_EQ(DifmGetColorDeviceInf(handle_), 1);
    EXPECT_EQ(DifmGetDuplexInf(handle_), 0);
    EXPECT_EQ(DifmGetStapleInf(handle_), 0);
    EXPECT_EQ(DifmGetOrientationInf(handle_), 90);
    // 0 is a valid answer here, while a negative one fails.
    EXPECT_GE(DifmGetCollateInf(handle_), 0);
    EXPECT_GT(DifmGetTrueTypeInf(handle_), 0);
    EXPECT_GT(DifmGetPrintRateInf(handle_), 0);
    EXPECT_GT(DifmGetPrintRateUnitInf(handle_), 0);
    EXPECT_GT(DifmGetPrintRatePPMInf(handle_), 0);
    EXPECT_GT(DifmGetPrinterMemInf(handle_), 0);
}

} // namespace
} // namespace ktr::difm
