// The paper page driven through the headless host as a person would use it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "ui/core/page_services.h"
#include "ui/core/property_sheet_context.h"
#include "ui/core/screen_dpi.h"
#include "ui/paper/about_box.h"
#include "ui/paper/custom_size_record.h"
#include "ui/paper/cut_page.h"
#include "ui/paper/favourites.h"
#include "ui/paper/paper_list.h"
#include "ui/paper/paper_page.h"
#include "ui/paper/settings_list_dialog.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

using namespace paper;

// Shares the steps these tests repeat. Stored papers and settings are written before Open, because
// the page builds its lists from the store when it opens; changes to Working() need the running
// sheet and so come after it.
class PaperPage : public SheetFixture {
protected:
    void TearDown() override {
        // The custom size belongs to the process and outlives the sheet, and picking the
        // custom-size entry fills it. Clearing it here keeps one test's size out of the next.
        ProcessCustomSize() = {};
        SheetFixture::TearDown();
    }
    // Starts a fresh document sheet and opens the paper page in it. It uses EXPECT because ASSERT
    // cannot be used in a function that returns a value. A test that opens the page twice closes
    // the first one before calling this again.
    headless::HeadlessDialog& Open() {
        EXPECT_EQ(StartDocumentSheet(), 1);
        return OpenPage(kTemplate);
    }
    // This is the sheet's live device mode, not a copy: writing through it changes what the page
    // works with. It needs a current sheet, so call it after the sheet has started.
    DevMode& Working() { return CurrentSheet()->working; }
    // Returns a copy of the item texts, so a test can still compare them after the page has
    // refilled the list.
    std::vector<std::u16string> Items(headless::HeadlessDialog& page, port::ControlId id) {
        return page.State(id)->items;
    }
    // APUI_SPECIALSET with bit 4 set: the small-margin setting is off.
    // One byte, as the special-settings dialog stores it.
    void SpecialSetting(std::uint8_t value) {
        const std::uint8_t byte[] = {value};
        ASSERT_TRUE(settings().WriteBinary(pd::APUI_SPECIALSET, byte));
    }
    // Papers are listed in stored order, so the index in Papers() is also the item's position in
    // the drop-down list. Gives the first match, or -1 when no paper has the number.
    std::int32_t PaperIndex(std::uint32_t number) {
        const auto papers = Papers();
        for (std::size_t i = 0; i < papers.size(); ++i) {
            if (papers[i].paperNumber == number) return static_cast<std::int32_t>(i);
        }
        return -1;
    }
};

TEST_F(PaperPage, OpensOnTheWorkingSettings) {
    auto& page = Open();
    const auto papers = Papers();
    // Stops here on a mismatch, because the checks below take a paper's position in the store for
    // its position in the list.
    ASSERT_EQ(Items(page, kPaper).size(), papers.size());
    EXPECT_EQ(Items(page, kPaper)[1], u"Die-cut label 100 x 50 mm");
    EXPECT_EQ(page.SelectedItem(kPaper), PaperIndex(301)) << "the default paper";
    EXPECT_EQ(Working().dmPaperSize, 301);
    EXPECT_EQ(FieldText(Working().dmFormName), u"Die-cut label 100 x 50 mm");
    EXPECT_EQ(page.SelectedItem(kMedia), 0);
    EXPECT_EQ(page.Text(kCopies), u"1");
    EXPECT_TRUE(page.IsChecked(kPortrait));
    EXPECT_FALSE(page.IsChecked(kLandscape));
    EXPECT_EQ(page.Text(kPaperLabel), u"Paper size:");
    EXPECT_EQ(page.Text(kCustomPaper), u"Custom Paper...");
    EXPECT_EQ(page.State(kPaper)->tooltip,
              u"Select the paper size. Custom and user-defined sizes are listed after the presets.");
    // With no favourites stored the list still has its two fixed entries, so stored favourites
    // begin at position 2.
    EXPECT_EQ(Items(page, kFavourites), (std::vector<std::u16string>{u"Current Settings", u"Default Settings"}));
    EXPECT_EQ(page.SelectedItem(kFavourites), 1) << "a default device mode comes from position 1";
    EXPECT_EQ(page.Text(kSettingsName), u"Default Settings");
    EXPECT_FALSE(page.IsEnabled(kSpecialSetting));
    // Filling the controls on opening must not count as a change by the user.
    EXPECT_FALSE(page.changed());
    EXPECT_TRUE(headless::TakeShownMessages().empty());
}

