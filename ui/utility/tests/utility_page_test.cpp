// The utility page: which buttons each sheet shows, the monitor button's
// start flag, and a button running its operation.
#include <gtest/gtest.h>

#include "platform/dib_canvas.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "ui/core/printer_settings.h"
#include "ui/utility/setting_dialogs.h"
#include "ui/utility/tests/utility_fixture.h"
#include "ui/utility/utility_page.h"

namespace ktr::test {
namespace {

// Opens the utility page without a screen, clicks its buttons and checks what is shown, stored and
// painted. A test first writes the button mask to the printer data, because the page shows only
// the buttons the mask names when it is opened. Where a button leads to a dialog, a modal driver
// has to be installed before the click: the click returns only after the dialog has closed, so the
// driver plays the person in between. What the driver sees is kept in locals captured by
// reference, and the stored settings are read once the click is over.
class UtilityPageTest : public UtilityFixture {
protected:
    // The page is opened on the sheet that is current at this moment, so OpenSheet and the mask
    // must come first. Later changes to the printer data are tested by opening another page.
    std::unique_ptr<headless::HeadlessDialog> Open(bool documentSheet) {
        auto page = std::make_unique<headless::HeadlessDialog>(UtilityPageTemplate());
        page->Open(documentSheet ? MakeDocumentUtilityPage() : MakePrinterUtilityPage());
        return page;
    }

    // The keys of the buttons a page shows, in grid order.
    static std::u16string ShownKeys(const headless::HeadlessDialog& page) {
        std::u16string keys;
        for (const auto& b : UtilityButtons()) {
            // A button counts only when it is both visible and enabled, so one that is shown but
            // greyed is left out of the keys. The label must agree with its button in every case.
            const bool button = page.State(b.button)->shown && page.State(b.button)->enabled;
            const bool label = page.State(b.label)->shown && page.State(b.label)->enabled;
            EXPECT_EQ(button, label) << static_cast<char>(b.key);
            if (button) keys += b.key;
        }
        return keys;
    }

    // Each call goes through Admin(), which replaces the AdministeredPrinter made by the call
    // before and takes the printer of the current sheet.
    PrinterSettings settings() { return Admin(); }
};

TEST_F(UtilityPageTest, TheButtonMaskChoosesTheButtonsShown) {
    // With no mask stored the printer sheet shows no button at all, while the document sheet does
    // not depend on the stored value.
    settings().Delete(pd::APUI_DWBUTTONFLG);
    EXPECT_EQ(ShownKeys(*Open(false)), u"");
    EXPECT_EQ(ShownKeys(*Open(true)), u"CDFPSM"); // the document sheet's fixed mask
    // Two bits bring five buttons here, so a bit may stand for more than one button.
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0x2000 | 0x10000));
    EXPECT_EQ(ShownKeys(*Open(false)), u"KEIOQ");
}

TEST_F(UtilityPageTest, LabelsCarryTheirTextsAndTheMonitorFlagDisablesM) {
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0x1000));
    auto page = Open(false);
    EXPECT_EQ(page->Text(6032), LoadText(ctx().model, 4495));
    EXPECT_TRUE(page->IsEnabled(1081));
    // The flag is written while a page is already open; a new page is opened below to see its
    // effect. The button then stays visible and is only disabled.
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWSTMONSTARTFLAG, 1));
    page = Open(false);
    EXPECT_FALSE(page->IsEnabled(1081));
    EXPECT_TRUE(page->IsShown(1081));
}

TEST_F(UtilityPageTest, AButtonRunsItsOperation) {
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0x1));
    auto page = Open(false);
    // The answer is scripted before the click, since the question 4008 is asked and answered while
    // Click is still running. Without a Yes the operation would not be confirmed.
    headless::ScriptMessageBoxAnswers({port::kChoseYes});
    ASSERT_TRUE(page->Click(1075));
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4008)});
    EXPECT_EQ(port::EnumJobs(ctx().printer)->size(), 1u);
    page->AskHelp(1075);
    EXPECT_EQ(page->popup(), LoadText(ctx().model, 5029));
}

