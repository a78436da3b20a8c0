// The receipt-colour registration dialog in the headless host, and its
// chart printed end to end: the command stream the printer's file port
// received is decoded and each patch found where the chart puts it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "gd/stream/page_planes.h"
#include "platform/message_box.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "ui/colour/receipt_colours.h"
#include "ui/colour/receipt_registration.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/screen_dpi.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

using namespace registration;

// The ids don't run in the order of the colours: green is 1259 and blue 1258. Only red has its
// trackbar and up-down named here, as the tests follow the linked controls through red alone.
constexpr port::ControlId kRed = 1257, kGreen = 1259, kBlue = 1258, kRedTrack = 1226, kRedSpin = 1331;

// Runs the dialog on top of a started document sheet and owns it, so a test only holds a
// reference, which lasts until the next Open or TearDown. The chart goes to a file in the store's
// folder, which lets a test read back what was printed.
class ReceiptRegistrationDialog : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        ASSERT_EQ(StartDocumentSheet(), 1);
        // Drops whatever the sheet's start showed, so that it is not counted among the dialog's
        // messages.
        headless::TakeShownMessages();
    }
    headless::HeadlessDialog& Open() {
        dialog_ = std::make_unique<headless::HeadlessDialog>(ReceiptRegistrationTemplate(), nullptr, true);
        // The callback is the only writer of ended_, so a test can tell a dialog that closed from
        // one that stayed open.
        dialog_->Open(MakeReceiptRegistration(*CurrentSheet(), [this](port::Dialog&, std::int32_t c) { ended_ = c; }));
        return *dialog_;
    }
    void TearDown() override {
        // The dialog was made from the current sheet, so it is closed and destroyed before the
        // base fixture takes its own state down.
        if (dialog_) dialog_->Close();
        dialog_.reset();
        SheetFixture::TearDown();
    }
    std::filesystem::path Output() const { return store_.folder() / "out.prn"; }
    // Returns an empty vector when the file is missing, so "nothing printed" needs no case of its
    // own. The stream-buffer iterators copy raw bytes, where formatted reading would skip
    // whitespace values.
    std::vector<std::uint8_t> Printed() const {
        std::ifstream in(Output(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Prints the 25-patch chart around (250, 128, 3) with step 5.
    void PrintChart(headless::HeadlessDialog& d) {
        // Works only while the chart controls are enabled, that is before a chart is printed or
        // after one is registered or abandoned. A failed ASSERT leaves this helper only; the
        // calling test runs on.
        ASSERT_TRUE(d.Type(kRed, u"250"));
        ASSERT_TRUE(d.Type(kGreen, u"128"));
        ASSERT_TRUE(d.Type(kBlue, u"3"));
        ASSERT_TRUE(d.Pick(kStep, 0));
        ASSERT_TRUE(d.Click(kPrint));
    }

    std::unique_ptr<headless::HeadlessDialog> dialog_;
    std::int32_t ended_ = 0;
};

TEST_F(ReceiptRegistrationDialog, OpensOnA25PatchChartWithStep3AndOnlyTheChartControls) {
    auto& d = Open();
    EXPECT_EQ(d.Text(port::kWindow), u"Receipt Color Registration");
    EXPECT_EQ(d.Text(kRed), u"0");
    EXPECT_EQ(d.SelectedItem(kChartSize), 1);
    EXPECT_EQ(d.Text(kPatchCount), u"25");
    EXPECT_EQ(d.SelectedItem(kStep), 1);
    EXPECT_EQ(d.State(kRegisterPatch)->items.size(), 25u);
    for (const auto id : {kRefinePatch, kFineKind, kPrintFine, kAbandon, kRegisterPatch, kName, kRegister, kExport,
                          kDelete, kShowSettings}) {
        EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    ASSERT_TRUE(d.Pick(kChartSize, 0));
    EXPECT_EQ(d.Text(kPatchCount), u"7");
    // The colour's edit box, trackbar and up-down follow one another.
    ASSERT_TRUE(d.Type(kRed, u"300"));
    // 300 is above the range of a colour value and is held at 255 in all three controls.
    EXPECT_EQ(d.State(kRedTrack)->position, 255);
    EXPECT_EQ(d.State(kRedSpin)->position, 255);
    EXPECT_EQ(d.Text(kRed), u"255"); // the box shows the value the chart uses
    ASSERT_TRUE(d.ScrollTo(kRedTrack, 17));
    EXPECT_EQ(d.Text(kRed), u"17");
    ASSERT_TRUE(d.SpinStep(kRedSpin, 1));
    EXPECT_EQ(d.Text(kRed), u"18");
    ASSERT_TRUE(d.Type(kGreen, u""));
    // The emptied box is checked only after the focus has left it, when it must read 0.
    ASSERT_TRUE(d.LeaveField(kGreen));
    EXPECT_EQ(d.Text(kGreen), u"0");
    // Red is 18 from the up-down step (17 + 1), green is 0 from the emptied box, and blue is still
    // at its opening 0.
    EXPECT_EQ(d.Paint(kSwatch).Pixel(2, 2), (port::Colour{18, 0, 0}));
    // Digits and backspace only: no minus sign.
    ASSERT_TRUE(d.Type(kBlue, u"-12"));
    EXPECT_EQ(d.Text(kBlue), u"12");
}

// The colour edit boxes take 3 characters ("255"), the name 31.
TEST_F(ReceiptRegistrationDialog, TheColourEditsTakeThreeCharactersAndTheNameThirtyOne) {
    auto& d = Open();
    ASSERT_TRUE(d.Type(kRed, u"1234"));
    EXPECT_EQ(d.Text(kRed), u"123");
    EXPECT_EQ(d.State(kRedTrack)->position, 123);
    // The name box is disabled until a chart has been printed.
    PrintChart(d);
    ASSERT_TRUE(d.Type(kName, std::u16string(40, u'n')));
    EXPECT_EQ(d.Text(kName), std::u16string(31, u'n'));
}

// The list's columns are design widths scaled to the screen.
TEST_F(ReceiptRegistrationDialog, TheListsColumnsScaleWithTheScreen) {
    const struct {
        std::int32_t dpi;
        std::vector<std::int32_t> widths;
    } screens[] = {{96, {40, 120, 130, 130}}, {144, {60, 180, 195, 195}}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.dpi);
        // The resolution is set and re-read before the dialog opens, because the widths are
        // checked as opened. At 144 dpi the factor is 144 / 96 = 1.5, so 130 becomes 195.
        headless::SetScreenResolution(port::Resolution{screen.dpi, screen.dpi});
        RefreshScreenDpi();
        auto& d = Open();
        std::vector<std::int32_t> widths;
        for (const auto& column : d.State(kList)->columns) widths.push_back(column.width);
        EXPECT_EQ(widths, screen.widths);
        d.Close();
    }
    // The resolution is not part of the fixture and would carry over into later tests. The loop
    // uses EXPECT, not ASSERT, so a wrong width does not skip this reset.
    headless::SetScreenResolution(std::nullopt);
    RefreshScreenDpi();
}

// Abandoning a chart returns the dialog to its opening state: the colour
// values 0 and only the chart controls enabled.
TEST_F(ReceiptRegistrationDialog, AbandonReturnsToTheOpeningState) {
    auto& d = Open();
    PrintChart(d);
    headless::ScriptMessageBoxAnswers({port::kChoseYes});
    ASSERT_TRUE(d.Click(kAbandon));
    for (const auto id : {kRed, kGreen, kBlue}) EXPECT_EQ(d.Text(id), u"0") << id;
    EXPECT_TRUE(d.IsEnabled(kPrint));
    EXPECT_FALSE(d.IsEnabled(kRegister));
}

TEST_F(ReceiptRegistrationDialog, PrintRegisterDeleteAndClose) {
    auto& d = Open();
    PrintChart(d);
    EXPECT_FALSE(Printed().empty()) << "the file port got the chart without waiting";
    EXPECT_FALSE(d.IsEnabled(kPrint));
    EXPECT_FALSE(d.IsEnabled(kRed));
    EXPECT_TRUE(d.IsEnabled(kRegister));
    EXPECT_TRUE(d.IsEnabled(kPrintFine));

    // Patch 2 is one step up in red: 250 + 5 = 255, with green and blue unchanged.
    ASSERT_TRUE(d.Pick(kRegisterPatch, 2));
    ASSERT_TRUE(d.Type(kName, u"Logo"));
    ASSERT_TRUE(d.Click(kRegister));
    EXPECT_TRUE(d.IsEnabled(kPrint)) << "the chart controls are back";
    EXPECT_FALSE(d.IsEnabled(kRegister));
    // A fine chart of kind 0 around patch 8, (240, 128, 3), step 5: its
    // patch 24 is (250, 118, 3).
    PrintChart(d);
    ASSERT_TRUE(d.Pick(kRefinePatch, 8));
    ASSERT_TRUE(d.Pick(kFineKind, 0));
    ASSERT_TRUE(d.Click(kPrintFine));
    // The controls stay as the normal chart left them: another patch of it
    // can be refined, and the colour and chart controls stay off.
    for (const auto id : {kRefinePatch, kFineKind, kPrintFine, kAbandon, kRegisterPatch, kName, kRegister})
        EXPECT_TRUE(d.IsEnabled(id)) << id;
    EXPECT_FALSE(d.IsEnabled(kPrint));
    EXPECT_FALSE(d.IsEnabled(kRed));
    // The number now counts in the fine chart, the last one printed. No name is typed this time,
    // which gives the "(No name)" entry below.
    ASSERT_TRUE(d.Pick(kRegisterPatch, 24));
    ASSERT_TRUE(d.Click(kRegister));

    auto table = ReadReceiptColours(settings());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.entries[0].flags, 0x11);
    EXPECT_EQ(table.entries[0].identifier, 1);
    EXPECT_EQ(table.entries[1].identifier, 2);
    // Both entries have the chart's own centre (250, 128, 3) as their source. The fine chart was
    // built around (240, 128, 3), but that colour only led to the replacement and is not stored.
    const std::uint8_t document[] = {250, 128, 3}, first[] = {255, 128, 3}, fine[] = {250, 118, 3};
    EXPECT_EQ(std::memcmp(table.entries[0].source, document, 3), 0);
    EXPECT_EQ(std::memcmp(table.entries[0].replacement, first, 3), 0);
    EXPECT_EQ(std::memcmp(table.entries[1].source, document, 3), 0);
    EXPECT_EQ(std::memcmp(table.entries[1].replacement, fine, 3), 0);
    EXPECT_EQ(table.NameOf(0), u"Logo");
    EXPECT_EQ(table.NameOf(1), u"(No name)");
    ASSERT_EQ(d.State(kList)->rows.size(), 2u);
    EXPECT_EQ(d.State(kList)->rows[0][2], u"R:255 G:128 B:3");
    EXPECT_TRUE(d.IsEnabled(kExport));

    const auto exported = store_.folder() / "ReceiptColor.bin";
    headless::ScriptFileAnswers({exported.u16string()});
    ASSERT_TRUE(d.Click(kExport));
    // Four bytes come ahead of two records of 1464 bytes, 2932 in all.
    EXPECT_EQ(std::filesystem::file_size(exported), 4u + 2u * 1464u);

    ASSERT_TRUE(d.Pick(kList, 0));
    EXPECT_EQ(d.Paint(kListSwatch).Pixel(1, 1), (port::Colour{255, 128, 3}));
    // The answers are used up in order, one for each of the two Delete clicks below.
    headless::ScriptMessageBoxAnswers({port::kChoseNo, port::kChoseYes});
    ASSERT_TRUE(d.Click(kDelete));
    EXPECT_EQ(ReadReceiptColours(settings()).size(), 2u) << "No keeps it";
    ASSERT_TRUE(d.Click(kDelete));
    table = ReadReceiptColours(settings());
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.entries[0].identifier, 2);

    headless::ScriptFileAnswers({exported.u16string()});
    ASSERT_TRUE(d.Click(kImport));
    table = ReadReceiptColours(settings());
    ASSERT_EQ(table.size(), 3u);
    // The file holds two entries. With identifier 2 still in the table they become 3 and 4,
    // whatever they were numbered when exported.
    EXPECT_EQ(table.entries[2].identifier, 4) << "imported entries continue the identifiers";

    // Clears the earlier messages, so that the final count of 2 covers just the two questions
    // asked on closing.
    headless::TakeShownMessages();
    headless::ScriptMessageBoxAnswers({port::kChoseNo, port::kChoseYes});
    ASSERT_TRUE(d.Click(kClose));
    EXPECT_EQ(ended_, 0);
    ASSERT_TRUE(d.Click(kClose));
    EXPECT_EQ(ended_, kDialogOk);
    EXPECT_EQ(headless::TakeShownMessages().size(), 2u);
}

