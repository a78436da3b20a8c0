// The cut page driven through the headless host as a person would use it.
#include <gtest/gtest.h>

#include <filesystem>

#include "ui/core/property_sheet_context.h"
#include "ui/paper/cut_page.h"
#include "ui/paper/cut_picture.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

using namespace cut;

// Drives the cut page through the headless host and compares its controls, the sheet's working
// device mode and the painted picture with what a case expects. Open starts a document sheet,
// writes the paper and cut fields into its working device mode and then opens the page, so a test
// acts on a page that already shows its case. Working reads that device mode back, which reveals
// what a click or a typed count stored. The default counts differ, 2 for page mode (cutValue) and
// 3 for label mode (cutInterval), so the field's text tells which one is shown.
class CutPage : public SheetFixture {
protected:
    // Opens the page on a working device mode with the given paper and cut
    // settings.
    headless::HeadlessDialog& Open(std::uint32_t length, std::uint32_t gap, std::uint32_t kind, std::uint32_t cutter,
                                   std::uint32_t flags, std::uint32_t value = 2, std::uint32_t interval = 3) {
        EXPECT_EQ(StartDocumentSheet(), 1);
        // The reference is taken after StartDocumentSheet because the working device mode belongs
        // to the current sheet, and the fields are set before OpenPage because the page fills its
        // controls from them.
        DevMode& dm = CurrentSheet()->working;
        dm.currentPaper.paperLength = length;
        dm.currentPaper.labelGap = gap;
        dm.currentPaper.paperKind = kind;
        dm.cutControl = cutter;
        dm.cutFlags = flags;
        dm.cutValue = value;
        dm.cutInterval = interval;
        return OpenPage(kTemplate);
    }
    DevMode& Working() { return CurrentSheet()->working; }
};

// Lengths are in tenths of a millimetre. The minimum is 381 divided by the pitch, rounded up, so
// that cuts lie at least 38.1 mm apart. At 120 the quotient is 3.175, which gives 4; with a
// counted gap of 30 the pitch is 150 and the quotient 2.54, which gives 3. A pitch of 380 falls
// one unit short and needs 2 labels, while 381 needs 1.
TEST(CutCount, MinimumFromThePitch) {
    PaperRecord paper{};
    const struct {
        std::uint32_t length, gap, kind;
        std::int32_t minimum;
    } cases[] = {
        {120, 0, 130, 4},  // ⌈381 / 120⌉
        {120, 30, 130, 4}, // the gap counts only for kind 0
        {120, 30, 0, 3},   // ⌈381 / 150⌉
        {500, 0, 130, 1},  // 50 mm
        {380, 0, 130, 2},  {381, 0, 130, 1},
    };
    for (const auto& c : cases) {
        paper.paperLength = c.length;
        paper.labelGap = c.gap;
        paper.paperKind = c.kind;
        EXPECT_EQ(MinimumCutCount(paper), c.minimum) << c.length << " " << c.gap << " " << c.kind;
    }
}

TEST_F(CutPage, ShowsTheDeviceModesFields) {
    auto& page = Open(500, 30, 0, 1, kFlagBeforeFirst | kFlagDuring | kFlagPageMode | kFlagWithinPage);
    EXPECT_TRUE(page.IsChecked(kCutter));
    EXPECT_TRUE(page.IsChecked(kBeforeFirst));
    EXPECT_FALSE(page.IsChecked(kAfterLast));
    EXPECT_TRUE(page.IsChecked(kPageMode));
    EXPECT_FALSE(page.IsChecked(kLabelMode));
    EXPECT_TRUE(page.IsChecked(kWithinPage));
    EXPECT_TRUE(page.IsEnabled(kWithinPage));
    // The count is enabled here because page mode is combined with kWithinPage; page mode alone
    // leaves it disabled.
    EXPECT_TRUE(page.IsEnabled(kCount));
    EXPECT_EQ(page.Text(kCount), u"2") << "the page-mode count";
    EXPECT_EQ(page.Text(kUnit), u"labels (within a page)");
    EXPECT_TRUE(page.IsShown(kPageModeIcon));
    EXPECT_FALSE(page.IsShown(kLabelModeIcon));
    EXPECT_EQ(page.Text(kCutter), u"Cut with the auto cutter");
    EXPECT_EQ(page.Text(kSettingsName), FieldText(Working().entrySetName));
    EXPECT_EQ(page.State(kCutter)->tooltip, u"Turns the auto cutter on or off.");
    // The spin's range is symmetric around zero because its position serves as a step up or down,
    // not as the count itself; it returns to 0 after a step.
    EXPECT_EQ(page.State(kSpin)->low, -9999);
    EXPECT_EQ(page.State(kSpin)->high, 9999);
    EXPECT_FALSE(page.changed());

    page.Close();
    auto& off = Open(500, 30, 0, 0, 3);
    for (auto id : {kBeforeFirst, kAfterLast, kDuring, kLabelMode, kPageMode, kWithinPage, kCount, kSpin}) {
        EXPECT_FALSE(off.IsEnabled(id)) << id << ": the cutter is off";
    }
}