TEST_F(UtilityPageTest, SleepTimerButtonOpensTheDialogWithThePrintersTimesAndSendsNewOnes) {
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0x40));
    auto page = Open(false);
    // The dialog exists only while the driver runs, so its texts are copied out here and compared
    // after the click.
    std::u16string first, second;
    headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t id) {
        if (id != sleep_dialog::kTemplate) return;
        first = d.Text(sleep_dialog::kFirst);
        second = d.Text(sleep_dialog::kSecond);
        d.Type(sleep_dialog::kFirst, u"75"); // above the range: the up-down goes to 60
        EXPECT_EQ(d.Text(sleep_dialog::kFirst), u"60");
        d.Type(sleep_dialog::kSecond, u"0"); // below: 1
        EXPECT_EQ(d.Text(sleep_dialog::kSecond), u"1");
        // The first time is not typed again: the 60 it was moved to is what gets sent, as the
        // stored bytes show.
        d.Type(sleep_dialog::kSecond, u"720");
        d.Click(sleep_dialog::kOk);
    });
    ASSERT_TRUE(page->Click(1080));
    EXPECT_EQ(first, u"5"); // the simulated printer's own times
    EXPECT_EQ(second, u"60");
    // The sleep timer dialog 279 stands between two openings of dialog 102. The driver returns at
    // once for 102, and that dialog ends without its help.
    EXPECT_EQ(headless::TakeModalDialogs(), (std::vector<std::uint32_t>{102, 279, 102}));
    // 60 is the low byte of the first time; 720 is 0x02D0 and is stored high byte first, as 02 D0.
    EXPECT_EQ(settings().Bytes(pd::APUI_DWSLEEPTIMER), (std::vector<std::uint8_t>{60, 0x00, 0x02, 0xD0}));
}

// The sleep timer's edit boxes take 3 characters, focusing one selects its
// text, and a value moved into range leaves the caret after it.
TEST_F(UtilityPageTest, SleepTimerEditsTakeThreeCharactersAndFocusSelectsTheirText) {
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0x40));
    auto page = Open(false);
    std::vector<std::string> seen;
    // Collects a description of each check that fails, so the comparison with an empty list at the
    // end names all of them together.
    const auto note = [&](bool ok, const char* what) {
        if (!ok) seen.emplace_back(what);
    };
    headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t id) {
        if (id != sleep_dialog::kTemplate) return;
        // The edit box drops the fourth character, which leaves 100. That is within the range, so
        // the up-down does not move it.
        d.Type(sleep_dialog::kSecond, u"1000");
        note(d.Text(sleep_dialog::kSecond) == u"100", "1000 typed: 100, within 1 to 720");
        d.Focus(sleep_dialog::kFirst);
        note(d.SelectedText(sleep_dialog::kFirst) == u"5", "focus on 1221 selects its text");
        d.Focus(sleep_dialog::kSecond);
        note(d.SelectedText(sleep_dialog::kSecond) == u"100", "focus on 1224 selects its text");
        d.Type(sleep_dialog::kFirst, u"75");
        // The caret position is 2 because the rewritten text "60" has two characters; typing would
        // go on behind them.
        note(d.Text(sleep_dialog::kFirst) == u"60" && d.State(sleep_dialog::kFirst)->selectionStart == 2,
             "75 becomes 60, the caret after it");
        d.Click(sleep_dialog::kCancel);
    });
    ASSERT_TRUE(page->Click(1080));
    EXPECT_EQ(seen, std::vector<std::string>{});
}