// A number out of range is replaced by 1, not moved to the nearest limit: 1000 gives 1, not 999.
// The box takes four characters, so 10000 is cut to 1000 and then fails in the same way.
TEST_F(PaperPage, CopiesOutOfRangeBecomeOne) {
    auto& page = Open();
    for (const char16_t* typed : {u"0", u"10000", u"1000"}) {
        ASSERT_TRUE(page.Type(kCopies, typed));
        EXPECT_EQ(page.Text(kCopies), u"1") << ToUtf8(typed);
        EXPECT_EQ(Working().dmCopies, 1);
    }
    // 999 is the largest count accepted. An accepted edit also means the settings no longer match
    // the defaults, so the name and the favourites selection move from Default Settings to Current
    // Settings.
    ASSERT_TRUE(page.Type(kCopies, u"999"));
    EXPECT_EQ(Working().dmCopies, 999);
    EXPECT_TRUE(page.changed());
    EXPECT_EQ(page.Text(kSettingsName), u"Current Settings");
    EXPECT_EQ(page.SelectedItem(kFavourites), 0);
    ASSERT_TRUE(page.SpinStep(kCopiesSpin, 1));
    EXPECT_EQ(page.Text(kCopies), u"999") << "the spin control stops at the maximum";
}

TEST_F(PaperPage, ANarrowPaperIsMarkedAndFallsBackToTheFirst) {
    auto papers = Papers();
    // The arguments are paper number, paper kind, width and length, the last two in tenths of a
    // millimetre: this one is number 340 of kind 130, 50 by 50 mm.
    PaperRecord narrow = MakePaper(340, 130, 500, 500);
    SetFieldText(narrow.paperName, u"Narrow");
    narrow.leftMargin = 20;
    narrow.rightMargin = 30;
    papers.push_back(narrow);
    WritePapers(papers);
    // Must be stored before the page opens, since the list's texts, marks included, are made then.
    SpecialSetting(0x10);
    auto& page = Open();
    const auto items = Items(page, kPaper);
    ASSERT_EQ(items.size(), papers.size());
    // The mark takes the place of the name's first character, so Narrow is listed as [-]arrow.
    EXPECT_EQ(items.back(), u"[-]arrow");
    // The marked entry can still be picked; the refusal comes afterwards, as one message and a
    // move to position 0.
    ASSERT_TRUE(page.Pick(kPaper, static_cast<std::int32_t>(items.size() - 1)));
    const auto shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              u"The selected paper does not fit the printable area of this printer. The first paper is selected "
              u"instead.");
    EXPECT_EQ(shown[0].caption, u"Paper Size");
    EXPECT_EQ(page.SelectedItem(kPaper), 0);
    // The device mode holds the paper number in a signed 16-bit field, while the paper record's
    // number is unsigned, hence the cast.
    EXPECT_EQ(Working().dmPaperSize, static_cast<std::int16_t>(papers[0].paperNumber));

    page.Close();
    // Zero clears bit 4, so the same paper is now listed unmarked. The page is closed and opened
    // again to have its list built anew.
    SpecialSetting(0);
    auto& allowed = Open();
    EXPECT_EQ(Items(allowed, kPaper).back(), u"Narrow") << "with the small-margin setting";

    // The setting goes off while the page holds the narrow paper: coming
    // back to the page runs the defaults button's action, which takes the
    // default paper (not the list's first) and the default copies, and
    // names the settings anew.
    ASSERT_TRUE(allowed.Pick(kPaper, static_cast<std::int32_t>(papers.size() - 1)));
    ASSERT_EQ(Working().dmPaperSize, 340);
    // Guards the checks that follow: if the first paper were also the default one, they could not
    // tell the defaults action from the fallback to the first entry.
    ASSERT_NE(papers[0].paperNumber, 301u);
    // Any count other than the default will do here; it shows that the copies are reset along with
    // the paper.
    Working().dmCopies = 3;
    SpecialSetting(0x10);
    // Activate stands for coming back to the page. It reads the special setting again, finds it
    // changed, and refills the list with the mark.
    allowed.Activate();
    EXPECT_EQ(Working().dmPaperSize, 301);
    EXPECT_EQ(Working().currentPaper.paperNumber, 301u);
    EXPECT_EQ(allowed.SelectedItem(kPaper), PaperIndex(301));
    EXPECT_EQ(Working().dmCopies, 1);
    EXPECT_EQ(FieldText(Working().entrySetName), LoadUiText(4714));
    EXPECT_TRUE(allowed.changed());
    EXPECT_EQ(Items(allowed, kPaper).back(), u"[-]arrow");

    // Coming back with the flag unchanged keeps the paper chosen.
    ASSERT_TRUE(allowed.Pick(kPaper, PaperIndex(300)));
    allowed.Activate();
    EXPECT_EQ(Working().dmPaperSize, 300);
}

