// Dialog 402 through the utility page's Z button: registering, changing and
// deleting a user media type with the questions and refusals the person
// sees, and closing with unsaved changes.
#include <gtest/gtest.h>

#include <functional>

#include "platform/modal_dialog.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "ui/core/printer_settings.h"
#include "ui/core/screen_dpi.h"
#include "ui/paper/favourites.h"
#include "ui/utility/tests/utility_fixture.h"
#include "ui/utility/user_media_dialog.h"
#include "ui/utility/utility_page.h"

namespace ktr::test {
namespace {

namespace id = media_dialog;
constexpr port::ControlId kMediaButton = 1092;
constexpr std::uint32_t kMediaButtonBit = 0x400;

class UserMediaDialogTest : public UtilityFixture {
protected:
    void SetUp() override {
        UtilityFixture::SetUp();
        ASSERT_TRUE(Admin().WriteDword(pd::APUI_DWBUTTONFLG, kMediaButtonBit));
        ctx().working.dmPrintQuality = 600;
    }

    // Presses Z on the printer sheet's utility page; `act` plays the person
    // once dialog 402 is open, then the dialog is closed.
    // `media` replaces the device mode's media once the page has taken the
    // printer's defaults.
    void RunDialog(const std::function<void(headless::HeadlessDialog&)>& act, std::uint32_t media = 0) {
        headless::HeadlessDialog page(UtilityPageTemplate());
        page.Open(MakePrinterUtilityPage());
        if (media != 0) ctx().working.mediaNumber = media;
        bool done = false;
        headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t templateId) {
            if (templateId != id::kTemplate || done) return;
            done = true;
            act(d);
            d.SendCommand(port::kCommandCancel);
        });
        ASSERT_TRUE(page.Click(kMediaButton));
        EXPECT_EQ(headless::TakeModalDialogs(), std::vector<std::uint32_t>{id::kTemplate});
        page.Close();
    }

    // Message `id` as shown with `name` in place of its %s.
    std::string Asked(std::uint32_t message, const std::string& name) {
        std::string text = Message(message);
        const auto at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, name);
        return text;
    }

    std::vector<std::u16string> Names(const headless::HeadlessDialog& d) {
        std::vector<std::u16string> names;
        for (const auto& row : d.State(id::kList)->rows) names.push_back(row.at(0));
        return names;
    }

    std::int32_t RowOf(const headless::HeadlessDialog& d, std::u16string_view name) {
        const auto names = Names(d);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return static_cast<std::int32_t>(i);
        }
        return -1;
    }

    std::optional<MediaRecord> Stored(std::u16string_view name) {
        for (const auto& m : Admin().MediaTable().value_or(std::vector<MediaRecord>{})) {
            if (FieldText(m.mediaName) == name) return m;
        }
        return std::nullopt;
    }

    // The levels shown, group 1 black, cyan, magenta, yellow, then group 2.
    static std::vector<std::u16string> Levels(const headless::HeadlessDialog& d) {
        std::vector<std::u16string> levels;
        for (const auto& row : id::kLevels) levels.push_back(d.Text(row.edit));
        return levels;
    }
};