TEST_F(UtilityPageTest, CutPositionDialogShowsOffsetsAndSendsPositions) {
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0x100));
    auto page = Open(false);
    std::u16string shown;
    headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t id) {
        if (id != cut_dialog::kTemplate) return;
        EXPECT_FALSE(d.IsEnabled(cut_dialog::kCutSlider)); // the printer's flags choose the stop group
        // Position 21 is one half-millimetre step above the zero point 20, which the dialog shows
        // as 0.5.
        d.ScrollTo(cut_dialog::kStopSlider, 21);
        shown = d.Text(cut_dialog::kStopValue);
        d.Click(cut_dialog::kSet);
    });
    ASSERT_TRUE(page->Click(1084));
    EXPECT_EQ(shown, u"0.5");
    EXPECT_EQ(settings().TryDword(pd::APUI_DWCUTSTOPPOS), 21u);
    // Set stores both positions, also that of the group that was disabled: it keeps 20, an offset
    // of zero.
    EXPECT_EQ(settings().TryDword(pd::APUI_DWCUTPOS), 20u);
}

TEST_F(UtilityPageTest, SpecialSettingsDialogShowsItsThreeSettingsAndSendsKosure) {
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0x2000));
    auto page = Open(false);
    bool radiosBefore = true;
    headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t id) {
        if (id != special_dialog::kTemplate) return;
        for (port::ControlId hidden : {special_dialog::kMute, special_dialog::kTearOff, special_dialog::kLowTemp,
                                       special_dialog::kDensity, special_dialog::kBox1279}) {
            EXPECT_FALSE(d.IsShown(hidden)) << hidden;
        }
        // Read before kosure is clicked, because the click is what enables the levels.
        radiosBefore = d.IsEnabled(special_dialog::kLevel2);
        if (d.Click(special_dialog::kKosure)) {
            EXPECT_TRUE(d.IsChecked(special_dialog::kLevel1)); // checked when none was
            // Moves the choice off the level that was checked by default, so the stored bits come
            // from the person's pick and not from the default.
            d.Click(special_dialog::kLevel2);
        }
        d.Click(special_dialog::kSet);
        d.Click(special_dialog::kClose);
    });
    ASSERT_TRUE(page->Click(1082));
    EXPECT_FALSE(radiosBefore); // kosure off: the levels are disabled
    const auto first = settings().Bytes(pd::APUI_SPECIALSET), second = settings().Bytes(pd::APUI_SPECIALSET_02);
    ASSERT_TRUE(first && second);
    // Level 2 is stored across two bytes: bit 3 of the first is clear and bit 0 of the second is
    // set.
    EXPECT_EQ((*first)[0] & 0x08, 0);
    EXPECT_EQ((*second)[0] & 0x01, 0x01); // level 9020
}

// At 144 dpi the page and the dialogs it opens are rescaled from their
// 96-dpi designs: the page 487 x 357 becomes 731 x 536, the sleep timer's
// client area 330 x 224 becomes 495 x 336 and the cut position's 380 x 234
// becomes 570 x 351, each dialog with its frame around.
TEST_F(UtilityPageTest, AtHighResolutionThePageAndItsDialogsAreRescaled) {
    // The resolution is set before the sheet is opened again, so that the sheet and the page built
    // on it start out at 144 dpi.
    headless::SetScreenResolution(port::Resolution{144, 144});
    ASSERT_TRUE(OpenSheet(kLabel));
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0x40 | 0x100));
    auto page = Open(false);
    // The scale is 144 / 96 = 1.5 and halves round up: 487 * 1.5 = 730.5 gives 731, and 357 * 1.5
    // = 535.5 gives 536.
    EXPECT_EQ(page->windowSize(), (port::Size{731, 536}));
    const port::Size frame = headless::HeadlessDialog::kFrame;
    const struct {
        port::ControlId button;
        std::uint32_t dialog;
        port::ControlId close;
        port::Size client;
    } cases[] = {{1080, 279, 6003, {495, 336}}, {1084, 375, 9002, {570, 351}}};
    for (const auto& c : cases) {
        // Stays 0 x 0 if the dialog never opens, so the size check below fails in that case too.
        port::Size shown{};
        headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t id) {
            if (id != c.dialog) return;
            shown = d.windowSize();
            d.Click(c.close);
        });
        page->Click(c.button);
        // The table holds client areas while windowSize() covers the whole window, so the frame is
        // added on both axes.
        EXPECT_EQ(shown, (port::Size{c.client.width + frame.width, c.client.height + frame.height})) << c.dialog;
    }
    // The last driver refers to locals of the loop that are gone by now, so it must not stay
    // installed.
    headless::SetModalDriver({});
    headless::SetScreenResolution(std::nullopt);
}