// A paper of kind 132 checks the rotation box and locks it. Going on to a paper of another kind
// must undo both, so the forced rotation does not stay behind in the working settings.
TEST_F(PaperPage, RotationIsForcedForKind132Only) {
    auto papers = Papers();
    papers.push_back(MakePaper(341, 132, 500, 500));
    papers.back().leftMargin = papers.back().rightMargin = 30;
    WritePapers(papers);
    auto& page = Open();
    ASSERT_TRUE(page.Pick(kPaper, static_cast<std::int32_t>(papers.size() - 1)));
    EXPECT_TRUE(page.IsChecked(kRotate));
    EXPECT_FALSE(page.IsEnabled(kRotate));
    EXPECT_EQ(Working().rotate180, 1u);
    ASSERT_TRUE(page.Pick(kPaper, PaperIndex(300)));
    EXPECT_FALSE(page.IsChecked(kRotate));
    EXPECT_TRUE(page.IsEnabled(kRotate));
    EXPECT_EQ(Working().rotate180, 0u);
}

// The cutter needs at least 381 tenths of a millimetre between cuts. This label takes 200 plus a
// gap of 30, so one label gives 230, too short, and two give 460. Both counts therefore go from 1
// to 2, with one message.
TEST_F(PaperPage, AShortLabelWithTheCutterOnRaisesTheCutCounts) {
    auto papers = Papers();
    PaperRecord label = MakePaper(342, 0, 500, 200);
    label.labelGap = 30;
    label.leftMargin = label.rightMargin = 30;
    papers.push_back(label);
    WritePapers(papers);
    auto& page = Open();
    // The cutter is switched on directly in the working settings, and before the pick, since it is
    // the pick that checks the label's length against the cut counts.
    Working().cutControl = 1;
    Working().cutValue = 1;
    Working().cutInterval = 1;
    ASSERT_TRUE(page.Pick(kPaper, static_cast<std::int32_t>(papers.size() - 1)));
    const auto shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"Auto Cutter");
    EXPECT_EQ(Working().cutValue, 2u) << "⌈381 / 230⌉";
    EXPECT_EQ(Working().cutInterval, 2u);
}