TEST_F(UserMediaDialogTest, RegisterChangeAndDeleteWithTheirQuestions) {
    const std::size_t presets = Admin().MediaTable()->size();
    RunDialog([&](headless::HeadlessDialog& d) {
        // The device mode's preset media is selected: no name, kind and
        // delete disabled, the levels of its kind.
        ASSERT_EQ(d.State(id::kList)->rows.size(), presets);
        EXPECT_GE(d.SelectedItem(id::kList), 0);
        EXPECT_EQ(d.Text(id::kName), u"");
        EXPECT_FALSE(d.IsEnabled(id::kKind));
        EXPECT_FALSE(d.IsEnabled(id::kDelete));
        EXPECT_EQ(d.Text(port::kWindow), u"Media Type Registration");

        d.Click(id::kRegister); // no name
        EXPECT_EQ(Shown(), std::vector<std::string>{Message(4081)});

        // Blanks and tabs do not reach the name.
        d.Type(id::kName, u"Tag stock\t");
        EXPECT_EQ(d.Text(id::kName), u"Tagstock");
        d.Type(id::kName, u"Tags");
        d.Click(id::kRegister); // Yes to the question
        EXPECT_EQ(Shown(), std::vector<std::string>{Asked(4003, "Tags")});
        ASSERT_GE(RowOf(d, u"Tags"), 0);

        // Selected, its kind can be chosen; a new kind brings its levels.
        d.Pick(id::kList, RowOf(d, u"Tags"));
        EXPECT_EQ(d.Text(id::kName), u"Tags");
        EXPECT_TRUE(d.IsEnabled(id::kDelete));
        ASSERT_TRUE(d.Pick(id::kKind, 3)); // 258 with print quality 600
        EXPECT_EQ(Levels(d), (std::vector<std::u16string>{u"85", u"80", u"80", u"80", u"85", u"75", u"75", u"75"}));
        d.Type(id::kLevels[7].edit, u"150");
        EXPECT_EQ(d.Text(id::kLevels[7].edit), u"100");
        EXPECT_EQ(d.Position(id::kLevels[7].bar), 100);
        EXPECT_EQ(d.State(id::kLevels[7].edit)->selectionStart, 3) << "typing goes on after the rewritten text";
        // A level's edit takes 3 characters, the name 31.
        for (const auto& row : id::kLevels) EXPECT_EQ(d.State(row.edit)->textLimit, 3) << row.edit;
        EXPECT_EQ(d.State(id::kName)->textLimit, 31);
        d.Type(id::kLevels[4].edit, u"0150");
        EXPECT_EQ(d.Text(id::kLevels[4].edit), u"015");
        EXPECT_EQ(d.Position(id::kLevels[4].bar), 15);
        d.Type(id::kLevels[4].edit, u"85");
        d.Type(id::kLevels[5].edit, u"-75"); // digits and backspace only
        EXPECT_EQ(d.Text(id::kLevels[5].edit), u"75");
        d.ScrollTo(id::kLevels[6].bar, 42);
        EXPECT_EQ(d.Text(id::kLevels[6].edit), u"42");
        d.SpinStep(id::kLevels[0].upDown, -1);
        EXPECT_EQ(d.Text(id::kLevels[0].edit), u"84");
        d.Click(id::kRegister);
        EXPECT_EQ(Shown(), std::vector<std::string>{Asked(4002, "Tags")});
        d.Pick(id::kList, RowOf(d, u"Tags"));
        EXPECT_EQ(d.SelectedItem(id::kKind), 3);
        EXPECT_EQ(Levels(d), (std::vector<std::u16string>{u"84", u"80", u"80", u"80", u"85", u"75", u"42", u"100"}));

        // A preset's name (pasted, with its blanks) is refused.
        d.SetText(id::kName, FieldText(Admin().MediaTable()->front().mediaName));
        d.Click(id::kRegister);
        EXPECT_EQ(Shown(), std::vector<std::string>{Message(4082)});
    });
    const auto tags = Stored(u"Tags");
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->mediaNumber, 262u);
    EXPECT_EQ(tags->mediaClass, 258u);
    EXPECT_EQ(tags->inkDuty[0], 84u);
    EXPECT_EQ(tags->inkDuty[6], 42u);
    EXPECT_EQ(tags->inkDuty[7], 100u);
    Shown(); // the close question of the edited name

    // Deleting: No keeps it, Yes removes it; a favourite using it moves
    // to the default media.
    std::string error;
    auto stored = ReadFavourites(Admin(), error);
    ASSERT_TRUE(stored) << error;
    DevMode dm = ctx().working;
    const std::uint32_t defaultMedia = dm.mediaNumber;
    dm.mediaNumber = 262;
    ASSERT_TRUE(AddFavourite(*stored, dm, u"tags"));
    ASSERT_TRUE(WriteFavouritesWithCount(Admin(), stored->count, stored->block));
    headless::ScriptMessageBoxAnswers({port::kChoseNo, port::kChoseYes});
    RunDialog([&](headless::HeadlessDialog& d) {
        d.Pick(id::kList, RowOf(d, u"Tags"));
        d.Click(id::kDelete);
        EXPECT_GE(RowOf(d, u"Tags"), 0);
        d.Click(id::kDelete);
        EXPECT_EQ(Shown(), (std::vector<std::string>{Asked(4061, "Tags"), Asked(4061, "Tags")}));
        EXPECT_LT(RowOf(d, u"Tags"), 0);
        EXPECT_EQ(d.State(id::kList)->rows.size(), presets);
    });
    EXPECT_FALSE(Stored(u"Tags"));
    stored = ReadFavourites(Admin(), error);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->block.slots[stored->count - 1].settings.mediaNumber, defaultMedia);
}

// The list's one column is as wide as the list, at every resolution.
TEST_F(UserMediaDialogTest, TheListsColumnIsAsWideAsTheList) {
    for (const std::int32_t dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        headless::SetScreenResolution(port::Resolution{dpi, dpi});
        RefreshScreenDpi();
        RunDialog([&](headless::HeadlessDialog& d) {
            const auto* list = d.State(id::kList);
            ASSERT_EQ(list->columns.size(), 1u);
            EXPECT_EQ(list->columns[0].width, d.ClientRect(id::kList).width());
            EXPECT_EQ(list->columns[0].width, dpi == 96 ? 226 : 339);
        });
    }
    headless::SetScreenResolution(std::nullopt);
    RefreshScreenDpi();
}

TEST_F(UserMediaDialogTest, TheCurrentMediaCannotBeDeletedAndUnsavedChangesAreAskedAbout) {
    // A user media type that is the device mode's media.
    RunDialog([&](headless::HeadlessDialog& d) {
        d.Type(id::kName, u"Current");
        d.Click(id::kRegister);
    });
    Shown();
    headless::ScriptMessageBoxAnswers({port::kChoseOk, port::kChoseNo, port::kChoseYes});
    bool stayed = false;
    RunDialog(
        [&](headless::HeadlessDialog& d) {
            EXPECT_EQ(d.Text(id::kName), u"Current");
            d.Click(id::kDelete);
            EXPECT_EQ(Shown(), std::vector<std::string>{Message(4114)});
            d.Type(id::kLevels[1].edit, u"7");
            d.Click(id::kClose); // No: the dialog stays
            stayed = d.IsShown(port::kWindow);
            EXPECT_EQ(Shown(), std::vector<std::string>{Message(4062)});
        },
        262);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(Stored(u"Current"));
    EXPECT_EQ(Stored(u"Current")->inkDuty[1], 50u); // kind 1's default, not the 7 left unsaved
}

TEST_F(UserMediaDialogTest, AnUnreadableListDisablesAllButCloseAndHelp) {
    ASSERT_TRUE(Admin().Delete(pd::APUI_MEDIADATA));
    RunDialog([&](headless::HeadlessDialog& d) {
        EXPECT_EQ(Shown(), std::vector<std::string>{Message(4080)});
        EXPECT_FALSE(d.IsEnabled(id::kRegister));
        EXPECT_FALSE(d.IsEnabled(id::kName));
        EXPECT_TRUE(d.IsEnabled(id::kClose));
        EXPECT_TRUE(d.IsEnabled(id::kHelp));
    });
}

} // namespace
} // namespace ktr::test