// The dialogs the page opens name every label and group they show, and
// give each control its context help, from the model's texts.
TEST_F(UtilityPageTest, SettingDialogsShowTheirCaptionsAndContextHelp) {
    // Each row ties a mask bit to the button it shows, the dialog that button opens, the control
    // that closes it, and the controls to check. An empty caption list means that only the help
    // texts are checked for that dialog.
    const struct {
        std::uint32_t bit;
        port::ControlId button;
        std::uint32_t dialog;
        port::ControlId close;
        std::vector<port::ControlId> captions, help;
    } cases[] = {
        {0x40,
         1080,
         279,
         6003,
         {1120, 1326, 1220, 1223, 1327, 1290, 1325, 1226},
         {1221, 1222, 1290, 1224, 6001, 6003, 6004}},
        {0x100, 1084, 375, 9002, {1325, 9012, 1326, 1327, 9011, 1328}, {9006, 9005, 9000, 9001, 9002, 1258}},
        {0x2000, 1082, 5117, 6062, {}, {9029, 6067, 9018, 9019, 6061, 6062, 1259}},
        {0x400, 1092, 402, 1744, {}, {1702, 1704, 1706, 1709, 1711, 1741, 1742, 1744, 1745}},
        {0x8, 6006, 5110, 6050, {}, {1128, 1227, 1129, 6038, 1367, 1368, 1127, 6078, 6051, 1657, 6050}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, c.bit));
        auto page = Open(false);
        bool opened = false;
        headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t id) {
            if (id != c.dialog) return;
            // If the same dialog comes up again during one click, it is only closed, so its texts
            // are checked once and the click can end.
            if (opened) {
                d.Click(c.close);
                return;
            }
            opened = true;
            for (port::ControlId control : c.captions) {
                EXPECT_FALSE(d.Text(control).empty()) << c.dialog << ": caption of " << control;
            }
            for (port::ControlId control : c.help) {
                d.AskHelp(control);
                EXPECT_FALSE(d.popup().empty()) << c.dialog << ": help of " << control;
            }
            d.Click(c.close);
        });
        // Covers questions asked on the way to or from a dialog, so that they are answered with
        // Yes.
        headless::ScriptMessageBoxAnswers({port::kChoseYes, port::kChoseYes});
        page->Click(c.button);
        EXPECT_TRUE(opened) << c.dialog;
        // The driver holds references to this round's locals, so it is removed before they go out
        // of scope.
        headless::SetModalDriver({});
        // Called only to empty the list of shown messages before the next round.
        Shown();
    }
}