TEST_F(PaperPage, WithoutScalingTheScalingControlsAreHidden) {
    // The page reads this setting when it opens, so each of the two cases writes the value first
    // and then opens its own page.
    ASSERT_TRUE(settings().WriteDword(pd::APUI_BSCALING, 0));
    auto& page = Open();
    for (auto id : {kScaleGroup, kScaling, kScale, kScaleLabel}) {
        // The hidden controls must be disabled as well, so that none of them can still be reached
        // from the keyboard.
        EXPECT_FALSE(page.IsShown(id)) << id;
        EXPECT_FALSE(page.IsEnabled(id)) << id;
    }
    page.Close();
    ASSERT_TRUE(settings().WriteDword(pd::APUI_BSCALING, 1));
    auto& scaling = Open();
    EXPECT_TRUE(scaling.IsShown(kScaling));
    EXPECT_FALSE(scaling.IsEnabled(kScale)) << "scaling is off";
    ASSERT_TRUE(scaling.Click(kScaling));
    EXPECT_TRUE(scaling.IsEnabled(kScale));
    EXPECT_EQ(scaling.State(kScale)->textLimit, 3);
    EXPECT_EQ(scaling.State(kCopies)->textLimit, 4);
    // The limit of three characters drops the last digit typed, so 2500 arrives as 250.
    ASSERT_TRUE(scaling.Type(kScale, u"2500"));
    EXPECT_EQ(scaling.Text(kScale), u"250") << "three digits at most";
    // Leaves the box before the working scale is read, as a person would on finishing the entry.
    ASSERT_TRUE(scaling.LeaveField(kScale));
    EXPECT_EQ(Working().dmScale, 250);
    // A second click switches scaling off, which puts the scale back to 100 and does not keep the
    // 250 typed before.
    ASSERT_TRUE(scaling.Click(kScaling));
    EXPECT_EQ(Working().dmScale, 100);
    EXPECT_FALSE(scaling.IsEnabled(kScale));
}

TEST_F(PaperPage, OrientationAndItsLock) {
    auto& page = Open();
    ASSERT_TRUE(page.Click(kOrientationLock));
    ASSERT_TRUE(page.Click(kLandscape));
    EXPECT_EQ(Working().dmOrientation, 2);
    // The mask 6 covers the two bits that record a locked orientation, one for portrait and one
    // for landscape. While the lock is on, the bit has to follow the orientation chosen.
    EXPECT_EQ(Working().orientationFlags & 6u, kOrientationLandscape);
    ASSERT_TRUE(page.Click(kPortrait));
    EXPECT_EQ(Working().orientationFlags & 6u, kOrientationPortrait) << "never both";
    ASSERT_TRUE(page.Click(kOrientationLock));
    // Releasing the lock clears both bits but leaves the orientation itself as it was last chosen.
    EXPECT_EQ(Working().orientationFlags & 6u, 0u);
    EXPECT_EQ(Working().dmOrientation, 1);
}

TEST_F(PaperPage, SlowMediaLimitsThePaperOption) {
    auto& page = Open();
    // Starts from 20 with the top bit set, above the limit for slow media. Picking such a medium
    // leaves plain 10, so the top bit goes too.
    Working().paperOptionA = 0x80000000u | 20;
    const auto media = Items(page, kMedia);
    std::int32_t film = -1;
    for (std::size_t i = 0; i < CurrentSheet()->media.size(); ++i) {
        // Looks the medium up by its class, so the test does not depend on where it stands in the
        // list. The index in the sheet's media is also the item's position.
        if (CurrentSheet()->media[i].mediaClass == kSlowMediaClass) film = static_cast<std::int32_t>(i);
    }
    // Without this check a missing slow medium would be passed to Pick as -1.
    ASSERT_GE(film, 0);
    ASSERT_TRUE(page.Pick(kMedia, film));
    auto shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"The print speed is limited for this media type.");
    EXPECT_EQ(Working().paperOptionA, 10u);
    EXPECT_EQ(Working().colourBlock.mediaCode, 2);
    // Any other medium will do: position 0, or 1 when the slow medium is itself at 0.
    ASSERT_TRUE(page.Pick(kMedia, film == 0 ? 1 : 0));
    shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"The print speed limit of the previous media type no longer applies.");
}

