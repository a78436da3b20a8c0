// The favourites manager (dialog 8000), opened from the paper page in
// preferences mode and used as a person would.
#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/posix/headless/headless_host.h"
#include "ui/core/property_sheet_context.h"
#include "ui/paper/favourites.h"
#include "ui/paper/favourites_manager.h"
#include "ui/paper/paper_page.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

using namespace favourites_manager;

// Positions in the list and slots in the stored block differ by two, because the current and the
// default settings come first. Favourite Fn is therefore at position n + 1 and in slot n - 1: F2
// is item 3 and slots[1]. The helpers go straight to the settings store, so a test can prepare
// favourites before the page opens and check what was really written after the manager closes.
class Manager : public SheetFixture {
protected:
    // Favourites stored by a test have to be in place before this call, since the page and its
    // drop-down are filled from the store when they open.
    headless::HeadlessDialog& OpenPreferences() {
        EXPECT_EQ(StartDocumentSheet(nullptr, DM_OUT_BUFFER | kModeReadOnly), 1);
        return OpenPage(paper::kTemplate);
    }
    // Stores `count` favourites F1, F2 ... with copies 1, 2 ...
    void Store(std::size_t count, std::uint32_t maximum = 10) {
        // A failed ASSERT leaves only this helper, not the test that called it. The default
        // maximum of 10 is what lets Store(10) fill the list completely.
        ASSERT_TRUE(settings().WriteDword(pd::APUI_ENTRYSETMAXNUM, maximum));
        std::string error;
        auto f = ReadFavourites(settings(), error);
        ASSERT_TRUE(f) << error;
        for (std::size_t i = 1; i <= count; ++i) {
            DevMode dm = Default();
            // The number of copies doubles as a fingerprint: F2 carries 2, so a test can tell
            // whether a slot's settings or merely its name changed.
            dm.dmCopies = static_cast<std::int16_t>(i);
            ASSERT_TRUE(AddFavourite(*f, dm, u"F" + FromUtf8(std::to_string(i))));
        }
        ASSERT_TRUE(WriteFavouritesWithCount(settings(), f->count, f->block));
    }
    Favourites Stored() {
        std::string error;
        auto f = ReadFavourites(settings(), error);
        // ASSERT cannot be used in a function that returns a value, so a failed read is recorded
        // here and an empty set returned.
        EXPECT_TRUE(f) << error;
        return f.value_or(Favourites{});
    }
    // Taking the messages also empties the record, so a second call gives just what was shown
    // since the first.
    std::vector<std::u16string> Texts() {
        std::vector<std::u16string> texts;
        for (const auto& m : headless::TakeShownMessages()) texts.push_back(m.text);
        return texts;
    }
};

TEST_F(Manager, SavesTheCurrentSettingsUnderANewName) {
    auto& page = OpenPreferences();
    ASSERT_TRUE(page.IsEnabled(paper::kManageFavourites));
    ASSERT_TRUE(page.Type(paper::kCopies, u"4"));
    // The manager is modal: it opens and closes inside the Click on the page, so its script has to
    // be queued before that click.
    ScriptModalDialogs({[](headless::HeadlessDialog& d) {
        // Nothing is stored yet, which leaves the two fixed entries.
        EXPECT_EQ(d.State(kEntries)->items.size(), 2u);
        EXPECT_FALSE(d.IsEnabled(kDelete)) << "the current settings are selected";
        ASSERT_TRUE(d.Type(kName, u"My labels"));
        EXPECT_EQ(d.Text(kName), u"Mylabels") << "a typed space has no effect";
        ASSERT_TRUE(d.Type(kName, u"My\tlabels"));
        EXPECT_EQ(d.Text(kName), u"Mylabels") << "a pasted tab is removed";
        // No answer is scripted for the question this raises; the host's own answer lets the save
        // go ahead.
        ASSERT_TRUE(d.Click(kSave));
        // The first favourite follows the two fixed entries, so it lands at position 2 and is
        // selected. With a favourite selected the name can no longer be typed, as the next check
        // shows.
        EXPECT_EQ(d.SelectedItem(kEntries), 2);
        EXPECT_FALSE(d.IsEnabled(kName));
        ASSERT_TRUE(d.Click(kOk));
    }});
    ASSERT_TRUE(page.Click(paper::kManageFavourites));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Register \"Mylabels\"?"}));
    const Favourites f = Stored();
    ASSERT_EQ(f.count, 1u);
    EXPECT_EQ(f.Name(0), u"Mylabels");
    // The 4 was typed on the page and not yet stored anywhere, so the manager must have saved the
    // sheet's working settings.
    EXPECT_EQ(f.block.slots[0].settings.dmCopies, 4);
    // entrySetNumber holds the list position, not the slot: slot 0 is number 2.
    EXPECT_EQ(CurrentSheet()->working.entrySetNumber, 2u) << "the chosen position is applied";
    EXPECT_EQ(page.SelectedItem(paper::kFavourites), 2);
    EXPECT_EQ(page.Text(paper::kSettingsName), u"Mylabels");
}