// A right-click on a visible, enabled control opens popup menu 391 with
// its one item 40002; choosing it shows the control's help text where the
// pointer was. Hidden or disabled controls and the dialog's background
// open no menu; a dismissed menu shows nothing.
TEST_F(UtilityPageTest, RightClickMenuShowsTheControlsHelpAtThePointer) {
    const port::Point at{300, 200};
    // Runs the whole right-click sequence on one control. It serves the page and the dialogs alike
    // and leaves the control enabled and visible, so the caller can go on using the window. A
    // failed ASSERT leaves only this lambda, not the test.
    const auto expectMenu = [&](headless::HeadlessDialog& d, port::ControlId control, std::uint32_t help,
                                const char* where) {
        SCOPED_TRACE(where);
        // The last argument is the command picked from the menu; 0, used further down, means that
        // the menu is dismissed.
        d.RightClick(control, at, 40002);
        const auto menus = d.TakePopupMenus();
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0].menu, 391u);
        ASSERT_EQ(menus[0].lines.size(), 1u);
        EXPECT_EQ(menus[0].lines[0].command, 40002);
        EXPECT_EQ(menus[0].lines[0].text, LoadText(ctx().model, 5520));
        EXPECT_EQ(menus[0].at.x, at.x);
        EXPECT_EQ(menus[0].at.y, at.y);
        EXPECT_EQ(d.popup(), LoadText(ctx().model, help));
        ASSERT_TRUE(d.popupPoint().has_value());
        EXPECT_EQ(d.popupPoint()->x, at.x);
        EXPECT_EQ(d.popupPoint()->y, at.y);
        // Clears the popup left by the first click. Otherwise the old help text would still be
        // there and the check after the dismissed menu could not tell that nothing new was shown.
        d.ShowHelpPopup(control, u"");
        d.RightClick(control, at, 0);
        EXPECT_EQ(d.TakePopupMenus().size(), 1u) << "the menu shows, dismissed";
        EXPECT_TRUE(d.popup().empty()) << "nothing chosen, nothing shown";
        // The menus were taken just above, so the list is empty again, and one check after the
        // three clicks covers all of them.
        d.RightClick(port::kWindow, at, 40002);
        d.Enable(control, false);
        d.RightClick(control, at, 40002);
        // Enabled again before it is hidden, so that the next click tests hiding alone.
        d.Enable(control, true);
        d.Show(control, false);
        d.RightClick(control, at, 40002);
        d.Show(control, true);
        EXPECT_TRUE(d.TakePopupMenus().empty()) << "background, disabled and hidden: no menu";
    };
    // One page serves all cases: the four bits show the buttons 1075, 1080, 1084 and 1082.
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0x1 | 0x40 | 0x100 | 0x2000));
    auto page = Open(false);
    expectMenu(*page, 1075, 5029, "utility page");
    const struct {
        port::ControlId button;
        std::uint32_t dialog;
        port::ControlId close, control;
        std::uint32_t help;
    } cases[] = {
        {1080, 279, 6003, 1221, 5470},
        {1084, 375, 9002, 9006, 5476},
        {1082, 5117, 6062, 6061, 5484},
    };
    for (const auto& c : cases) {
        bool opened = false;
        headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t id) {
            if (id != c.dialog) return;
            // The sequence runs only on the dialog's first appearance; closing it happens on each.
            if (!opened) expectMenu(d, c.control, c.help, std::to_string(c.dialog).c_str());
            opened = true;
            d.Click(c.close);
        });
        headless::ScriptMessageBoxAnswers({port::kChoseYes, port::kChoseYes});
        page->Click(c.button);
        EXPECT_TRUE(opened) << c.dialog;
        headless::SetModalDriver({});
        Shown();
    }
}

} // namespace
} // namespace ktr::test

namespace ktr::test {
namespace {

// Every button is painted with its picture from the resource library,
// those of D, Q, O and I under their own numbers too.
TEST_F(UtilityPageTest, ButtonsArePaintedWithTheirPictures) {
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0xFFFFFFFF));
    auto page = Open(false);
    for (const auto& b : UtilityButtons()) {
        const port::Dib dib = page->Paint(b.button);
        ASSERT_GT(dib.width, 0);
        // A grey of 240 in all three channels at the centre would mean that no picture was drawn
        // there.
        const port::Colour middle = dib.Pixel(dib.width / 2, dib.height / 2);
        EXPECT_FALSE(middle == (port::Colour{240, 240, 240})) << static_cast<char>(b.key);
    }
}