TEST_F(PaperPage, CustomPaperButtonFollowsTheMode) {
    auto& app = Open();
    EXPECT_FALSE(app.IsEnabled(kCustomPaper)) << "application mode: only on the custom-size entry";
    ASSERT_TRUE(app.Pick(kPaper, PaperIndex(kUserDefinedPaper)));
    EXPECT_TRUE(app.IsEnabled(kCustomPaper));
    EXPECT_EQ(ProcessCustomSize().paperNumber, kUserDefinedPaper) << "taken from the custom-size entry";
    app.Close();
    // The mode is fixed when a sheet starts, so the first sheet has to go before one can be
    // started in the other mode.
    DestroySheet();

    ASSERT_EQ(StartDocumentSheet(nullptr, DM_OUT_BUFFER | kModeReadOnly), 1);
    auto& prefs = OpenPage(kTemplate);
    EXPECT_FALSE(prefs.IsEnabled(kCustomPaper)) << "preferences mode: a preset has no field mask";
    ASSERT_TRUE(prefs.Pick(kPaper, PaperIndex(kUserDefinedPaper)));
    EXPECT_TRUE(prefs.IsEnabled(kCustomPaper));
    EXPECT_TRUE(prefs.IsEnabled(kManageFavourites)) << "preferences mode with full access";
}

// Changes the paper, the orientation and the copies, then expects one click to bring back all
// three.
TEST_F(PaperPage, DefaultsRestoreThePaperSettings) {
    auto& page = Open();
    ASSERT_TRUE(page.Pick(kPaper, PaperIndex(300)));
    ASSERT_TRUE(page.Click(kLandscape));
    ASSERT_TRUE(page.Type(kCopies, u"5"));
    ASSERT_TRUE(page.Click(kDefaults));
    const DevMode defaults = Default();
    EXPECT_EQ(Working().dmPaperSize, defaults.dmPaperSize);
    EXPECT_EQ(Working().dmOrientation, defaults.dmOrientation);
    EXPECT_EQ(Working().dmCopies, defaults.dmCopies);
    EXPECT_EQ(page.Text(kCopies), u"1");
    EXPECT_EQ(page.SelectedItem(kPaper), PaperIndex(301));
    // The values equal the defaults again, yet the page names them Current Settings with entry
    // number 0. Only the opening case above shows Default Settings.
    EXPECT_EQ(page.Text(kSettingsName), u"Current Settings");
    EXPECT_EQ(Working().entrySetNumber, 0u);
    EXPECT_TRUE(page.changed());
}