TEST_F(CutPage, TurningTheCutterOnForAShortLabelRaisesBothCounts) {
    // A label of 120 needs a count of 4, and both stored counts start below that, at 1 and 2. Both
    // are raised although the field shows just the label-mode one, so switching to page mode later
    // does not bring up a count that is too small.
    auto& page = Open(120, 0, 130, 0, kFlagDuring, 1, 2);
    ASSERT_TRUE(page.Click(kCutter));
    const auto shown = headless::TakeShownMessages();
    // Raising two counts produces a single message, not one for each count.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"Auto Cutter");
    EXPECT_EQ(Working().cutControl, 1u);
    EXPECT_EQ(Working().cutValue, 4u);
    EXPECT_EQ(Working().cutInterval, 4u);
    EXPECT_EQ(page.Text(kCount), u"4");
    EXPECT_TRUE(page.changed());
    // An edit detaches the page from a named settings entry: the name shown changes and the entry
    // number drops to 0.
    EXPECT_EQ(page.Text(kSettingsName), u"Current Settings");
    EXPECT_EQ(Working().entrySetNumber, 0u);

    ASSERT_TRUE(page.Click(kCutter));
    EXPECT_EQ(Working().cutControl, 0u);
    EXPECT_FALSE(page.IsEnabled(kDuring));
}

TEST_F(CutPage, ALongLabelNeedsNoMessage) {
    // A pitch of 500 has a minimum of 1, so counts of 1 already satisfy it and nothing is raised
    // or announced.
    auto& page = Open(500, 0, 130, 0, kFlagDuring, 1, 1);
    ASSERT_TRUE(page.Click(kCutter));
    EXPECT_TRUE(headless::TakeShownMessages().empty());
    EXPECT_EQ(Working().cutInterval, 1u);
}

TEST_F(CutPage, TypedCountsAreKeptInRange) {
    auto& page = Open(500, 0, 130, 1, kFlagDuring);
    ASSERT_TRUE(page.Type(kCount, u"12000"));
    EXPECT_EQ(page.Text(kCount), u"9999");
    EXPECT_EQ(Working().cutInterval, 9999u);
    ASSERT_TRUE(page.Type(kCount, u"x5"));
    EXPECT_EQ(page.Text(kCount), u"5") << "the filter drops what is not a digit";
    EXPECT_EQ(Working().cutInterval, 5u);
    ASSERT_TRUE(page.Type(kCount, u"0"));
    EXPECT_EQ(page.Text(kCount), u"1") << "below the minimum with the cutter on";
    page.Close();

    // The lower bound follows the paper: at a length of 120 it is 4, so a typed 2 becomes 4 where
    // the longer label would have accepted it.
    auto& shortLabel = Open(120, 0, 130, 1, kFlagDuring);
    ASSERT_TRUE(shortLabel.Type(kCount, u"2"));
    EXPECT_EQ(shortLabel.Text(kCount), u"4");
    EXPECT_EQ(Working().cutInterval, 4u);
}

TEST_F(CutPage, WithTheCutterOffTheCountAcceptsZero) {
    auto& page = Open(500, 0, 130, 0, kFlagDuring);
    // The count controls are disabled with the cutter off; the edit's rule
    // still holds for what reaches it.
    page.Enable(kCount, true);
    ASSERT_TRUE(page.Type(kCount, u"0"));
    EXPECT_EQ(page.Text(kCount), u"0");
    EXPECT_EQ(Working().cutInterval, 0u);
    // The minus sign is not dropped the way the x of "x5" is. Dropping it would leave 3, but the
    // field shows 0, so the value is read as negative and then raised to the lower bound.
    ASSERT_TRUE(page.Type(kCount, u"-3"));
    EXPECT_EQ(page.Text(kCount), u"0") << "never negative";
}

TEST_F(CutPage, SpinStepsByOneWithinRange) {
    auto& page = Open(120, 0, 130, 1, kFlagDuring, 4, 4);
    ASSERT_TRUE(page.SpinStep(kSpin, 1));
    EXPECT_EQ(page.Text(kCount), u"5");
    EXPECT_EQ(Working().cutInterval, 5u);
    EXPECT_EQ(page.Position(kSpin), 0) << "reset after every step";
    ASSERT_TRUE(page.SpinStep(kSpin, -1));
    // The first step down goes from 5 to 4; this second one would reach 3 and is held at the
    // minimum for a length of 120.
    ASSERT_TRUE(page.SpinStep(kSpin, -1));
    EXPECT_EQ(page.Text(kCount), u"4") << "not below the minimum count";
    page.SetText(kCount, u"9999");
    // At the upper bound a step up leaves 9999 in place instead of going to 10000.
    ASSERT_TRUE(page.SpinStep(kSpin, 1));
    EXPECT_EQ(page.Text(kCount), u"9999");
}