// A printer whose special settings cannot be read (printing to a file):
// the dialog opens with its boxes as the template has them, none checked.
TEST_F(UtilityPageTest, AFailedSpecialSettingsStartLeavesTheTemplatesBoxes) {
    ASSERT_TRUE(AddInstalled(u"Filed", u"FILE:"));
    ASSERT_TRUE(OpenSheet(u"Filed"));
    // Written after OpenSheet, because settings() goes to the printer of the current sheet; before
    // it, the mask would land on the fixture's first printer.
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0x2000));
    auto page = Open(false);
    bool opened = false;
    // Collects the checked controls, so a failure lists their numbers.
    std::vector<port::ControlId> checked;
    headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t id) {
        if (id != special_dialog::kTemplate) return;
        opened = true;
        for (const port::ControlId box : {special_dialog::kYobiFuto, special_dialog::kFanFold, special_dialog::kKosure,
                                          special_dialog::kLevel1, special_dialog::kLevel2, special_dialog::kLevel3}) {
            if (d.IsChecked(box)) checked.push_back(box);
        }
        d.Click(special_dialog::kClose);
    });
    ASSERT_TRUE(page->Click(1082));
    EXPECT_TRUE(opened);
    EXPECT_EQ(checked, std::vector<port::ControlId>{});
}

// The button pictures carry their numbers in the resource library: each
// button is painted with its normal picture, and its pressed one is there.
TEST_F(UtilityPageTest, EachButtonsPicturesHaveTheirOwnNumbers) {
    struct Case {
        port::ControlId button;
        std::uint32_t normal, pressed;
    };
    // The pressed number cannot be worked out from the normal one: 178 goes with 179, but 194 with
    // 191 and 184 with 177. Each pair is therefore listed.
    constexpr Case cases[] = {
        {1075, 178, 179}, {1076, 471, 472}, {1086, 180, 181}, {6006, 194, 191}, {1078, 193, 192}, {1079, 184, 177},
        {1080, 183, 182}, {1095, 202, 201}, {1081, 188, 187}, {1082, 186, 185}, {1084, 424, 425}, {1094, 200, 199},
        {1089, 481, 480}, {1091, 479, 478}, {1090, 477, 476}, {1092, 499, 498},
    };
    ASSERT_TRUE(settings().WriteDword(pd::APUI_DWBUTTONFLG, 0xFFFFFFFF));
    auto page = Open(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const auto normal = port::LoadBitmapResource(ctx().resources, c.normal);
        ASSERT_TRUE(normal.has_value());
        EXPECT_TRUE(port::LoadBitmapResource(ctx().resources, c.pressed).has_value());
        const port::Dib painted = page->Paint(c.button);
        // The expected picture is stretched to the painted size by the same canvas call, so
        // scaling brings no difference and pixels can be compared exactly.
        port::Dib expected = port::MakeDib(painted.width, painted.height);
        port::DibCanvas canvas(expected);
        canvas.StretchBitmap(*normal, {0, 0, painted.width, painted.height});
        // Every third pixel in both directions is compared (0, 3, 6 and so on), and the first
        // difference ends the test.
        for (std::int32_t y = 0; y < painted.height; y += 3) {
            for (std::int32_t x = 0; x < painted.width; x += 3)
                ASSERT_TRUE(painted.Pixel(x, y) == expected.Pixel(x, y));
        }
        // Held down: the pressed picture; with the focus: a focus rectangle.
        const auto pressed = port::LoadBitmapResource(ctx().resources, c.pressed);
        ASSERT_TRUE(pressed.has_value());
        // The first flag paints the button as held down, the second, used below, as having the
        // focus. For the pressed state only the centre pixel is compared.
        const port::Dib down = page->Paint(c.button, {true, false});
        port::Dib downExpected = port::MakeDib(down.width, down.height);
        port::DibCanvas downCanvas(downExpected);
        downCanvas.StretchBitmap(*pressed, {0, 0, down.width, down.height});
        EXPECT_TRUE(down.Pixel(down.width / 2, down.height / 2) == downExpected.Pixel(down.width / 2, down.height / 2));
        const port::Dib focused = page->Paint(c.button, {false, true});
        EXPECT_TRUE(focused.Pixel(3, 3) == (port::Colour{0, 0, 0})) << "the focus rectangle's corner";
    }
}

} // namespace
} // namespace ktr::test