// A favourite on continuous labels (kind 9) with a side narrower than
// 2.7 mm: the drop-down exempts kind 9, the manager does not, and leaves
// it to be looked at only.
TEST_F(Manager, AContinuousLabelFavouriteWithNarrowSidesIsNotAvailableInTheManager) {
    ASSERT_TRUE(settings().WriteDword(pd::APUI_ENTRYSETMAXNUM, 10));
    std::string error;
    auto f = ReadFavourites(settings(), error);
    ASSERT_TRUE(f) << error;
    DevMode dm = Default();
    dm.currentPaper.paperKind = 9;
    dm.currentPaper.leftMargin = dm.currentPaper.rightMargin = 10;
    ASSERT_TRUE(AddFavourite(*f, dm, u"Tape"));
    ASSERT_TRUE(WriteFavouritesWithCount(settings(), f->count, f->block));
    // The same settings pass the drop-down's check, so the disabled buttons below can come only
    // from the manager's stricter one.
    EXPECT_TRUE(FavouritePaperAvailable(dm, false)) << "the drop-down's rule";
    auto& page = OpenPreferences();
    // Starts as true so that the test fails if the script does not get as far as reading the
    // buttons.
    bool okEnabled = true;
    ScriptModalDialogs({[&](headless::HeadlessDialog& d) {
        ASSERT_TRUE(d.Pick(kEntries, 2));
        // One enabled button among the three is enough to make this true and fail the test.
        okEnabled = d.IsEnabled(kOk) || d.IsEnabled(kSave) || d.IsEnabled(kDelete);
        d.Click(kCancel);
    }});
    ASSERT_TRUE(page.Click(paper::kManageFavourites));
    EXPECT_FALSE(okEnabled);
}

TEST_F(Manager, TheEleventhFavouriteIsRefused) {
    // Ten favourites reach the maximum that Store writes by default.
    Store(10);
    auto& page = OpenPreferences();
    ScriptModalDialogs({[](headless::HeadlessDialog& d) {
        // The name is typed with the first entry selected, as a selected favourite leaves the name
        // field disabled.
        ASSERT_TRUE(d.Pick(kEntries, 0));
        ASSERT_TRUE(d.Type(kName, u"Eleventh"));
        ASSERT_TRUE(d.Click(kSave));
        // The refusal leaves the manager open, so the script still has to close it.
        ASSERT_TRUE(d.Click(kCancel));
    }});
    ASSERT_TRUE(page.Click(paper::kManageFavourites));
    // A single message means the limit is checked before the question whether to register the
    // name.
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"No more entries can be registered. Delete an entry first."}));
    EXPECT_EQ(Stored().count, 10u);
}

