// The custom paper button of the paper page: the dialog library, driven as a
// person would through the headless host, calling back into the paper rules.
#include <gtest/gtest.h>

#include "outside/cp/custom_paper_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/custom_size_record.h"
#include "ui/paper/paper_page.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

// Opens the paper page on its custom-size entry, presses the custom paper button and checks what
// the dialog leaves in the stored paper list, the working device mode and the process-wide custom
// size. The dialog runs inside the button's click, so its script is queued with ScriptModalDialogs
// before the click, and messages are taken after it. The script picks entries by list position:
// the new-paper entry, then the custom size, then user papers from 2 on.
constexpr std::int32_t kNewPaperItem = 0, kCustomSizeItem = 1, kFirstUserItem = 2;

class CustomPaperDialog : public SheetFixture {
protected:
    // The custom size belongs to the process, not to the sheet, so a test that sets its width to
    // 800 would pass that on to the next test unless it is emptied here.
    void TearDown() override {
        ProcessCustomSize() = {};
        SheetFixture::TearDown();
    }
    // The paper page in application mode on the custom-size entry.
    headless::HeadlessDialog& OpenOnCustomSize() {
        EXPECT_EQ(StartDocumentSheet(), 1);
        auto& page = OpenPage(paper::kTemplate);
        const auto papers = Papers();
        // The entry is found by paper number, and its index in the stored list is used as the
        // index in the page's list. This holds only while the page lists papers in stored order.
        for (std::size_t i = 0; i < papers.size(); ++i) {
            if (papers[i].paperNumber == kUserDefinedPaper) {
                EXPECT_TRUE(page.Pick(paper::kPaper, static_cast<std::int32_t>(i)));
            }
        }
        EXPECT_TRUE(page.IsEnabled(paper::kCustomPaper));
        // Drops messages from opening and picking, so that a test counts just those its own click
        // causes.
        headless::TakeShownMessages();
        return page;
    }
    static std::vector<std::u16string> Texts(const std::vector<headless::ShownMessage>& shown) {
        std::vector<std::u16string> texts;
        texts.reserve(shown.size());
        for (const auto& m : shown) texts.push_back(m.text);
        return texts;
    }
    DevMode& Working() { return CurrentSheet()->working; }
};

TEST_F(CustomPaperDialog, RegistersANewPaperAndTakesIt) {
    auto& page = OpenOnCustomSize();
    // The old size is also the index at which the new paper must appear, in the store and in the
    // page's list.
    const std::size_t before = Papers().size();
    ScriptModalDialogs({[](headless::HeadlessDialog& d) {
        EXPECT_EQ(d.SelectedItem(ccpd::kPaperList), kCustomSizeItem) << "opens on the settings' paper";
        ASSERT_TRUE(d.Pick(ccpd::kPaperList, kNewPaperItem));
        ASSERT_TRUE(d.Type(ccpd::kName, u"Shelf label"));
        ASSERT_TRUE(d.Type(ccpd::kWidth, u"50"));
        ASSERT_TRUE(d.Type(ccpd::kLength, u"30.5"));
        ASSERT_TRUE(d.Click(port::kCommandOk));
    }});
    ASSERT_TRUE(page.Click(paper::kCustomPaper));
    EXPECT_EQ(headless::TakeModalDialogs(), std::vector<std::uint32_t>{ccpd::kTemplate});
    const auto shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u) << "the confirmation of a new name";
    EXPECT_NE(shown[0].text.find(u"Shelf label"), std::u16string::npos);

    const auto papers = Papers();
    ASSERT_EQ(papers.size(), before + 1);
    EXPECT_EQ(papers.back().paperNumber, kFirstUserPaper);
    EXPECT_EQ(FieldText(papers.back().paperName), u"Shelf label");
    // Sizes are stored in tenths of a millimetre: 50 becomes 500 and 30.5 becomes 305.
    EXPECT_EQ(papers.back().paperWidth, 500u);
    EXPECT_EQ(papers.back().paperLength, 305u);
    EXPECT_EQ(Working().dmPaperSize, static_cast<std::int16_t>(kFirstUserPaper));
    EXPECT_EQ(FieldText(Working().dmFormName), u"Shelf label");
    EXPECT_EQ(page.SelectedItem(paper::kPaper), static_cast<std::int32_t>(before)) << "the page lists and selects it";
    EXPECT_TRUE(page.changed());
}