TEST_F(ReceiptRegistrationDialog, AFineChartIsPrintedOnlyOnYes) {
    auto& d = Open();
    PrintChart(d);
    const auto before = Printed();
    headless::ScriptMessageBoxAnswers({port::kChoseCancel});
    ASSERT_TRUE(d.Click(kPrintFine));
    EXPECT_EQ(Printed(), before);
    EXPECT_TRUE(d.IsEnabled(kPrintFine));
}

// Dots with any ink in a rectangle of the page.
std::size_t InkedDots(const stream::PageBitmaps& page, std::uint32_t left, std::uint32_t top, std::uint32_t right,
                      std::uint32_t bottom, int onlyPlane = -1) {
    // The right and bottom edges are exclusive. A dot counts once however many planes ink it, and
    // a negative onlyPlane looks at every plane.
    std::size_t n = 0;
    for (std::uint32_t y = top; y < bottom; ++y) {
        for (std::uint32_t x = left; x < right; ++x) {
            for (std::size_t p = 0; p < page.planes.size(); ++p) {
                if ((onlyPlane < 0 || static_cast<int>(p) == onlyPlane) && page.Dot(p, x, y)) {
                    ++n;
                    break;
                }
            }
        }
    }
    return n;
}

TEST_F(ReceiptRegistrationDialog, ThePrintedChartShowsEachPatchInPlace) {
    auto& d = Open();
    PrintChart(d);
    std::vector<stream::PageBitmaps> pages;
    stream::Error error;
    ASSERT_TRUE(stream::ReadPages(
        Printed(),
        [&](stream::PageBitmaps& page) {
            pages.push_back(std::move(page));
            return true;
        },
        error));
    // 600 dpi: patches 500 × 200 with a 70-dot text line, 20 apart.
    const DevMode& dm = CurrentSheet()->working;
    ASSERT_EQ(dm.dmYResolution, 600);
    // Converts 0.1 mm to dots, 254 units being one inch; adding 127 rounds to the nearest dot. 250
    // units give 590.55, so 591.
    const std::uint32_t width = (dm.currentPaper.printableWidth * 600 + 127) / 254;
    const std::uint32_t length = (dm.currentPaper.printableLength * 600 + 127) / 254;
    // Counts the places whose patch ends before the edge, not on it: a width of 1541 dots gives
    // (1541 - 500 + 519) / 520 = 3 columns, 1540 only 2. Rows work alike, with 270 dots of patch
    // and text and a pitch of 290.
    const std::uint32_t columns = (width - 500 + 519) / 520, rows = (length - 270 + 289) / 290;
    // The product is a divisor from here on, so the test must stop if not one patch fits.
    ASSERT_GE(columns * rows, 1u);
    ASSERT_EQ(pages.size(), (25 + columns * rows - 1) / (columns * rows));

    // The first inked line is the top of patch 0 (lines start with the top
    // margin's feed).
    const stream::PageBitmaps& first = pages.front();
    // Measured on the first page and used for all of them, so every page must start with the same
    // feed.
    std::uint32_t top = 0;
    while (top < first.lines && InkedDots(first, 0, top, first.width, top + 1) == 0) ++top;
    const int magenta = first.PlaneIndex('M'), yellow = first.PlaneIndex('Y');
    // A negative index must stop the test: InkedDots would take it as "every plane" and the cover
    // figures would no longer be those of one ink.
    ASSERT_GE(magenta, 0);
    ASSERT_GE(yellow, 0);

    std::vector<double> magentaCover(25), yellowCover(25);
    for (std::uint32_t k = 0; k < 25; ++k) {
        const stream::PageBitmaps& page = pages[k / (columns * rows)];
        const std::uint32_t at = k % (columns * rows);
        // Patches fill a row from left to right, then the next row, then the next page. With 3
        // columns and 2 rows, patch 7 is at place 1 of the second page: x = 520, y = top.
        const std::uint32_t x = (at % columns) * 520, y = top + (at / columns) * 290;
        // The patch right of its number box is all ink, the gap beside it
        // none; its text line holds the values.
        const std::size_t area = (500 - 70) * 200;
        EXPECT_GT(InkedDots(page, x + 70, y, x + 500, y + 200), area / 4) << "patch " << k;
        EXPECT_GT(InkedDots(page, x + 69, y, x + 70, y + 200), 0u) << "patch " << k << " starts at its place";
        // Ink in dot column 499 and none from column 500 on, checked next, fix the patch's right
        // edge to the dot.
        EXPECT_GT(InkedDots(page, x + 499, y, x + 500, y + 200), 0u) << "patch " << k << " ends at its place";
        EXPECT_EQ(InkedDots(page, x + 500, y, x + 520, y + 270), 0u) << "the column gap after patch " << k;
        EXPECT_EQ(InkedDots(page, x, y + 270, x + 520, y + 290), 0u) << "the row gap below patch " << k;
        EXPECT_GT(InkedDots(page, x, y + 200, x + 500, y + 270), 0u) << "the values of patch " << k;
        EXPECT_GT(InkedDots(page, x, y, x + 70, y + 70), 0u) << "the number of patch " << k;
        magentaCover[k] = static_cast<double>(InkedDots(page, x + 70, y, x + 500, y + 200, magenta)) / area;
        yellowCover[k] = static_cast<double>(InkedDots(page, x + 70, y, x + 500, y + 200, yellow)) / area;
    }
    // More green, less magenta; more blue, less yellow: patch 5 (G 138)
    // against 11 (G 118), and 14 (B 13) against 18 (B 0).
    EXPECT_LT(magentaCover[5], magentaCover[11]);
    EXPECT_LT(yellowCover[14], yellowCover[18]);
    // Patches 17 and 18 are both (250, 128, 0): the same colour, the same ink.
    EXPECT_NEAR(yellowCover[17], yellowCover[18], 0.01);
}

} // namespace
} // namespace ktr::test
