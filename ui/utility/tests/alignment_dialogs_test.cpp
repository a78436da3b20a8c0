// The head alignment dialogs driven as a person would from the utility
// page's H button: the paper checks, the steps of dialog 5110 with their
// ranges and slider, the record stored and read back from the simulated
// printer, and the detail dialog 5111 that follows on long paper. Button I
// and its colour-settings check sit here too, as the other administered
// button that checks the device mode before its dialog.
#include <gtest/gtest.h>

#include <functional>

#include "platform/modal_dialog.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/resources.h"
#include "ui/core/printer_settings.h"
#include "ui/utility/alignment_dialogs.h"
#include "ui/utility/head_alignment.h"
#include "ui/utility/status_library.h"
#include "ui/utility/tests/utility_fixture.h"
#include "ui/utility/utility_channel.h"
#include "ui/utility/utility_page.h"

namespace ktr::test {
namespace {

namespace ad = align_dialog;
namespace dd = detail_dialog;
// The two buttons under test: 6006 is button H, which runs dialogs 5110 and 5111, and 1089 is
// button I, which runs dialog 8003.
constexpr port::ControlId kAlignmentButton = 6006, kReceiptButton = 1089;

// The dialogs run, the wait dialogs left out.
std::vector<std::uint32_t> Without(std::vector<std::uint32_t> dialogs, std::uint32_t left) {
    // Takes out all occurrences and keeps the order of the rest, so {5110, 102, 5111} with 102
    // left out becomes {5110, 5111}. The vector is a copy, so the caller's list stays whole.
    std::erase(dialogs, left);
    return dialogs;
}

using Driver = std::function<void(headless::HeadlessDialog&, std::uint32_t)>;

// Drives both buttons through the real utility page. A test stores a record with SetRecord,
// presses a button with a driver that plays the dialogs, and then reads the result back from the
// simulated printer with PrinterRecord.
class AlignmentDialogTest : public UtilityFixture {
protected:
    void SetUp() override {
        UtilityFixture::SetUp();
        // Written during set-up because Press builds and opens a new page each time, and the flags
        // have to be in place before that.
        ASSERT_TRUE(Admin().WriteDword(pd::APUI_DWBUTTONFLG, 0x8 | 0x2000));
    }

    // Presses `button` on the utility page; `adjust` changes the device
    // mode the page took from the printer; `driver` plays each dialog.
    std::vector<std::uint32_t> Press(port::ControlId button, const std::function<void(DevMode&)>& adjust,
                                     const Driver& driver) {
        // The order matters. Opening the page fills ctx().working from the printer, so adjust has
        // to come after Open or its changes would be replaced. The driver must be set before
        // Click, since the dialogs run modally and are over by the time Click returns. The result
        // is the list of template ids that ran, wait dialogs (102) included.
        headless::HeadlessDialog page(UtilityPageTemplate());
        page.Open(MakePrinterUtilityPage());
        adjust(ctx().working);
        headless::SetModalDriver(driver);
        EXPECT_TRUE(page.Click(button));
        page.Close();
        return headless::TakeModalDialogs();
    }

    // Stores the 12 bytes and paper class 5 in the administered values, then sends them to the
    // printer with utility job 19, so both sides start out equal. Values below zero are given as
    // their byte, 0xC4 for -60. A failed ASSERT here ends this helper and not the test that called
    // it. Some drivers call it while a dialog is open, to change the record behind the dialog's
    // back.
    void SetRecord(std::vector<std::uint8_t> record) {
        ASSERT_TRUE(Admin().WriteBinary(pd::APUI_REGPOSITION, record));
        ASSERT_TRUE(Admin().WriteBinary(pd::APUI_REGPAPERTYPE, std::vector<std::uint8_t>{5}));
        ASSERT_TRUE(SendUtilityChannel(nullptr, ctx(), 19));
    }

    // Expects the result 1, which is neither kRegistrationUnreadable (-1) nor kRegistrationNone
    // (0). EXPECT is used because ASSERT cannot stand in a function that returns a value. The
    // signed bytes come back unsigned: -3 reads as 0xFD, which is how the expected records are
    // written.
    std::vector<std::uint8_t> PrinterRecord() {
        RegistrationRecord back{};
        EXPECT_EQ(AnalyzeRegistration(ctx(), back), 1);
        return {back.begin(), back.end()};
    }