TEST_F(CutPage, SwitchingModesShowsThatModesCount) {
    // Label mode has no flag of its own: it is the absence of kFlagPageMode. The two counts, 6 and
    // 3, differ so that the mode switch is visible in the field.
    auto& page = Open(500, 0, 130, 1, kFlagDuring, 6, 3);
    EXPECT_EQ(page.Text(kCount), u"3");
    EXPECT_FALSE(page.IsEnabled(kWithinPage));
    ASSERT_TRUE(page.Click(kPageMode));
    EXPECT_FALSE(page.IsChecked(kLabelMode));
    EXPECT_EQ(page.Text(kCount), u"6");
    EXPECT_EQ(page.Text(kUnit), u"labels (within a page)");
    EXPECT_TRUE(page.IsEnabled(kWithinPage));
    EXPECT_FALSE(page.IsEnabled(kCount)) << "page mode counts only with 1247";
    EXPECT_TRUE(page.IsShown(kPageModeIcon));
    EXPECT_EQ(Working().cutFlags, kFlagDuring | kFlagPageMode);
    ASSERT_TRUE(page.Click(kWithinPage));
    EXPECT_TRUE(page.IsEnabled(kCount));
    ASSERT_TRUE(page.Type(kCount, u"7"));
    // A typed count goes to the field of the mode in force. cutValue takes the 7 while cutInterval
    // keeps its 3, which comes back when label mode is chosen again.
    EXPECT_EQ(Working().cutValue, 7u);
    EXPECT_EQ(Working().cutInterval, 3u);
    ASSERT_TRUE(page.Click(kLabelMode));
    EXPECT_EQ(page.Text(kCount), u"3");
    EXPECT_EQ(page.Text(kUnit), u"labels");
    // Leaving page mode clears kFlagPageMode but keeps kFlagWithinPage, so that choice survives
    // the switch even though its control has no effect in label mode.
    EXPECT_EQ(Working().cutFlags, kFlagDuring | kFlagWithinPage);
}

TEST_F(CutPage, ClearingCutDuringPrintingGreysTheModeAndCount) {
    auto& page = Open(500, 0, 130, 1, kFlagBeforeFirst | kFlagAfterLast | kFlagDuring);
    ASSERT_TRUE(page.Click(kDuring));
    for (auto id : {kLabelMode, kPageMode, kWithinPage, kCount, kSpin, kUnit}) {
        EXPECT_FALSE(page.IsEnabled(id)) << id;
    }
    // Clearing the cuts during printing removes that one flag; the cuts before the first and after
    // the last label are independent of it and stay in the picture too.
    EXPECT_EQ(Working().cutFlags, kFlagBeforeFirst | kFlagAfterLast);
    const port::Dib picture = page.Paint(kPicture);
    for (std::int32_t x : kLabelBoundaries) EXPECT_NE(picture.Pixel(x, 22), kCutLineColour) << x;
    EXPECT_EQ(picture.Pixel(kCutBeforeFirst, 22), kCutLineColour);
    EXPECT_EQ(picture.Pixel(kCutAfterLast, 22), kCutLineColour);
    ASSERT_TRUE(page.Click(kDuring));
    EXPECT_TRUE(page.IsEnabled(kLabelMode));
    EXPECT_TRUE(page.IsEnabled(kCount));
}

TEST_F(CutPage, DefaultsAndApplyHandTheDeviceModeBack) {
    auto& page = Open(500, 0, 130, 1, kFlagDuring | kFlagPageMode, 9, 9);
    ASSERT_TRUE(page.Click(kDefaults));
    DevMode defaults = Default();
    EXPECT_EQ(Working().cutFlags, defaults.cutFlags);
    EXPECT_EQ(Working().cutInterval, defaults.cutInterval);
    EXPECT_EQ(Working().cutControl, defaults.cutControl);
    EXPECT_EQ(page.Text(kSettingsName), u"Current Settings");
    // Toggling the cutter after loading the defaults gives Apply a device mode that differs from
    // them, so the values in out_ show that the edit was handed back as well.
    ASSERT_TRUE(page.Click(kCutter));
    EXPECT_EQ(page.PressApply(), port::kApplyOk);
    EXPECT_EQ(setResults_, 1);
    EXPECT_FALSE(page.changed());
    EXPECT_EQ(out_.cutControl, Working().cutControl);
    EXPECT_EQ(out_.cutFlags, Working().cutFlags);
    EXPECT_EQ(info_.Result, 1u);

    // Stored-form printing from a form file that is not there.
    Working().formMode = kFormOn | kFormPrint;
    Working().formOption = 1;
    SetFieldText(Working().formPath, u"/nonexistent/form.ofe");
    // A refused Apply stops before the result is handed over: setResults_ stays at the 1 left by
    // the successful Apply.
    EXPECT_EQ(page.PressApply(), port::kApplyRefused);
    EXPECT_EQ(setResults_, 1);
}