// Stores two favourites before the page opens, one usable and one whose paper cannot be printed,
// and picks both in turn.
TEST_F(PaperPage, AFavouriteIsAppliedFromTheDropDown) {
    std::string error;
    auto favourites = ReadFavourites(settings(), error);
    ASSERT_TRUE(favourites) << error;
    DevMode stored = Default();
    TakePaper(stored, Paper(300));
    stored.dmCopies = 7;
    ASSERT_TRUE(AddFavourite(*favourites, stored, u"Small"));
    DevMode narrow = Default();
    // A left margin of 1.0 mm on paper of kind 130 is what makes this favourite unprintable.
    narrow.currentPaper.leftMargin = 10;
    narrow.currentPaper.paperKind = 130;
    ASSERT_TRUE(AddFavourite(*favourites, narrow, u"Narrow"));
    ASSERT_TRUE(WriteFavouritesWithCount(settings(), favourites->count, favourites->block));

    auto& page = Open();
    // The favourites follow the two fixed entries in the order they were added: Small at position
    // 2, Narrow at 3.
    EXPECT_EQ(Items(page, kFavourites),
              (std::vector<std::u16string>{u"Current Settings", u"Default Settings", u"Small", u"Narrow"}));
    // Icons: the current settings, the defaults, a favourite, and one whose
    // paper cannot be printed, each its own, 16 x 16 on a 96-dpi screen.
    const auto& icons = page.State(kFavourites)->itemIcons;
    // The checks below index four icons, so a shorter list has to end the test here.
    ASSERT_EQ(icons.size(), 4u);
    for (port::IconHandle icon : icons) EXPECT_EQ(port::IconSize(icon), (port::Size{16, 16}));
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_NE(icons[0], icons[2]);
    EXPECT_NE(icons[1], icons[2]);
    EXPECT_NE(icons[2], icons[3]) << "the favourite whose paper cannot be printed";
    ASSERT_TRUE(page.Pick(kFavourites, 2));
    EXPECT_EQ(Working().dmCopies, 7);
    EXPECT_EQ(Working().dmPaperSize, 300);
    // The entry number is the position in the list, so the first favourite has number 2.
    EXPECT_EQ(Working().entrySetNumber, 2u);
    EXPECT_EQ(page.Text(kCopies), u"7");
    EXPECT_EQ(page.SelectedItem(kPaper), PaperIndex(300));
    EXPECT_EQ(page.Text(kSettingsName), u"Small");
    EXPECT_TRUE(page.changed());

    // Picking the unprintable favourite is refused as a whole. The selection goes to Current
    // Settings, and the 7 copies are still those taken from Small.
    ASSERT_TRUE(page.Pick(kFavourites, 3));
    const auto shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"Paper Size");
    EXPECT_EQ(page.SelectedItem(kFavourites), 0);
    EXPECT_EQ(Working().dmCopies, 7) << "nothing of the favourite was taken";
    EXPECT_EQ(page.Text(kSettingsName), u"Current Settings");
}

TEST_F(PaperPage, UnreadableFavouritesLeaveTheRestOfThePageWorking) {
    // A block of 100 bytes is not one the page can read as favourites, so it stands for a damaged
    // store.
    ASSERT_TRUE(settings().WriteBinary(pd::APUI_ENTRYSET, std::vector<std::uint8_t>(100)));
    auto& page = Open();
    const auto shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"The registered settings cannot be read.");
    EXPECT_TRUE(Items(page, kFavourites).empty());
    EXPECT_FALSE(page.IsEnabled(kFavourites));
    EXPECT_FALSE(Items(page, kMedia).empty()) << "the media list is still filled";
    std::vector<std::uint8_t> after;
    // The length is still 100, so the page has not replaced the unreadable block with a fresh one.
    EXPECT_EQ(settings().Bytes(pd::APUI_ENTRYSET)->size(), 100u) << "nothing written back";
}