TEST_F(Manager, SavingUnderAnExistingNameOverwritesInPlace) {
    Store(3);
    auto& page = OpenPreferences();
    // F2 was stored with 2 copies, so a 9 found in its slot shows that the settings were replaced.
    ASSERT_TRUE(page.Type(paper::kCopies, u"9"));
    ScriptModalDialogs({[](headless::HeadlessDialog& d) {
        ASSERT_TRUE(d.Pick(kEntries, 0));
        ASSERT_TRUE(d.Type(kName, u"F2"));
        ASSERT_TRUE(d.Click(kSave));
        // The overwritten favourite keeps its place: F2 stays at position 3, which is slot 1.
        EXPECT_EQ(d.SelectedItem(kEntries), 3);
        // Save writes to the store at once; leaving with Cancel does not take it back, as the
        // checks on the stored set show.
        ASSERT_TRUE(d.Click(kCancel));
    }});
    headless::ScriptMessageBoxAnswers({port::kChoseYes});
    ASSERT_TRUE(page.Click(paper::kManageFavourites));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"\"F2\" already exists. Do you want to overwrite it?"}));
    const Favourites f = Stored();
    // Still three: overwriting adds no slot.
    ASSERT_EQ(f.count, 3u);
    EXPECT_EQ(f.Name(1), u"F2");
    EXPECT_EQ(f.block.slots[1].settings.dmCopies, 9);
}

TEST_F(Manager, DeletingMovesTheWorkingIndex) {
    Store(5);
    auto& page = OpenPreferences();
    // F5 is at position 5 + 1 = 6, and picking it makes it the favourite of the working settings.
    ASSERT_TRUE(page.Pick(paper::kFavourites, 6)); // F5
    EXPECT_EQ(CurrentSheet()->working.entrySetNumber, 6u);
    ScriptModalDialogs({[](headless::HeadlessDialog& d) {
        EXPECT_EQ(d.State(kEntries)->items[6], u"* F5") << "the working settings' favourite is marked";
        ASSERT_TRUE(d.Pick(kEntries, 6));
        // Position 6 is the one the working settings refer to, so this brings up a refusal instead
        // of the question.
        ASSERT_TRUE(d.Click(kDelete)); // in use: refused
        // Position 4 is F3, which is not in use and may go.
        ASSERT_TRUE(d.Pick(kEntries, 4));
        ASSERT_TRUE(d.Click(kDelete)); // F3
        // Two fixed entries and five favourites made seven items; one deletion leaves six.
        EXPECT_EQ(d.State(kEntries)->items.size(), 6u);
        // F4 and F5 have each moved up by one, so F5 is picked at 5, no longer at 6.
        ASSERT_TRUE(d.Pick(kEntries, 5));
        ASSERT_TRUE(d.Click(kOk));
    }});
    ASSERT_TRUE(page.Click(paper::kManageFavourites));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"The settings in use cannot be deleted.", u"Delete \"F3\"?"}));
    const Favourites f = Stored();
    ASSERT_EQ(f.count, 4u);
    EXPECT_EQ(f.Name(2), u"F4");
    EXPECT_EQ(f.Name(3), u"F5");
    // The last slot is compared byte by byte with an empty one: after the move up, a copy of F5
    // left in slots[4] would show here.
    const FavouriteSlot zero{};
    EXPECT_EQ(std::memcmp(&f.block.slots[4], &zero, sizeof zero), 0);
    // Without this correction the working settings would still hold 6, a position past the end of
    // the shortened list.
    EXPECT_EQ(CurrentSheet()->working.entrySetNumber, 5u) << "F5 is now at position 5";
    EXPECT_EQ(page.Text(paper::kSettingsName), u"F5");
}

TEST_F(Manager, RenamingTheWorkingFavouriteRenamesTheSettings) {
    Store(2);
    auto& page = OpenPreferences();
    ASSERT_TRUE(page.Pick(paper::kFavourites, 3)); // F2
    ScriptModalDialogs({[](headless::HeadlessDialog& d) {
        ASSERT_TRUE(d.Pick(kEntries, 3));
        EXPECT_EQ(d.State(kName)->textLimit, 16);
        // Rename frees the name field of a selected favourite, and the Save that follows changes
        // the stored name without asking anything.
        ASSERT_TRUE(d.Click(kRename));
        EXPECT_EQ(d.focused(), kName) << "rename: the name to be typed over";
        EXPECT_FALSE(d.Text(kName).empty());
        // The whole name is selected, so the first key typed replaces it.
        EXPECT_EQ(d.SelectedText(kName), d.Text(kName));
        ASSERT_TRUE(d.Type(kName, u"Second"));
        ASSERT_TRUE(d.Click(kSave));
        ASSERT_TRUE(d.Click(kOk));
    }});
    ASSERT_TRUE(page.Click(paper::kManageFavourites));
    EXPECT_TRUE(Texts().empty());
    const Favourites f = Stored();
    EXPECT_EQ(f.Name(1), u"Second");
    EXPECT_EQ(f.block.slots[1].settings.dmCopies, 2) << "only the name changes";
    // The renamed favourite is the one the working settings came from, so their copy of the name
    // has to follow.
    EXPECT_EQ(FieldText(CurrentSheet()->working.entrySetName), u"Second");
}

