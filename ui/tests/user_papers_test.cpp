// The custom paper rules: the value check, registering, changing and
// deleting user papers, as the custom paper dialog and `ktr paper` use them.
#include <gtest/gtest.h>

#include "ui/core/tests/core_fixture.h"
#include "ui/paper/favourites.h"
#include "ui/paper/paper_list.h"
#include "ui/paper/user_papers.h"

namespace ktr::test {
namespace {

using namespace paper_check;
using namespace user_papers;

// Says which gap fields a paper has. A case that passes kGap alone has no side gaps, and one that
// passes 0 has no gaps at all.
constexpr std::uint32_t kMaskAll = kGap | kSideGaps;

// A paper as typed: lengths in hundredths of the unit.
struct Typed {
    std::uint32_t kind;
    std::int32_t width, length, top, bottom, left, right, gap, leftGap, rightGap;
    std::uint32_t mask = kMaskAll;
};

struct CheckResult {
    std::uint32_t code;
    std::u16string message;
    PaperFields typed;
    PaperRecord paper;
};

// Follows the path of a typed paper: the hundredths are converted to tenths of a millimetre and
// stored in the record, then typed values and record are checked together. The check corrects both
// in place, so they are returned as it left them, next to its code and message.
CheckResult Check(const Typed& t, bool inch, bool smallMargin = false) {
    PaperFields typed{t.width, t.length, t.top, t.bottom, t.left, t.right, t.gap, t.leftGap, t.rightGap};
    PaperRecord paper{};
    paper.paperKind = t.kind;
    paper.fieldMask = t.mask;
    StoreFields(TenthsOfMillimetre(typed, inch), paper);
    PaperCheckMessage message;
    const std::uint32_t code = CheckPaperValues(paper, typed, inch, smallMargin, message);
    return {code, message.text, typed, paper};
}

TEST(PaperValueCheck, RangesQuoteTheirBoundsInTheUnitTyped) {
    // A kind-0 label 23.9 mm wide.
    auto mm = Check({0, 2390, 5000, 150, 150, 150, 150, 300, 150, 150}, false);
    // 23.9 mm is below the minimum of 24.0 mm. The value is reported and also set to the bound it
    // missed, 240 tenths.
    EXPECT_EQ(mm.code, kWidth);
    EXPECT_EQ(mm.message, u"Paper Width is out of range. \r\nSet it between 24.0 and 119.0.");
    EXPECT_EQ(mm.paper.paperWidth, 240u);
    // The same in inches: 0.93 in.
    auto in = Check({0, 93, 197, 6, 6, 6, 6, 12, 6, 6}, true);
    EXPECT_EQ(in.code, kWidth);
    // The bounds are cut to two decimals, not rounded: 119.0 mm are 4.685 in and appear as 4.68.
    EXPECT_EQ(in.message, u"Paper Width is out of range. \r\nSet it between 0.94 and 4.68.");
    EXPECT_EQ(in.typed.width, 94);
    // The corrected value is the bound in the typed unit, converted back: 0.94 in are 23.88 mm,
    // which gives 239 and not the 240 of the metric case.
    EXPECT_EQ(in.paper.paperWidth, 239u) << "0.94 in in 0.1 mm";
}

TEST(PaperValueCheck, MarkLengths) {
    // The paper is 10.0 mm long with a mark of 8.0 mm. On paper this short the mark's limit
    // depends on the length, 10.0 - 3.0 = 7.0 mm, so 70 is stored.
    const Typed shortPaper{1, 5000, 1000, 150, 150, 300, 300, 800, 0, 0, kGap};
    auto r = Check(shortPaper, false);
    EXPECT_EQ(r.code, kGap);
    EXPECT_EQ(r.message, u"Gap/Mark Length is out of range. \r\nSet greater than \"Paper Length - 3.0\".");
    EXPECT_EQ(r.paper.labelGap, 70u);
    // At 50.0 mm the fixed limit of 10.0 mm applies, so 12.0 mm is brought down to 100 tenths,
    // while the 8.0 mm refused on the short paper passes.
    Typed longMark = shortPaper;
    longMark.length = 5000;
    longMark.gap = 1200;
    r = Check(longMark, false);
    EXPECT_EQ(r.code, kGap);
    EXPECT_EQ(r.message, u"Gap/Mark Length is out of range. \r\nSet it between 3.0 and 10.0.");
    EXPECT_EQ(r.paper.labelGap, 100u);
    longMark.gap = 800;
    EXPECT_EQ(Check(longMark, false).code, 0u);
}

TEST(PaperValueCheck, ThePrintableWidthRaisesTheRightMarginMinimum) {
    // 100 mm with a 3 mm left gap: the usual 1.5 mm minimum holds.
    const Typed label{0, 10000, 5000, 150, 150, 150, 150, 300, 300, 150};
    EXPECT_EQ(Check(label, false).code, 0u);
    // 110 mm: 3 + 110 - 108.7 = 4.3 mm.
    Typed wide = label;
    wide.width = 11000;
    auto r = Check(wide, false);
    EXPECT_EQ(r.code, kRightMargin);
    // The upper bound leaves 3.0 mm to print on: 110.0 less the left margin of 1.5 less 3.0 is
    // 105.5.
    EXPECT_EQ(r.message, u"Width exceeds the printable area. \r\nSet Right Margin between 4.3 and 105.5.");
    EXPECT_EQ(r.paper.rightMargin, 43u);
    // A margin exactly on the minimum is accepted.
    wide.right = 430;
    EXPECT_EQ(Check(wide, false).code, 0u);
    // With the small-margin setting the head prints 108.9 mm.
    wide.right = 410;
    EXPECT_EQ(Check(wide, false, true).code, 0u);
}

TEST(PaperValueCheck, SideGapsAndMargins) {
    // In the second case the left gap is in range by itself, but 1.0 + 1.5 = 2.5 mm stays below
    // the 2.7 mm that gap and margin need together; without side gaps, as in the sixth, the margin
    // must reach 2.7 alone. In the fifth, 115.0 + 3.0 + 6.0 = 124.0 mm is too wide. The upper
    // margin bounds leave 3.0 mm to print on, such as 50.0 - 3.0 - 3.0 = 44.0. In the last, the
    // margins exceed the length too, but the length is what gets reported.
    const struct {
        Typed typed;
        std::uint32_t code;
        const char16_t* message;
    } cases[] = {
        {{0, 5000, 5000, 150, 150, 150, 150, 300, 40, 150},
         kLeftGap,
         u"Left Gap is out of range. \r\nSet it between 0.5 and 2.5."},
        {{0, 5000, 5000, 150, 150, 150, 150, 300, 100, 150},
         kLeftGap,
         u"Left Gap + Left Margin is out of range. \r\nSet greater than 2.7."},
        {{0, 5000, 5000, 150, 150, 150, 150, 300, 600, 150},
         kLeftGap,
         u"Left Gap is out of range. \r\nSet it between 0.5 and 5.0."},
        {{8, 5000, 5000, 0, 0, 0, 0, 300, 100, 150},
         kLeftGap,
         u"Left Gap is out of range. \r\nSet it between 1.3 and 2.5."},
        {{0, 11500, 5000, 150, 150, 150, 150, 300, 300, 600},
         kWidth,
         u"Paper Width + Left Gap + Right Gap is out of range. \r\nSet less than 120.0."},
        {{2, 5000, 5000, 150, 150, 200, 300, 0, 0, 0, 0},
         kLeftMargin,
         u"Left Margin is out of range. \r\nSet it between 2.7 and 44.0."},
        {{9, 5000, 5000, 50, 150, 50, 50, 300, 0, 0, kGap},
         kTopMargin,
         u"Top Margin is out of range. \r\nSet it between 0.8 and 45.5."},
        {{2, 5000, 50, 150, 150, 300, 300, 0, 0, 0, 0},
         kLength,
         u"Paper Length is out of range. \r\nSet it between 6.0 and 400.0."},
    };
    for (const auto& c : cases) {
        const auto r = Check(c.typed, false);
        EXPECT_EQ(r.code, c.code) << ToUtf8(c.message);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(PaperValueCheck, AValueTypedOnTheBoundIsNotBrokenByRounding) {
    PaperFields typed{2400, 5000, 150, 150, 150, 150, 300, 150, 150};
    PaperRecord paper{};
    paper.fieldMask = kMaskAll;
    StoreFields(TenthsOfMillimetre(typed, false), paper);
    // The typed 24.0 mm sits on the minimum while the record is one tenth below it. The typed
    // value decides, so nothing is reported and the record is put back to 240.
    paper.paperWidth = 239; // as a rounding elsewhere might leave it
    PaperCheckMessage message;
    EXPECT_EQ(CheckPaperValues(paper, typed, false, false, message), 0u);
    EXPECT_TRUE(message.text.empty());
    EXPECT_EQ(paper.paperWidth, 240u);
}

// Answers scripted by the test, and what was told.
class Script : public PaperQuestions {
public:
    void Tell(std::u16string_view text, std::uint32_t) override { told.emplace_back(text); }
    // One answer serves all questions until the test changes it, and the texts are kept so that a
    // test can check what was asked and how often.
    bool Ask(std::u16string_view text) override {
        asked.emplace_back(text);
        return answer;
    }
    bool AskMessage(std::uint32_t id, std::u16string_view) override {
        messages.push_back(id);
        return answer;
    }
    // Shares its list with AskMessage, so the numbers appear in the order of the calls, whether or
    // not an answer was wanted.
    void TellMessage(std::uint32_t id) override { messages.push_back(id); }
    bool answer = true;
    std::vector<std::u16string> told, asked;
    std::vector<std::uint32_t> messages;
};

class UserPapers : public CoreFixture {
protected:
    // Reads the list afresh from the printer's settings. The result is a snapshot: a later change
    // made through another state does not show in it.
    PaperListState State() {
        PaperListState state;
        EXPECT_TRUE(ReadPaperListState(settings(), false, state));
        return state;
    }
    // Returns the number the store step gave the paper, or 0 unless a new paper was added.
    // Changing an existing paper therefore also counts as 0 here, and tests of a change call
    // CheckAndStorePaper themselves.
    std::uint32_t Register(const std::u16string& name, std::int32_t width = 5000) {
        PaperListState state = State();
        PaperRecord paper{};
        SetFieldText(paper.paperName, name);
        paper.paperKind = 2;
        // Typed values are in hundredths of a millimetre, so the usual 5000 is 50.0 mm and ends up
        // as 500 in the record.
        PaperFields typed{width, 5000, 150, 150, 300, 300, 0, 0, 0};
        StoreFields(TenthsOfMillimetre(typed, false), paper);
        return CheckAndStorePaper(paper, typed, state, true, true, script_, settings()) == kAdded ? paper.paperNumber
                                                                                                  : 0;
    }
    Script script_;
};

TEST_F(UserPapers, NumbersFillTheFirstGap) {
    EXPECT_EQ(Register(u"A"), 336u);
    EXPECT_EQ(Register(u"B"), 337u);
    EXPECT_EQ(Register(u"C"), 338u);
    EXPECT_EQ(Register(u"D"), 339u);
    auto papers = Papers();
    // Makes a hole in the middle of the numbers. The next paper must take 338 and not go on with
    // 340.
    std::erase_if(papers, [](const PaperRecord& p) { return p.paperNumber == 338; });
    WritePapers(papers);
    EXPECT_EQ(Register(u"E"), 338u) << "336, 337 and 339 taken";
    // The count is stored apart from the list, so it has to match after a removal and a new
    // registration.
    EXPECT_EQ(settings().Dword(pd::APUI_PAPERNUM, 0), Papers().size());
}

TEST_F(UserPapers, TheFiftyFirstPaperIsRefused) {
    // Written out so that the test does not depend on the default limit.
    ASSERT_TRUE(settings().WriteDword(pd::APUI_PAPERUSERMAX, 50));
    for (int i = 0; i < 50; ++i) ASSERT_NE(Register(u"P" + FromUtf8(std::to_string(i))), 0u) << i;
    const auto before = Papers();
    EXPECT_EQ(Register(u"Fifty-one"), 0u);
    ASSERT_EQ(script_.told.size(), 1u);
    EXPECT_EQ(script_.told[0], u"The user-defined paper exceeds the limit.");
    EXPECT_EQ(Papers().size(), before.size()) << "nothing stored";
}

TEST_F(UserPapers, NamesThatCannotBeRegistered) {
    const struct {
        const char16_t* name;
        bool answer;
        const char16_t* told;
    } cases[] = {
        {u"", true, u"Paper name not set yet."},
        {u"Customize", true, u"Cannot register paper name as [Customize]. \nPlease change the name."},
        {u"Die-cut label 50 x 30 mm", true,
         u"The paper name is identical to the preset paper name. Please change the name."},
    };
    for (const auto& c : cases) {
        // Clears what the previous case was told, since each case expects exactly one text.
        script_ = {};
        // The answer is yes in these cases, yet the names are refused: they are told, not asked
        // about, so agreeing cannot get them through.
        script_.answer = c.answer;
        EXPECT_EQ(Register(c.name), 0u) << ToUtf8(c.name);
        ASSERT_EQ(script_.told.size(), 1u);
        EXPECT_EQ(script_.told[0], c.told);
    }
    ASSERT_EQ(Register(u"Mine"), 336u);
    script_ = {};
    // A name the user has already registered is a question and not a refusal. With no as the
    // answer nothing is added.
    script_.answer = false;
    EXPECT_EQ(Register(u"Mine", 6000), 0u);
    EXPECT_EQ(script_.asked, (std::vector<std::u16string>{u"Same paper name exists already. Do you want to change "
                                                          u"the value?"}));
    script_.answer = true;
    // The call is made directly because Register would return 0 for a change just as for a
    // refusal.
    PaperListState state = State();
    PaperRecord paper{};
    SetFieldText(paper.paperName, u"Mine");
    paper.paperKind = 2;
    PaperFields typed{6000, 5000, 150, 150, 300, 300, 0, 0, 0};
    StoreFields(TenthsOfMillimetre(typed, false), paper);
    EXPECT_EQ(CheckAndStorePaper(paper, typed, state, true, true, script_, settings()), kChanged);
    EXPECT_EQ(Paper(336).paperWidth, 600u) << "changed in place, number kept";
}

TEST_F(UserPapers, DeletingAPaperOfTwoFavouritesAsksOnce) {
    ASSERT_EQ(Register(u"Mine"), 336u);
    const PaperRecord mine = Paper(336);
    std::string error;
    auto f = ReadFavourites(settings(), error);
    ASSERT_TRUE(f) << error;
    // Leaves room for the three favourites added below.
    f->maximum = 10;
    DevMode uses = Default();
    TakePaper(uses, mine);
    // The paper is used by the first and third favourite. The one between them keeps the default
    // paper.
    ASSERT_TRUE(AddFavourite(*f, uses, u"One"));
    ASSERT_TRUE(AddFavourite(*f, Default(), u"Other"));
    ASSERT_TRUE(AddFavourite(*f, uses, u"Two"));
    ASSERT_TRUE(WriteFavouritesWithCount(settings(), f->count, f->block));

    PaperListState state = State();
    const DevMode defaults = Default();
    // The paper belongs to the settings being edited, so deletion is refused outright, before any
    // question about favourites.
    EXPECT_EQ(DeletePaper(mine, state, uses, defaults, script_, settings()), kDeleteRefused);
    EXPECT_EQ(script_.told, (std::vector<std::u16string>{u"Cannot delete the paper size used in the setting."}));

    script_ = {};
    // With the default settings in use the paper may go, and kAdded is the success result here
    // too. Two favourites use it, but there is a single question for both.
    EXPECT_EQ(DeletePaper(mine, state, defaults, defaults, script_, settings()), kAdded);
    ASSERT_EQ(script_.asked.size(), 1u);
    EXPECT_EQ(script_.asked[0].find(u"[Mine] is a paper size registered to your favorites."), 0u);
    const auto back = ReadFavourites(settings(), error);
    ASSERT_TRUE(back);
    // Both favourites must fall back to the default paper. One is checked by its paper size and
    // the other by the number in its paper record.
    EXPECT_EQ(back->block.slots[0].settings.dmPaperSize, defaults.dmPaperSize);
    EXPECT_EQ(back->block.slots[2].settings.currentPaper.paperNumber, defaults.currentPaper.paperNumber);
    for (const auto& p : Papers()) EXPECT_NE(p.paperNumber, 336u);

    script_ = {};
    // The deletion also took the paper out of this state, so a second attempt finds nothing to
    // delete.
    EXPECT_EQ(DeletePaper(mine, state, defaults, defaults, script_, settings()), kRefused) << "no longer listed";
    // The number freed by the deletion is given out again.
    ASSERT_EQ(Register(u"Again"), 336u);
    script_ = {};
    script_.answer = false;
    // Register worked on a state of its own, so this one has to be read again before it knows the
    // new paper.
    state = State();
    EXPECT_EQ(DeletePaper(Paper(336), state, defaults, defaults, script_, settings()), kDeleteCancelled);
    // No favourite uses this paper, so the plain question is asked, and no leaves it undeleted.
    EXPECT_EQ(script_.asked, (std::vector<std::u16string>{u"Delete name [Again]?"}));
}

TEST_F(UserPapers, AListThePrinterRefusesToStoreIsReportedAndKept) {
    ASSERT_EQ(Register(u"Kept"), 336u);
    const auto stored = Papers();
    // A handle opened only to use the printer: every write is refused.
    const port::PrinterHandle user = port::OpenPrinter(kPrinter, port::PrinterAccess::Use);
    ASSERT_NE(user, nullptr);
    const PrinterSettings readOnly(user);
    const DevMode defaults = Default();

    // The list is read through the writable settings; the read-only ones are used just for the
    // attempts to store.
    PaperListState state = State();
    PaperRecord paper{};
    SetFieldText(paper.paperName, u"New");
    paper.paperKind = 2;
    PaperFields typed{5000, 5000, 150, 150, 300, 300, 0, 0, 0};
    StoreFields(TenthsOfMillimetre(typed, false), paper);
    script_ = {};
    EXPECT_EQ(CheckAndStorePaper(paper, typed, state, true, true, script_, readOnly), kRefused) << "a new paper";
    // The failed write must leave no trace in memory either, or the dialog would show a paper the
    // printer does not have.
    EXPECT_EQ(state.papers.size(), stored.size()) << "the dialog's list keeps what is stored";

    // Keeps the stored name and number, so this goes the way of a change. The default answer of
    // yes takes it past the question and on to the write.
    PaperRecord changed = Paper(336);
    typed = {6000, 5000, 150, 150, 300, 300, 0, 0, 0};
    StoreFields(TenthsOfMillimetre(typed, false), changed);
    EXPECT_EQ(CheckAndStorePaper(changed, typed, state, true, true, script_, readOnly), kRefused) << "a change";
    // The old width of 50.0 mm must be back in the list after the refused change to 60.0 mm.
    EXPECT_EQ(state.papers.back().paperWidth, 500u);

    // A failed write gives the same result as a paper in use, so the caller has to rely on the
    // message to tell them apart.
    EXPECT_EQ(DeletePaper(Paper(336), state, defaults, defaults, script_, readOnly), kDeleteRefused);
    EXPECT_EQ(state.papers.size(), stored.size());

    // One report for each of the three attempts: adding, changing and deleting.
    EXPECT_EQ(script_.messages, (std::vector<std::uint32_t>{4084, 4084, 4084}));
    EXPECT_EQ(Papers().size(), stored.size());
    EXPECT_EQ(Paper(336).paperWidth, 500u);
    // The settings object works on this handle, so it is closed after their last use.
    port::ClosePrinter(user);
}

TEST_F(UserPapers, TheProcesssCustomSizeIsNeverStored) {
    PaperListState state = State();
    // A copy, taken before the list is altered, to compare with what the printer holds at the end.
    const PaperRecord printerEntry = *CustomSizeEntry(state);
    // Sets up a list in which the process's own custom size stands in for the printer's, with the
    // printer's entry kept aside.
    state.substituted = true;
    state.storedCustomSize = printerEntry;
    // The custom size is the last of the presets. This is a reference, so the width of 777 below
    // goes into the list itself.
    PaperRecord& shown = state.papers[state.presetCount - 1];
    shown.paperWidth = 777;
    PaperRecord paper = shown;
    paper.paperWidth = 800;
    PaperFields typed = FieldsOfRecord(paper);
    for (std::int32_t PaperFields::*f :
         {&PaperFields::width, &PaperFields::length, &PaperFields::top, &PaperFields::bottom, &PaperFields::left,
          &PaperFields::right, &PaperFields::gap, &PaperFields::leftGap, &PaperFields::rightGap}) {
        // The record holds tenths of a millimetre and typed values are hundredths, so a width of
        // 800 becomes 8000. Without this the check would see a paper a tenth of its size.
        typed.*f *= 10;
    }
    EXPECT_EQ(CheckAndStorePaper(paper, typed, state, true, false, script_, settings()), kChanged);
    EXPECT_EQ(script_.asked, (std::vector<std::u16string>{u"Change the custom size value. Proceed?"}));
    // The new width is accepted into the list in memory, while the printer's stored entry keeps
    // its old one. Storing the list as shown would overwrite the printer's size with the
    // process's.
    EXPECT_EQ(state.papers[state.presetCount - 1].paperWidth, 800u);
    EXPECT_EQ(Paper(kUserDefinedPaper).paperWidth, printerEntry.paperWidth);
}

} // namespace
} // namespace ktr::test