    // Lengths are in tenths of a millimetre: 1000 is 100 mm. dmPaperLength is set apart from the
    // 1000 of currentPaper because it is what the tests vary to get the detail dialog: 1300 offers
    // it, 1200 does not. The paper kind is left as the page found it, so a test that depends on it
    // sets it afterwards.
    static void LargePaper(DevMode& dm, std::int16_t length) {
        dm.currentPaper.paperWidth = 1000;
        dm.currentPaper.paperLength = 1000;
        dm.currentPaper.leftMargin = dm.currentPaper.rightMargin = 0;
        dm.dmPaperLength = length;
    }
};

TEST_F(AlignmentDialogTest, PaperTooSmallForTheButton) {
    struct Case {
        std::uint32_t width, margins, length;
        std::int16_t inches;
        std::uint32_t message;
    };
    // The first two cases have the same paper and differ in the unit flag alone, which picks
    // message 4105 or 4104. The third is wider and has no margins, but with a length of 380 it is
    // refused as well.
    for (const Case& c : {Case{200, 10, 500, 0, 4105}, Case{200, 10, 500, 1, 4104}, Case{400, 0, 380, 0, 4105}}) {
        const auto dialogs = Press(
            kAlignmentButton,
            [&](DevMode& dm) {
                dm.currentPaper.paperWidth = c.width;
                dm.currentPaper.leftMargin = dm.currentPaper.rightMargin = c.margins;
                dm.currentPaper.paperLength = c.length;
                dm.inchUnits = c.inches;
            },
            [](headless::HeadlessDialog&, std::uint32_t) {});
        // The paper is checked before any dialog opens, so the driver has nothing to do and the
        // list stays empty. The one expected message also shows that nothing is left over from the
        // case before.
        EXPECT_TRUE(dialogs.empty());
        EXPECT_EQ(Shown(), std::vector<std::string>{Message(c.message)}) << c.width << " " << c.length;
    }
}

TEST_F(AlignmentDialogTest, StepsReadingsAndSetRoundTripThenTheDetailDialog) {
    // R3 = 10 and R9 = 3 are what narrow the first two readings: a1 may go up to 32 - 10 = 22
    // instead of 32.
    SetRecord({2, 0, 0, 10, 0, 0, 0, 0, 0, 3, 0, 0});
    std::vector<std::string> seen;
    auto note = [&](bool ok, const std::string& what) {
        if (!ok) seen.push_back(what);
    };
    // Kept outside the driver so that the test also fails when dialog 5110 never ran or never got
    // as far as its set.
    bool detailOffered = false;
    // Called once for each dialog that opens and told apart by the template id. Wait dialogs match
    // neither branch and are left alone.
    const Driver driver = [&](headless::HeadlessDialog& d, std::uint32_t templateId) {
        if (templateId == ad::kTemplate) {
            note(d.IsEnabled(ad::kPrint) && !d.IsEnabled(ad::kEntries[0].edit) && !d.IsEnabled(ad::kDetail),
                 "step 1 controls");
            // Each of the three steps has its own radio group, and 1129, 1130 and 1131 are their
            // first choices. 1136 is the second choice of step 2, so it must be off.
            note(d.IsChecked(1129) && d.IsChecked(1130) && d.IsChecked(1131) && !d.IsChecked(1136),
                 "radios 1129, 1130 and 1131 checked at the start");
            for (const auto& e : ad::kEntries) note(d.Text(e.edit) == u"0", "every reading 0 at the start");
            d.Click(ad::kPrint); // Yes to printing, Yes it printed
            note(d.IsChecked(1129) && d.IsEnabled(6038) && d.State(6042)->readOnly && !d.IsEnabled(6043) &&
                     !d.IsEnabled(ad::kPrint),
                 "step 2 controls");
            d.Type(6038, u"30"); // a1 within -32 to 32 - R3 = 22
            note(d.Text(6038) == u"22", "a1 clamped to 22");
            // The slider runs against the reading: position = 32 - reading, so 22 stands at 10 and
            // position 33 means -1.
            note(d.Position(ad::kSlider) == 32 - 22, "slider follows a1");
            // Choosing a radio makes its entry the current one. 6042 opens for typing and 6038,
            // current until now, turns read-only but keeps its 22.
            d.Click(1136);
            note(d.IsEnabled(6042) && !d.State(6042)->readOnly && d.State(6038)->readOnly, "b1 current");
            d.ScrollTo(ad::kSlider, 33); // b1 = 32 - 33
            note(d.Text(6042) == u"-1", "slider drives b1");
            // On to step 3, with 6041 for a and, after radio 1137, 6061 for b. 1370 then leads to
            // step 4 with its four entries 6049, 6054, 6063 and 6065. The a readings are thus 22,
            // 1, -2, 4 and the b readings -1, 2, 0, 1.
            d.Click(1368);
            d.Type(6041, u"1");
            d.Click(1137);
            d.Type(6061, u"2");
            d.Click(1370);
            d.Type(6049, u"-2");
            d.Click(1133);
            d.Type(6054, u"4");
            d.Click(1138);
            d.Type(6063, u"0");
            d.Click(1139);
            d.Type(6065, u"1");
            d.Click(ad::kSet); // Yes to setting
            note(d.IsEnabled(ad::kPrint), "back to step 1");
            // Read after the set, because the detail button is disabled when the dialog opens.
            // Clicking it ends 5110, and 5111 runs next with the record just stored.
            detailOffered = d.IsEnabled(ad::kDetail) && d.IsEnabled(ad::kDetailCaption);
            if (detailOffered) d.Click(ad::kDetail);
            return;
        }
        if (templateId == dd::kTemplate) {
            // Every instruction and step caption of 5111 reads something.
            for (port::ControlId caption : {6501u, 6513u, 6515u, 6516u, 6517u}) {
                note(!d.Text(caption).empty(), "5111 caption " + std::to_string(caption));
            }
            // Printing moves 5111 to step 2, where row 0 can be edited. Rows 1 and 2 share step 3,
            // which kNext opens.
            d.Click(dd::kPrint);
            const auto& rows = dd::kRows;
            note(d.IsChecked(rows[0].radio) && d.IsEnabled(rows[0].edits[2]) && !d.IsEnabled(rows[1].radio),
                 "detail step 2");
            d.Type(rows[0].edits[0], u"1");
            d.Type(rows[0].edits[1], u"1");
            // The sum 4 divided by 3 is 1.33, which gives the mean 1.
            d.Type(rows[0].edits[2], u"2"); // mean 1
            d.Click(dd::kNext);
            d.Type(rows[1].edits[0], u"-2");
            d.Type(rows[1].edits[1], u"-2");
            // The sum -5 divided by 3 is -1.67, which gives -2. Cutting off the fraction would
            // give -1 and a different record.
            d.Type(rows[1].edits[2], u"-1"); // mean -2
            d.Click(rows[2].radio);
            d.Type(rows[2].edits[0], u"20"); // cut to the limit 8
            note(d.Text(rows[2].edits[0]) == u"8", "detail reading cut to 8");
            // Puts the row back to three zeros after the limit was tried, so that its mean is 0
            // and the expected record holds.
            d.Type(rows[2].edits[0], u"0");
            d.Click(dd::kSet);
            d.Click(dd::kClose); // Yes to closing
        }
    };
    const auto dialogs = Press(
        kAlignmentButton, [](DevMode& dm) { LargePaper(dm, 1300); }, driver);
    // GoogleTest evaluates the streamed part only when the check fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(seen.empty()) << seen.front();
    EXPECT_TRUE(detailOffered);
    EXPECT_EQ(Without(dialogs, 102), (std::vector<std::uint32_t>{ad::kTemplate, dd::kTemplate}));
    // Dialog 5110 folded a = 22, 1, -2, 4 and b = -1, 2, 0, 1 into the
    // record; 5111 then the means 1, -2 and 0 into its first group.
    const std::vector<std::uint8_t> after5110 = {21, 21, 25, 32, 0, 0, 0xFD, 0xFD, 0xFE, 2, 0, 0};
    // Against the record 5110 left, the means 1, -2 and 0 lower the first three bytes from 21, 21,
    // 25 to 18, 20, 24 and leave the others as they were. R3 is 10 + 22 = 32 and R9 is 3 - 1 = 2.
    // 0xFD and 0xFE are -3 and -2.
    const std::vector<std::uint8_t> after5111 = {18, 20, 24, 32, 0, 0, 0xFD, 0xFD, 0xFE, 2, 0, 0};
    // The administered value and the printer are compared separately, since a set has to update
    // both: a record stored but not sent would pass the first check and fail the second.
    EXPECT_EQ(Admin().Bytes(pd::APUI_REGPOSITION), after5111);
    EXPECT_EQ(PrinterRecord(), after5111);
    const auto shown = Shown();
    // Counted and not compared as a whole list, because the questions about printing, setting and
    // closing appear among the messages too.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), Message(4018)), 2) << after5110.size();
}

TEST_F(AlignmentDialogTest, ExtendedRecordWidensTheReadingsAndShortPaperOffersNoDetail) {
    SetRecord({70, 0, 0, 0xC4, 0, 0, 0, 0, 0, 0, 0, 0}); // R0 = 70, R3 = -60
    ASSERT_EQ(PrinterRecord()[0], 70);
    // Both start at the opposite of what is expected, so a dialog that never opens fails the test.
    bool widened = false, detail = true;
    Press(
        kAlignmentButton, [](DevMode& dm) { LargePaper(dm, 1200); },
        [&](headless::HeadlessDialog& d, std::uint32_t templateId) {
            if (templateId != ad::kTemplate) return;
            d.Click(ad::kPrint);
            // The range keeps R3 + a1 within -32 to 32: with R3 = -60 that is -60 + 28 = -32 up to
            // -60 + 92 = 32. The 90 fits and stays as typed.
            d.Type(6038, u"90"); // 28 to 92: no longer cut to 32
            const std::u16string before = d.Text(6038);
            d.ScrollTo(ad::kSlider, 0); // no longer drives the reading
            widened = before == u"90" && d.Text(6038) == u"90";
            d.Click(1368);
            d.Click(1370);
            d.Click(ad::kSet);
            // Has to be read after the set. Before it the button is disabled on long paper too,
            // and the check would prove nothing about the length of 1200.
            detail = d.IsEnabled(ad::kDetail);
            d.Click(ad::kClose);
        });
    EXPECT_TRUE(widened);
    EXPECT_FALSE(detail);
    // -60 + 90 = 30.
    EXPECT_EQ(PrinterRecord()[3], 30); // R3 + a1 within -127 to 127
}

// Only the caption of the paper's class is enabled: 1200 (texts 4530,
// 4533) for class 6, 1198 (4531, 4534) for class 5, 1199 (4532, 4535) for
// class 4; continuous media hide 1199.
TEST_F(AlignmentDialogTest, TheClassCaptionOfThePaperIsTheOneEnabled) {
    struct Case {
        const char* paper;
        std::uint16_t kind;
        std::uint32_t width, liner;
        std::int16_t length, inches;
        port::ControlId enabled;
    };
    // For labels the width counts together with both liners: 600 + 2 * 20 = 640 gives class 5. For
    // continuous media (kind 0x80) the length decides: both cases are 1000 wide, yet 1000 long
    // gives class 5 and 900 long gives class 6.
    const Case cases[] = {
        {"100 mm die-cut label", 0, 1000, 0, 1000, 0, 1199},
        {"60 mm label with 2 mm liners (640)", 0, 600, 20, 1000, 0, 1198},
        {"30 mm label", 1, 300, 0, 1000, 1, 1200},
        {"continuous, 100 mm long", 0x80, 1000, 0, 1000, 0, 1198},
        {"continuous, 90 mm long", 0x80, 1000, 0, 900, 0, 1200},
    };
    // In the order of their texts, so that the index i leads from 4530 or 4533 to the caption's
    // own text.
    constexpr port::ControlId captions[] = {1200, 1198, 1199};
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        Press(
            kAlignmentButton,
            [&](DevMode& dm) {
                // Comes first because it sets the width to 1000 and would overwrite the width of
                // the case.
                LargePaper(dm, c.length);
                dm.currentPaper.paperKind = c.kind;
                dm.currentPaper.paperWidth = c.width;
                dm.currentPaper.leftLiner = dm.currentPaper.rightLiner = c.liner;
                dm.inchUnits = c.inches;
            },
            [&](headless::HeadlessDialog& d, std::uint32_t templateId) {
                if (templateId != ad::kTemplate) return;
                for (std::size_t i = 0; i < 3; ++i) {
                    // The inch texts lie three above the metric ones: for i = 2 they are 4532 and
                    // 4535. The 30 mm case is the one that covers the inch set.
                    const std::uint32_t text = (c.inches ? 4533 : 4530) + static_cast<std::uint32_t>(i);
                    if (d.Text(captions[i]) != LoadText(ctx().model, text))
                        seen.push_back("text of " + std::to_string(i));
                    // Compared both ways, so a second enabled caption is reported as well as a
                    // missing one.
                    if (d.IsEnabled(captions[i]) != (captions[i] == c.enabled))
                        seen.push_back("enabled " + std::to_string(captions[i]));
                }
                if (d.IsShown(1199) != ((c.kind & 0x80) == 0)) seen.push_back("1199 shown");
                d.Click(ad::kClose);
            });
        EXPECT_EQ(seen, std::vector<std::string>{}) << c.paper;
    }
}

// A new printer holds its factory values, all zero: alignment starts on
// them, and Set asks message 4013, which is not the print question.
TEST_F(AlignmentDialogTest, ANewPrinterStartsFromItsFactoryValues) {
    // No SetRecord here. The printer still answers with the result 1, so twelve zeros count as a
    // record and not as none.
    EXPECT_EQ(PrinterRecord(), std::vector<std::uint8_t>(12, 0));
    bool stepTwo = false;
    Press(
        kAlignmentButton, [](DevMode& dm) { LargePaper(dm, 1000); },
        [&](headless::HeadlessDialog& d, std::uint32_t templateId) {
            if (templateId != ad::kTemplate) return;
            d.Click(ad::kPrint);
            // Reaching step 2 shows that the zeros were accepted as a starting point, since the
            // entries stay disabled until the pattern has been printed.
            stepTwo = d.IsEnabled(6038) && !d.IsEnabled(ad::kPrint);
            d.Type(6038, u"3");
            d.Click(1368);
            d.Click(1370);
            d.Click(ad::kSet);
            d.Click(ad::kClose);
        });
    EXPECT_TRUE(stepTwo);
    const auto shown = Shown();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), Message(4076)), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), Message(4013)), 1);
    // The messages are counted by their text. If 4013 and 4012 read the same, the count above
    // could not tell the set question from the print question.
    EXPECT_NE(Message(4013), Message(4012));
    EXPECT_EQ(PrinterRecord()[3], 3); // R3 + a1
}