TEST_F(Manager, ASaveKeepsWhatAnotherSheetStoredMeanwhile) {
    Store(1);
    auto& page = OpenPreferences();
    // The script writes to the same store the manager uses, after the manager has opened and
    // filled its list with F1 alone.
    ScriptModalDialogs({[this](headless::HeadlessDialog& d) {
        // Another sheet saves a favourite while this one is open.
        std::string error;
        auto other = ReadFavourites(settings(), error);
        ASSERT_TRUE(other);
        ASSERT_TRUE(AddFavourite(*other, Default(), u"Other"));
        ASSERT_TRUE(WriteFavouritesWithCount(settings(), other->count, other->block));
        // From here on the manager's list is out of date: it does not show "Other", which already
        // occupies slot 1.
        ASSERT_TRUE(d.Pick(kEntries, 0));
        ASSERT_TRUE(d.Type(kName, u"Mine"));
        ASSERT_TRUE(d.Click(kSave));
        ASSERT_TRUE(d.Click(kCancel));
    }});
    ASSERT_TRUE(page.Click(paper::kManageFavourites));
    const Favourites f = Stored();
    // F1, Other and Mine. A save built on the set read at opening would have put Mine in slot 1
    // and lost Other.
    ASSERT_EQ(f.count, 3u);
    EXPECT_EQ(f.Name(1), u"Other");
    EXPECT_EQ(f.Name(2), u"Mine");
}

// A favourite another sheet stores while this one waits for its answer is
// not overwritten: the save fails with the driver's message, the list
// shows what is stored now, and the other favourite is kept.
TEST_F(Manager, AFavouriteStoredWhileTheQuestionIsUpIsNotOverwritten) {
    Store(1);
    auto& page = OpenPreferences();
    std::vector<std::u16string> shown;
    // A handler, unlike a scripted answer, can act while the question is on screen, which is the
    // moment this test needs.
    headless::SetMessageBoxHandler([&](const headless::ShownMessage& m) {
        shown.push_back(m.text);
        // Only the first message stores the other favourite; the failure message comes through
        // this handler too and must not add it again.
        if (shown.size() == 1) {
            std::string error;
            auto other = ReadFavourites(settings(), error);
            // The lambda returns a value, so EXPECT with a chain of && takes the place of three
            // ASSERTs. The chain also keeps a failed read from being dereferenced.
            EXPECT_TRUE(other && AddFavourite(*other, Default(), u"Other") &&
                        WriteFavouritesWithCount(settings(), other->count, other->block));
        }
        return port::kChoseYes;
    });
    ScriptModalDialogs({[](headless::HeadlessDialog& d) {
        ASSERT_TRUE(d.Pick(kEntries, 0));
        ASSERT_TRUE(d.Type(kName, u"Mine"));
        ASSERT_TRUE(d.Click(kSave));
        EXPECT_EQ(d.State(kEntries)->items.size(), 4u) << "the current and default settings, F1 and Other";
        ASSERT_TRUE(d.Click(kCancel));
    }});
    ASSERT_TRUE(page.Click(paper::kManageFavourites));
    // The handler holds references to this test's locals, so it is removed before they go out of
    // scope.
    headless::SetMessageBoxHandler({});
    // The question first, then the message that the save failed.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], u"Register \"Mine\"?");
    const Favourites f = Stored();
    // Two, not three: Mine was not stored, although the question was answered with yes.
    ASSERT_EQ(f.count, 2u);
    EXPECT_EQ(f.Name(0), u"F1");
    EXPECT_EQ(f.Name(1), u"Other");
}

} // namespace
} // namespace ktr::test