TEST_F(CutPage, HelpAndContextHelp) {
    auto& page = Open(500, 0, 130, 1, kFlagDuring);
    page.PressHelp();
    const auto help = headless::TakeHelpRequests();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].topic, u"::/HPS_CSD_INFO.html");
    ASSERT_TRUE(page.AskHelp(kSpin));
    EXPECT_EQ(page.popup(), u"Enter the number of labels between cuts.");
    // The context menu's help item shows the same text where the pointer was.
    page.ShowHelpPopup(kSpin, u"");
    page.RightClick(kSpin, {40, 50}, 40002);
    const auto menus = page.TakePopupMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menu, 391u);
    EXPECT_EQ(page.popup(), u"Enter the number of labels between cuts.");
    ASSERT_TRUE(page.popupPoint().has_value());
    EXPECT_EQ(page.popupPoint()->y, 50);
}

// The picture for each mode and count: red dashed lines at the cuts, none
// elsewhere. Every picture is also written as a PNG for a person to look at.
TEST_F(CutPage, PictureShowsTheCutsOfEachModeAndCount) {
    const std::filesystem::path folder = std::filesystem::path(KTR_TEST_OUTPUT_DIR) / "cut-page";
    std::filesystem::create_directories(folder);
    // The eight inner boundaries lie 53 pixels apart from 77 on. Label mode with count 3 cuts at
    // the third and sixth, 183 and 342. The picture's pages hold three labels, so page mode always
    // cuts at those two, and a count within the page restarts after each: count 2 cuts after
    // labels 2, 3, 5, 6 and 8, which gives 130, 183, 289, 342 and 448.
    const struct {
        bool pageMode, withinPage;
        std::int32_t count;
        std::vector<std::int32_t> cuts;
    } cases[] = {
        {false, false, 1, {77, 130, 183, 236, 289, 342, 395, 448}},
        {false, false, 2, {130, 236, 342, 448}},
        {false, false, 3, {183, 342}},
        {false, false, 5, {289}},
        {false, false, 8, {448}},
        {true, true, 1, {77, 130, 183, 236, 289, 342, 395, 448}},
        {true, true, 2, {130, 183, 289, 342, 448}},
        {true, true, 3, {183, 342}},
        {true, false, 1, {183, 342}},
    };
    for (const auto& c : cases) {
        std::uint32_t flags = kFlagBeforeFirst | kFlagAfterLast | kFlagDuring;
        if (c.pageMode) flags |= kFlagPageMode;
        if (c.withinPage) flags |= kFlagWithinPage;
        const auto count = static_cast<std::uint32_t>(c.count);
        // The count is passed for both modes, so the case holds whichever field the page reads.
        auto& page = Open(500, 0, 130, 1, flags, count, count);
        const std::string name = std::string(c.pageMode ? "page" : "label") + (c.withinPage ? "-within" : "") + "-" +
                                 std::to_string(c.count);
        ASSERT_TRUE(page.PaintPng(kPicture, (folder / (name + ".png")).string()));
        const port::Dib picture = page.Paint(kPicture);
        ASSERT_EQ(picture.width, 524);
        std::vector<std::int32_t> expected = c.cuts;
        // Every case sets the flags for the outer cuts, so these two positions are expected
        // regardless of mode and count.
        expected.insert(expected.begin(), kCutBeforeFirst);
        expected.push_back(kCutAfterLast);
        // The list includes positions without a cut, so a line drawn at a wrong boundary fails the
        // case just as a missing one does.
        for (std::int32_t x : {18, 77, 130, 183, 236, 289, 342, 395, 448, 506}) {
            const bool cut = std::find(expected.begin(), expected.end(), x) != expected.end();
            // The dash starts at the line's top: 20 is red, 19 never is.
            EXPECT_EQ(picture.Pixel(x, 22) == kCutLineColour, cut) << name << " at " << x;
            EXPECT_EQ(picture.Pixel(x - 1, 22) == kCutLineColour, cut) << name << " at " << x << " (3 wide)";
            EXPECT_NE(picture.Pixel(x, 19), kCutLineColour) << name;
            EXPECT_NE(picture.Pixel(x + 2, 22), kCutLineColour) << name;
        }
        // The page is closed before the sheet that holds its working device mode is destroyed; the
        // next case starts a new sheet in Open.
        page.Close();
        DestroySheet();
        added_.clear();
    }
}

} // namespace
} // namespace ktr::test