// A kind-0 label narrower than 24.0 mm (0.94 in) is refused: the field shows
// the bound, the dialog stays open and nothing is stored.
TEST_F(CustomPaperDialog, RefusedWidthIsCorrectedInTheField) {
    struct Case {
        bool inch;
        const char16_t* typed;
        const char16_t* message;
        const char16_t* corrected;
    };
    // Each width lies one step below its bound. The inch bounds are the metric ones divided by
    // 25.4 and cut to two decimals: 24.0 gives 0.944, shown as 0.94, and 119.0 gives 4.685, shown
    // as 4.68.
    const Case cases[] = {
        {false, u"23.9", u"Paper Width is out of range. \r\nSet it between 24.0 and 119.0.", u"24"},
        {true, u"0.93", u"Paper Width is out of range. \r\nSet it between 0.94 and 4.68.", u"0.94"},
    };
    auto& page = OpenOnCustomSize();
    const auto before = Papers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inch ? "inch" : "mm");
        // Filled inside the script, because the field can be read only while the dialog is open.
        // The script ends without pressing OK, and the unchanged paper checked below shows that
        // this counts as cancelling.
        std::u16string shownField;
        ScriptModalDialogs({[&](headless::HeadlessDialog& d) {
            ASSERT_TRUE(d.Pick(ccpd::kPaperList, kNewPaperItem));
            // The unit is chosen before the width is typed, so that the number is read in that
            // unit.
            ASSERT_TRUE(d.Click(c.inch ? ccpd::kInches : ccpd::kMillimetres));
            ASSERT_TRUE(d.Type(ccpd::kName, u"Narrow"));
            ASSERT_TRUE(d.Type(ccpd::kWidth, c.typed));
            ASSERT_TRUE(d.Click(ccpd::kRegister));
            shownField = d.Text(ccpd::kWidth);
        }});
        ASSERT_TRUE(page.Click(paper::kCustomPaper));
        const auto shown = headless::TakeShownMessages();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].text, c.message);
        EXPECT_EQ(shown[1].caption, u"Checking Appropriateness");
        EXPECT_EQ(shownField, c.corrected);
        EXPECT_EQ(Papers().size(), before.size());
        EXPECT_EQ(Working().dmPaperSize, static_cast<std::int16_t>(kUserDefinedPaper)) << "cancelled";
    }
}

TEST_F(CustomPaperDialog, ChangesTheCustomSizeOfTheProcessOnly) {
    auto& page = OpenOnCustomSize();
    // Starts as true, so the check after the click fails if the script never ran.
    bool nameEditable = true;
    ScriptModalDialogs({[&](headless::HeadlessDialog& d) {
        nameEditable = d.IsEnabled(ccpd::kName);
        ASSERT_TRUE(d.Type(ccpd::kWidth, u"80"));
        ASSERT_TRUE(d.Click(port::kCommandOk));
    }});
    ASSERT_TRUE(page.Click(paper::kCustomPaper));
    EXPECT_FALSE(nameEditable) << "the custom size keeps its name";
    EXPECT_EQ(Texts(headless::TakeShownMessages()),
              std::vector<std::u16string>{u"Change the custom size value. Proceed?"});
    EXPECT_EQ(ProcessCustomSize().paperWidth, 800u);
    EXPECT_EQ(Working().currentPaper.paperWidth, 800u);
    // Three copies of the size are compared: the process's and the working mode's become 800,
    // while the printer's stored record keeps 1000.
    EXPECT_EQ(Paper(kUserDefinedPaper).paperWidth, 1000u) << "application mode writes no custom size to the printer";
}

TEST_F(CustomPaperDialog, DeletesAUserPaper) {
    auto papers = Papers();
    // An existing record serves as the pattern, so that the new one differs from a stored paper
    // only in number and name.
    PaperRecord own = papers[papers.size() - 1];
    own.paperNumber = kFirstUserPaper;
    SetFieldText(own.paperName, u"Old label");
    papers.push_back(own);
    WritePapers(papers);
    auto& page = OpenOnCustomSize();
    ScriptModalDialogs({[](headless::HeadlessDialog& d) {
        EXPECT_FALSE(d.IsEnabled(ccpd::kDelete)) << "not the custom size";
        ASSERT_TRUE(d.Pick(ccpd::kPaperList, kFirstUserItem));
        ASSERT_TRUE(d.Click(ccpd::kDelete));
        // Three entries were listed: new paper, custom size and the old label. Two remain.
        EXPECT_EQ(d.State(ccpd::kPaperList)->items.size(), 2u);
    }});
    ASSERT_TRUE(page.Click(paper::kCustomPaper));
    EXPECT_EQ(Texts(headless::TakeShownMessages()), std::vector<std::u16string>{u"Delete name [Old label]?"});
    EXPECT_EQ(Papers().size(), papers.size() - 1);
}

TEST_F(CustomPaperDialog, WithoutTheLibraryTheButtonDoesNothing) {
    auto& page = OpenOnCustomSize();
    // The directory is changed on the sheet that is already open, so the library must be looked
    // for at the click. The click itself still succeeds.
    CurrentSheet()->driverDirectory = (store_.folder() / "nowhere").u16string();
    ASSERT_TRUE(page.Click(paper::kCustomPaper));
    EXPECT_TRUE(headless::TakeModalDialogs().empty());
}

} // namespace
} // namespace ktr::test