TEST_F(PaperPage, ButtonsOpenTheSettingsListAndTheAboutBox) {
    auto& page = Open();
    // Each script serves one modal dialog, in the order the dialogs appear. They must be queued
    // before the clicks, because a click returns only when its dialog has ended.
    ScriptModalDialogs({
        [](headless::HeadlessDialog& list) {
            const auto* rows = list.State(settings_list::kList);
            ASSERT_NE(rows, nullptr);
            ASSERT_FALSE(rows->rows.empty());
            EXPECT_EQ(rows->rows[0][0], u"Paper size");
            EXPECT_EQ(rows->rows[0][1], u"Die-cut label 100 x 50 mm");
            EXPECT_EQ(list.SelectedItem(settings_list::kList), 0) << "the first row is selected";
            // The list's 18 row icons are in the resource library.
            for (const std::uint32_t icon :
                 {175, 176, 283, 173, 171, 145, 140, 177, 375, 388, 386, 343, 342, 381, 142, 144, 143, 394}) {
                const port::IconHandle handle = port::LoadIconResource(CurrentSheet()->resources, icon, {16, 16});
                EXPECT_NE(handle, nullptr) << icon;
                // The loaded icon belongs to the caller, so each one is destroyed as soon as it
                // has been checked.
                if (handle) port::DestroyIcon(handle);
            }
            // Copies while the list is still open; the clipboard is checked after the dialogs have
            // ended.
            EXPECT_TRUE(list.Click(settings_list::kCopy));
            EXPECT_TRUE(list.Click(settings_list::kOk));
        },
        [](headless::HeadlessDialog& about) {
            EXPECT_NE(about.Text(about::kDriverText).find(u"Prismalane KTR-9100E"), std::u16string::npos);
            EXPECT_TRUE(about.IsEnabled(about::kAskPrinter));
            EXPECT_TRUE(about.Click(about::kOk));
        },
    });
    ASSERT_TRUE(page.Click(kSettingsList));
    ASSERT_TRUE(page.Click(kAbout));
    // The template numbers in the order shown: 396 for the settings list, then 126 for the about
    // box.
    EXPECT_EQ(headless::TakeModalDialogs(), (std::vector<std::uint32_t>{396, 126}));
    const auto clipboard = port::ClipboardText();
    ASSERT_TRUE(clipboard);
    EXPECT_NE(clipboard->find(u"Paper size : Die-cut label 100 x 50 mm\r\n"), std::u16string::npos);
}

// The settings list shows a 16 x 16 picture (at 96 dpi) of the resource
// library beside each row, and its item column holds "Rotate 180 degrees"
// beside its picture; the value column takes the rest less 2 pixels.
TEST_F(PaperPage, TheSettingsListShowsRowPicturesAndFitsItsItems) {
    ASSERT_EQ(StartDocumentSheet(), 1);
    // Row pictures grow with the resolution: 16 pixels at 96 dpi become 16 x 144 / 96 = 24 at 144
    // dpi.
    const struct { std::int32_t dpi, icon; } screens[] = {{96, 16}, {144, 24}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.dpi);
        headless::SetScreenResolution(port::Resolution{screen.dpi, screen.dpi});
        // Has to follow each change of the host's resolution, so that the dialog opened next is
        // laid out for the new value.
        RefreshScreenDpi();
        ScriptModalDialogs({[&](headless::HeadlessDialog& dialog) {
            const auto* list = dialog.State(settings_list::kList);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->rowImages.size(), 18u);
            for (const port::Size size : list->rowImages) {
                EXPECT_EQ(size.width, screen.icon);
                EXPECT_EQ(size.height, screen.icon);
            }
            // There is one picture index per row, and each must point into the 18 pictures.
            ASSERT_EQ(list->rowImage.size(), list->rows.size());
            bool rotateShown = false;
            for (std::size_t i = 0; i < list->rows.size(); ++i) {
                EXPECT_GE(list->rowImage[i], 0) << i;
                EXPECT_LT(list->rowImage[i], 18) << i;
                rotateShown |= list->rows[i][0] == u"Rotate 180 degrees";
            }
            EXPECT_TRUE(rotateShown);
            ASSERT_EQ(list->columns.size(), 2u);
            EXPECT_GE(list->columns[0].width,
                      screen.icon + dialog.TextWidth(settings_list::kList, u"Rotate 180 degrees"));
            EXPECT_GE(list->columns[0].width, 95);
            // With a client width of 300 and a first column of 120, for example, the second column
            // is 178 wide.
            EXPECT_EQ(list->columns[1].width,
                      dialog.ClientRect(settings_list::kList).width() - list->columns[0].width - 2);
            EXPECT_TRUE(dialog.Click(settings_list::kOk));
        }});
        RunSettingsListDialog(nullptr, Working());
        EXPECT_EQ(headless::TakeModalDialogs(), (std::vector<std::uint32_t>{396}));
    }
    // The resolution outlives this test, so the host's own value is put back and read again for
    // the tests that follow.
    headless::SetScreenResolution(std::nullopt);
    RefreshScreenDpi();
}

