// The settings list and the text the settings-list dialog copies.
#include <gtest/gtest.h>

#include "ui/core/model_handle.h"
#include "ui/core/tests/core_fixture.h"
#include "ui/paper/settings_list.h"

namespace ktr::test {
namespace {

class SettingsList : public CoreFixture {
protected:
    // A media table that cannot be read counts as an empty one, so the rows are built in that case
    // too.
    std::vector<SettingsRow> Rows(const DevMode& dm, SettingsView view) {
        return SettingsRows(model_.get(), dm, settings().MediaTable().value_or(std::vector<MediaRecord>{}), true, view);
    }
    // The result refers into the rows, so they must outlive its use. A missing row gives a text of
    // its own, which keeps it apart from a row whose value is empty.
    static const std::u16string& Value(const std::vector<SettingsRow>& rows, std::uint32_t item) {
        for (const auto& r : rows) {
            if (r.item == item) return r.value;
        }
        static const std::u16string none = u"(no row)";
        return none;
    }
    ModelHandle model_;
};

// Rows that do not apply stay in both views, but the list marks them with three dashes and the
// clipboard with one.
TEST_F(SettingsList, TheCutterOffLeavesItsRowsNotApplicable) {
    DevMode dm = Default();
    dm.cutControl = 0;
    const auto list = Rows(dm, SettingsView::List);
    const auto clip = Rows(dm, SettingsView::Clipboard);
    EXPECT_EQ(Value(list, 4865), u"Off");
    for (std::uint32_t item : {4866u, 4867u, 4868u, 4869u, 4870u, 4871u}) {
        EXPECT_EQ(Value(list, item), u"---") << item;
    }
    for (std::uint32_t item : {4866u, 4868u, 4869u, 4870u, 4871u}) EXPECT_EQ(Value(clip, item), u"-") << item;
    EXPECT_EQ(Value(clip, 4867), u"-");
    EXPECT_EQ(Value(clip, 4858), u"(no row)") << "scaling is in the list only";
    EXPECT_EQ(Value(list, 4858), u"Off");
}

TEST_F(SettingsList, CutterRowsFollowTheFlags) {
    DevMode dm = Default();
    dm.cutControl = 1;
    dm.cutFlags = 0x1111; // before, during, page mode, within a page
    // The two counts differ so that the row tells which one was read: page mode shows 4 from
    // cutValue, and after the flags change to 0x10 it shows 9 from cutInterval.
    dm.cutValue = 4;
    dm.cutInterval = 9;
    const auto rows = Rows(dm, SettingsView::List);
    EXPECT_EQ(Value(rows, 4866), u"On");
    EXPECT_EQ(Value(rows, 4867), u"Off");
    EXPECT_EQ(Value(rows, 4869), u"End of each page");
    EXPECT_EQ(Value(rows, 4870), u"On");
    EXPECT_EQ(Value(rows, 4871), u"4");
    dm.cutFlags = 0x10;
    EXPECT_EQ(Value(Rows(dm, SettingsView::List), 4871), u"9") << "label mode: the label-mode count";
}

TEST_F(SettingsList, FormAndSpeedRows) {
    DevMode dm = Default();
    // This value alone does not switch the form on, so the rows that depend on it are not
    // applicable. Adding kFormOn below brings them to life.
    dm.formMode = 2;
    dm.paperOptionA = 15;
    auto rows = Rows(dm, SettingsView::List);
    EXPECT_EQ(Value(rows, 4904), u"Off");
    for (std::uint32_t item : {4914u, 4903u, 4915u, 4918u}) EXPECT_EQ(Value(rows, item), u"---") << item;
    EXPECT_EQ(Value(rows, 4912), u"15 cm/s ");
    dm.formMode = kFormOn | kFormRegister;
    SetFieldText(dm.formName, u"Logo");
    dm.formOption = 1;
    // The top bit makes the speed automatic, and the 10 beneath it is then not shown. Without that
    // bit the number is the speed itself, as with 15 above.
    dm.paperOptionA = 0x80000000u | 10;
    rows = Rows(dm, SettingsView::List);
    EXPECT_EQ(Value(rows, 4914), u"Register");
    EXPECT_EQ(Value(rows, 4915), u"Logo");
    EXPECT_EQ(Value(rows, 4918), u"On");
    EXPECT_EQ(Value(rows, 4912), u"Automatic");
}

TEST_F(SettingsList, TheClipboardTextNamesDriverPrinterAndSettings) {
    DevMode dm = Default();
    dm.dmCopies = 12;
    const std::u16string text =
        BuildSettingsText(model_.get(), printer_, dm, settings().MediaTable().value_or(std::vector<MediaRecord>{}));
    // The driver line must open the text, so the position has to be 0 and not merely found.
    EXPECT_EQ(text.find(u"Driver : "), 0u);
    // One search across several lines also fixes their order: the printer's name, then a rule of
    // 80 equals signs directly below.
    EXPECT_NE(text.find(u"\r\nPrinter : Label\r\n" + std::u16string(80, u'=') + u"\r\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"\r\nCopies : 12\r\n"), std::u16string::npos);
    // The About value starts on a line of its own, after the label.
    EXPECT_NE(text.find(u"\r\nAbout : \r\nWindows"), std::u16string::npos);
    EXPECT_EQ(text.find(u"Scaling :"), std::u16string::npos);
}

} // namespace
} // namespace ktr::test