// The pattern pictures: 5110 shows bitmap 429 (wide) before printing and
// 426 after, with the current entry's part marked in red once printed;
// 5111 shows 485 and 483, marking the current reading's row. The picture
// of the paper's class is the highlighted one.
TEST_F(AlignmentDialogTest, ThePatternPicturesAndTheirMarks) {
    SetRecord({2, 0, 0, 10, 0, 0, 0, 0, 0, 3, 0, 0});
    std::vector<std::string> seen;
    auto note = [&](bool ok, const std::string& what) {
        if (!ok) seen.push_back(what);
    };
    // Yields an empty value when the resource is missing, which is why the callers test it before
    // they use the picture.
    const auto bitmap = [&](std::uint32_t id) { return port::LoadBitmapResource(ctx().resources, id); };
    // The picture's pixel at (x, y) of the bitmap, the bitmap centred at 96 dpi.
    const auto at = [](const port::Dib& painted, const port::Dib& picture, std::int32_t x, std::int32_t y) {
        // Half the difference in size is the picture's offset in the control: a picture 264 wide
        // in a control 300 wide starts at x = 18.
        return painted.Pixel((painted.width - picture.width) / 2 + x, (painted.height - picture.height) / 2 + y);
    };
    constexpr port::Colour red{255, 0, 0};
    const Driver driver = [&](headless::HeadlessDialog& d, std::uint32_t templateId) {
        if (templateId == ad::kTemplate) {
            const auto before = bitmap(429), after = bitmap(426);
            note(before && after && before->width == 264 && before->height == 270, "bitmaps 429 and 426");
            if (!before || !after) return;
            const port::Dib first = d.Paint(ad::kPicture);
            // The second condition rules out an easy match: if the bitmap were white at this
            // point, a control with nothing drawn on it could pass.
            note(at(first, *before, 8, 6) == before->Pixel(8, 6) &&
                     !(before->Pixel(8, 6) == port::Colour{255, 255, 255}),
                 "429 shown before printing");
            // A 100 mm label is of class 4: the third picture is highlighted.
            const port::Dib wide = d.Paint(ad::kClassPictures[2]), narrow = d.Paint(ad::kClassPictures[0]);
            note(!(wide.Pixel(1, 1) == narrow.Pixel(1, 1)), "the class picture of the paper is highlighted");
            d.Click(ad::kPrint);
            const port::Dib marked = d.Paint(ad::kPicture);
            // x = 100 crosses the horizontal lines of the two boxes. The point (8, 60) checked
            // below lies on a side, which has to keep its own colour.
            note(at(marked, *after, 100, 6) == red && at(marked, *after, 100, 129) == red &&
                     at(marked, *after, 100, 139) == red,
                 "1129: the top and bottom lines of both boxes");
            note(!(at(marked, *after, 8, 60) == red), "not the sides");
            // Goes through the steps with all readings at 0, because the detail button is enabled
            // only by a set.
            d.Click(1368);
            d.Click(1370);
            d.Click(ad::kSet);
            d.Click(ad::kDetail);
            return;
        }
        if (templateId == dd::kTemplate) {
            const auto after = bitmap(483);
            note(bitmap(485).has_value() && after.has_value() && bitmap(484) && bitmap(482), "bitmaps 482 to 485");
            if (!after) return;
            d.Click(dd::kPrint);
            const port::Dib marked = d.Paint(dd::kPicture);
            // In 5111 the whole frame is marked, unlike in 5110: x = 100 tests the top and bottom
            // lines, y = 35 the left and right ones.
            note(at(marked, *after, 100, 29) == red && at(marked, *after, 100, 42) == red &&
                     at(marked, *after, 30, 35) == red && at(marked, *after, 245, 35) == red,
                 "6551: x 30 to 245, rows 29 to 42");
            note(!(at(marked, *after, 100, 117) == red), "only the current reading");
            d.Click(dd::kClose);
        }
    };
    Press(
        kAlignmentButton,
        [](DevMode& dm) {
            LargePaper(dm, 1300);
            dm.currentPaper.paperKind = 1;
        },
        driver);
    EXPECT_EQ(seen, std::vector<std::string>{});
}