TEST_F(PaperPage, TooltipsSummariseThePaperAndNameTheFavourite) {
    auto papers = Papers();
    PaperRecord label = MakePaper(336, 0, 1000, 500);
    label.topMargin = 15;
    label.bottomMargin = 20;
    label.leftMargin = 15;
    label.rightMargin = 16;
    // The liner widths appear in the tooltip as the gaps: 20 and 30 become 2.0 mm and 3.0 mm.
    label.leftLiner = 20;
    label.rightLiner = 30;
    PaperRecord sheet = MakePaper(337, 2, 1000, 500);
    sheet.topMargin = sheet.bottomMargin = 15;
    sheet.leftMargin = sheet.rightMargin = 30;
    // Makes the tooltip use inches. Lengths are still stored in tenths of a millimetre: 1000 / 254
    // gives 3.94 in, 500 gives 1.97, 15 gives 0.06 and 30 gives 0.12.
    sheet.unitsInch = 1;
    papers.push_back(label);
    papers.push_back(sheet);
    WritePapers(papers);

    auto& page = Open();
    EXPECT_EQ(page.State(kFavourites)->tooltip, u"Default Settings");
    ASSERT_TRUE(page.Pick(kPaper, PaperIndex(336)));
    EXPECT_EQ(page.State(kSizePreview)->tooltip,
              u" - Size: 100.0 mm x 50.0 mm\n"
              u" - Margins: 1.5 mm, 2.0 mm, 1.5 mm, 1.6 mm (top, bottom, left, right)\n"
              u" - Gaps: 2.0 mm, 3.0 mm (left, right)");
    // Picking another paper departs from the defaults, so this tooltip changes along with the
    // selection.
    EXPECT_EQ(page.State(kFavourites)->tooltip, u"Current Settings");
    ASSERT_TRUE(page.Pick(kPaper, PaperIndex(337)));
    EXPECT_EQ(page.State(kSizePreview)->tooltip,
              u" - Size: 3.94 in x 1.97 in\n"
              u" - Margins: 0.06 in, 0.06 in, 0.12 in, 0.12 in (top, bottom, left, right)")
        << "no gaps for a plain sheet; inches as the paper was registered";
}

TEST_F(PaperPage, PreviewsArePainted) {
    auto& page = Open();
    const std::filesystem::path folder = KTR_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    // The pictures are written out for a person to look at; the test itself checks only that
    // painting succeeds and that the paper's name is drawn.
    ASSERT_TRUE(page.PaintPng(kSizePreview, (folder / "paper-page-size.png").string()));
    ASSERT_TRUE(page.PaintPng(kPicturePreview, (folder / "paper-page-picture.png").string()));
    std::vector<port::DrawnText> texts;
    page.Paint(kSizePreview, &texts);
    bool named = false;
    for (const auto& t : texts) named = named || t.text == u"Die-cut label 100 x 50 mm";
    EXPECT_TRUE(named);
}

TEST_F(PaperPage, ApplyHandsTheSettingsBack) {
    auto& page = Open();
    ASSERT_TRUE(page.Type(kCopies, u"3"));
    EXPECT_EQ(page.PressApply(), port::kApplyOk);
    // The caller's output buffer receives the changed settings when Apply is pressed, and the page
    // then counts as unchanged.
    EXPECT_EQ(out_.dmCopies, 3);
    EXPECT_FALSE(page.changed());
    // Asks for a form to be registered at a path whose folder does not exist. Apply must report a
    // refusal and not success.
    Working().formMode = kFormOn | kFormRegister;
    SetFieldText(Working().formPath, u"/no/such/folder/x.ofe");
    EXPECT_EQ(page.PressApply(), port::kApplyRefused);
}

} // namespace
} // namespace ktr::test