// Set folds the readings in the range the dialog worked in since its
// pattern print, even when the record read at set time would be extended;
// a second pattern print sends the class the printer reported after the
// first; in 5111 the slider drives the reading being edited.
TEST_F(AlignmentDialogTest, SetKeepsTheDialogsRangeAndAPrintAgainSendsThePrintersClass) {
    SetRecord({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // the printer reports class 5
    bool detailRan = false;
    std::vector<std::string> seen;
    auto note = [&](bool ok, const std::string& what) {
        if (!ok) seen.push_back(what);
    };
    const Driver driver = [&](headless::HeadlessDialog& d, std::uint32_t templateId) {
        if (templateId == ad::kTemplate) {
            // SetRecord has already sent paper class 5 and this value is still 0, so it tells
            // which class went out with a pattern print.
            note(device().Settings().registrationPaperType == 0, "nothing sent yet");
            d.Click(ad::kPrint);
            note(device().Settings().registrationPaperType == 4, "the first print sends the paper's class 4");
            d.Click(1367); // back to step 1
            d.Click(ad::kPrint);
            note(device().Settings().registrationPaperType == 5, "the second sends the printer's class 5");
            d.Type(6038, u"20"); // a1
            // The printer's record changes: R0 = 70 would be extended, R3 = 30.
            SetRecord({70, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0});
            d.Click(1368);
            d.Click(1370);
            d.Click(ad::kSet);
            d.Click(ad::kDetail);
            return;
        }
        if (templateId == dd::kTemplate) {
            detailRan = true;
            d.Click(dd::kPrint);
            // Typing makes 6553 the reading being edited. The slider must then write there and
            // leave 6551, the first of the row, at 0.
            d.Type(6553, u"1");         // the second reading of row 6585 is edited
            d.ScrollTo(dd::kSlider, 5); // 8 - 5 = 3
            note(d.Text(6553) == u"3" && d.Text(6551) == u"0", "the slider writes the edited reading");
            d.Click(dd::kClose);
        }
    };
    Press(
        kAlignmentButton,
        [](DevMode& dm) {
            LargePaper(dm, 1300);
            dm.currentPaper.paperKind = 1;
        },
        driver);
    EXPECT_EQ(seen, std::vector<std::string>{});
    // 30 + 20 = 50 is cut to 32. In the extended range, which reaches 127, the 50 would have been
    // stored, so this number tells the two ranges apart.
    EXPECT_EQ(PrinterRecord()[3], 32) << "R3 + a1 = 50 within -32 to 32: the dialog's range was the normal one";
    EXPECT_TRUE(detailRan);
}

// The readings' edit boxes take 3 characters in 5110 (2 with the narrow
// pattern) and 2 in 5111 (4 in extended range); entering a step puts the
// focus on the current edit with its text selected, a set puts it on the
// close button; in 5111 focusing an edit makes its reading current, and
// the slider then writes that reading.
TEST_F(AlignmentDialogTest, ReadingEditsTheirLengthsAndTheFocus) {
    SetRecord({2, 0, 0, 10, 0, 0, 0, 0, 0, 3, 0, 0});
    std::vector<std::string> seen;
    auto note = [&](bool ok, const std::string& what) {
        if (!ok) seen.push_back(what);
    };
    const auto focusedWithText = [](headless::HeadlessDialog& d, port::ControlId edit) {
        // An empty edit has an empty selection, and the two would compare equal, so the text must
        // also be there.
        return d.focused() == edit && !d.Text(edit).empty() && d.SelectedText(edit) == d.Text(edit);
    };
    // The driver captures these by reference and serves all three presses, which set them
    // beforehand to choose the expected values.
    bool narrow = false, extended = false;
    const Driver driver = [&](headless::HeadlessDialog& d, std::uint32_t templateId) {
        if (templateId == ad::kTemplate) {
            d.Click(ad::kPrint);
            note(focusedWithText(d, 6038), "step 2: the focus on 6038, its text selected");
            d.Type(6038, u"-123");
            note(d.Text(6038) == (narrow ? u"-1" : u"-12"), narrow ? "2 characters" : "3 characters");
            d.Click(1368);
            note(focusedWithText(d, 6041), "step 3: the focus on 6041");
            d.Click(1370);
            note(focusedWithText(d, 6049), "step 4: the focus on 6049");
            d.Type(6049, u"1234");
            note(d.Text(6049) == (narrow ? u"8" : u"32"), "12 (3 characters) cut to 8 or 123 to 32");
            d.Click(1133);
            // Sent as a command and not as a click, so that the focus is still on the edit when
            // the set begins and its move to the close button is the dialog's doing.
            d.SendCommand(ad::kSet); // Enter, the focus still on 6054
            note(d.focused() == ad::kClose, "after set the focus on 6050");
            // Takes whichever way out this paper offers, so the same driver serves the wide and
            // the narrow pattern.
            if (d.IsEnabled(ad::kDetail)) {
                d.Click(ad::kDetail);
            } else {
                d.Click(ad::kClose);
            }
            return;
        }
        if (templateId != dd::kTemplate) return;
        // Sent after 5110 has closed and before 5111 prints. 5110 therefore still works in its
        // normal range, as its checks expect, and 5111 meets R0 = 70 at its print and goes into
        // extended range.
        if (extended) SetRecord({70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        d.Click(dd::kPrint);
        const auto& row = dd::kRows[0];
        note(focusedWithText(d, row.edits[0]), "5111 step 2: the focus on 6551, its text selected");
        d.Type(row.edits[1], u"-1234");
        // -1 with 2 characters; -123 with 4, cut to the limit 8.
        note(d.Text(row.edits[1]) == (extended ? u"-8" : u"-1"), extended ? "4 characters" : "2 characters");
        if (!extended) {
            // The focus alone must change the current reading, with nothing typed. The slider
            // position 5 then writes 8 - 5 = 3 here and leaves the other two readings as they
            // were.
            ASSERT_TRUE(d.Focus(row.edits[2]));
            ASSERT_TRUE(d.ScrollTo(dd::kSlider, 5)); // 8 - 5 = 3
            note(d.Text(row.edits[2]) == u"3" && d.Text(row.edits[0]) == u"0" && d.Text(row.edits[1]) == u"-1",
                 "the slider writes the reading whose edit had the focus");
            // Going back to the first reading must also move the slider, from 5 to 8 - 0 = 8.
            // Otherwise the next movement would start from the wrong reading.
            ASSERT_TRUE(d.Focus(row.edits[0]));
            note(d.Position(dd::kSlider) == 8, "the slider shows the focused reading, 8 - 0");
            ASSERT_TRUE(d.ScrollTo(dd::kSlider, 10));
            note(d.Text(row.edits[0]) == u"-2", "8 - 10");
            d.Click(dd::kNext);
            note(focusedWithText(d, dd::kRows[1].edits[0]), "step 3: the focus on 6556");
            d.SendCommand(dd::kSet);
            note(d.focused() == dd::kClose, "after set the focus on the close button");
        }
        d.Click(dd::kClose);
    };
    for (const bool n : {false, true}) {
        narrow = n;
        Press(
            kAlignmentButton,
            [&](DevMode& dm) {
                LargePaper(dm, 1300);
                // Set after LargePaper, which makes the paper 1000 wide.
                if (narrow) dm.currentPaper.paperWidth = 707; // below 708: the narrow pattern
            },
            driver);
    }
    // The loop ends with narrow set to true, and the driver would go on expecting the shorter
    // texts.
    narrow = false;
    extended = true;
    Press(
        kAlignmentButton, [](DevMode& dm) { LargePaper(dm, 1300); }, driver);
    EXPECT_EQ(seen, std::vector<std::string>{});
}

// Entering a step marks the current entry's range on the slider (32 -
// upper to 32 - lower; 127 - in extended range); the step's other entries
// stay enabled but read-only; back to step 1 clears the mark and puts the
// focus on the print button, as back does in 5111.
TEST_F(AlignmentDialogTest, TheSliderMarksTheRangeAndTheOtherEntriesAreReadOnly) {
    std::vector<std::string> seen;
    auto note = [&](bool ok, const std::string& what) {
        if (!ok) seen.push_back(what);
    };
    const auto marked = [](headless::HeadlessDialog& d, port::ControlId slider, std::int32_t first, std::int32_t last) {
        // Compares both ends and the selection flag, since the ends alone do not show whether a
        // mark is displayed.
        const auto* s = d.State(slider);
        return s->trackSelected && s->trackFirst == first && s->trackLast == last;
    };
    bool extended = false;
    const Driver driver = [&](headless::HeadlessDialog& d, std::uint32_t templateId) {
        if (templateId == ad::kTemplate) {
            note(!d.State(ad::kSlider)->trackSelected, "step 1: no selection");
            d.Click(ad::kPrint);
            if (extended) {
                // R3 = -60: a1 from 28 to 92, marked 127 - 92 to 127 - 28.
                note(marked(d, ad::kSlider, 35, 99), "extended: 1129 marked 35 to 99");
                d.Click(ad::kClose);
                return;
            }
            // R3 = 10: a1 from -32 to 22, marked 32 - 22 to 32 + 32.
            note(marked(d, ad::kSlider, 10, 64), "1129 marked 10 to 64");
            note(d.IsEnabled(6042) && d.State(6042)->readOnly && !d.IsEnabled(6043),
                 "6042 read-only, its up-down disabled");
            // Type reports false when the edit takes no input. The text is checked too, to show
            // that the reading did not change.
            note(!d.Type(6042, u"5") && d.Text(6042) == u"0", "nothing typed into 6042");
            d.Click(1136);
            // R9 = 3: b1 from -30 to 27, marked 5 to 62.
            note(marked(d, ad::kSlider, 5, 62), "1136 marked 5 to 62");
            note(d.IsEnabled(6038) && d.State(6038)->readOnly && !d.IsEnabled(6039) && !d.State(6042)->readOnly &&
                     d.IsEnabled(6043),
                 "6038 read-only once 1136 is current");
            note(d.Type(6042, u"7") && d.Text(6042) == u"7", "6042 takes the reading");
            d.Click(1368);
            // Entries of a step that is not open are disabled, while those of the open step that
            // are not current stay enabled and read-only. 6042 passes from the second state to the
            // first here.
            note(d.IsEnabled(6061) && d.State(6061)->readOnly && !d.IsEnabled(6042), "step 3: 6061 read-only");
            // 1369 leads from step 3 to step 2, and the first back button from there to step 1.
            d.Click(1369);
            d.Click(ad::kBack[0]);
            note(d.IsEnabled(ad::kPrint) && d.focused() == ad::kPrint, "back to step 1: the focus on 1128");
            note(!d.State(ad::kSlider)->trackSelected && !d.IsEnabled(ad::kSlider), "back to step 1: no selection");
            // After going back, the pattern has to be printed again before the steps open. The set
            // at their end is what enables the detail button.
            d.Click(ad::kPrint);
            d.Click(1368);
            d.Click(1370);
            d.Click(ad::kSet);
            d.Click(ad::kDetail);
            return;
        }
        if (templateId != dd::kTemplate) return;
        d.Click(dd::kPrint);
        note(d.State(dd::kSlider)->trackSelected, "5111 step 2: the row's range marked");
        d.Click(dd::kNext);
        // Row 1 is the current one in step 3, so row 2 of the same step is the one to find
        // read-only.
        note(d.IsEnabled(dd::kRows[2].edits[0]) && d.State(dd::kRows[2].edits[0])->readOnly,
             "5111 step 3: row 6587 read-only");
        // Back one step at a time, from 3 to 2 and then to 1, each step with its own button.
        d.Click(dd::kBack[1]);
        d.Click(dd::kBack[0]);
        note(d.focused() == dd::kPrint, "5111 back to step 1: the focus on 6502");
        d.Click(dd::kClose);
    };
    // Stored before the press, because the ranges checked by the driver come from this record.
    SetRecord({2, 0, 0, 10, 0, 0, 0, 0, 0, 3, 0, 0});
    Press(
        kAlignmentButton, [](DevMode& dm) { LargePaper(dm, 1300); }, driver);
    extended = true;
    SetRecord({70, 0, 0, 0xC4, 0, 0, 0, 0, 0, 0, 0, 0}); // R0 = 70, R3 = -60
    Press(
        kAlignmentButton, [](DevMode& dm) { LargePaper(dm, 1300); }, driver);
    EXPECT_EQ(seen, std::vector<std::string>{});
}

// The exact means are 1.33, -1.67, 1.67 and -1.33. The two negative cases matter most: cutting off
// the fraction would turn -1.67 into -1, and rounding down would turn -1.33 into -2.
TEST(DetailAlignmentRules, MeansRoundHalfAwayFromZero) {
    EXPECT_EQ(MeanOfThree(1, 1, 2), 1);
    EXPECT_EQ(MeanOfThree(-2, -2, -1), -2);
    EXPECT_EQ(MeanOfThree(1, 2, 2), 2); // 5 / 3
    EXPECT_EQ(MeanOfThree(-1, -1, -2), -1);
}

TEST_F(AlignmentDialogTest, ReceiptRegistrationNeedsPlainColourSettings) {
    struct Case {
        const char* name;
        std::function<void(ColourBlock&)> change;
        bool allowed;
    };
    // Each change touches one field. The vivid pair shows that 1 is refused and 2 is not, and the
    // target pair that bit 0 counts and not the whole value: 4 leaves that bit at 0 and is
    // allowed.
    const Case cases[] = {
        {"default", [](ColourBlock&) {}, true},
        {"matching off", [](ColourBlock& c) { c.matchingOff = 1; }, false},
        {"monochrome", [](ColourBlock& c) { c.monochrome = 1; }, false},
        {"vivid", [](ColourBlock& c) { c.vivid = 1; }, false},
        {"vivid 2", [](ColourBlock& c) { c.vivid = 2; }, true},
        {"sharpness", [](ColourBlock& c) { c.sharpness = 1; }, false},
        {"target bit 0", [](ColourBlock& c) { c.targetFlags = 1; }, false},
        {"target value 4", [](ColourBlock& c) { c.targetFlags = 4; }, true},
    };
    for (const auto& c : cases) {
        const auto dialogs = Press(
            kReceiptButton,
            [&](DevMode& dm) {
                // All five fields are zeroed first, so the case's own change is the only reason
                // left for a refusal, whatever the printer's device mode held.
                dm.colourBlock.matchingOff = dm.colourBlock.monochrome = dm.colourBlock.vivid = 0;
                dm.colourBlock.sharpness = dm.colourBlock.targetFlags = 0;
                c.change(dm.colourBlock);
            },
            [](headless::HeadlessDialog& d, std::uint32_t) { d.SendCommand(port::kCommandCancel); });
        const auto shown = Shown();
        if (c.allowed) {
            // An allowed case must open 8003 and nothing else; the driver cancels it at once. A
            // refused case shows message 4111 and opens no dialog.
            EXPECT_EQ(dialogs, std::vector<std::uint32_t>{8003}) << c.name;
        } else {
            EXPECT_TRUE(dialogs.empty()) << c.name;
            EXPECT_EQ(shown, std::vector<std::string>{Message(4111)}) << c.name;
        }
    }
}

} // namespace
} // namespace ktr::test
