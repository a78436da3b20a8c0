// The colour page driven through the headless host as a person would use it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "cc/mcc4.h"
#include "platform/dib_canvas.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/resources.h"
#include "rd/resource_ids.h"
#include "ui/colour/colour_adjustment.h"
#include "ui/colour/colour_page.h"
#include "ui/colour/emulation_target.h"
#include "ui/colour/receipt_colours.h"
#include "ui/colour/receipt_selection.h"
#include "ui/core/property_sheet_context.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

using namespace colour_page;

// Plays a person's clicks and picks on the colour page and checks the sheet's working device mode,
// the state of the controls and the painted pictures against each other. Open starts a document
// sheet, lets the test change the working settings and then opens the page, so the page first
// shows those changes. From then on the controls edit the same settings that Working() returns. A
// second fixture covers the dialogs behind the page's buttons, using a modal driver that acts
// while the button's click is still in progress.
constexpr port::ControlId kBlackOnly = 4509;
constexpr port::ControlId kSepia = 4502;

class ColourPage : public SheetFixture {
protected:
    // prepare is a plain function pointer, so the lambdas passed to it cannot capture anything. It
    // has to run between starting the sheet, which provides the settings, and opening the page,
    // which reads them. The start is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    headless::HeadlessDialog& Open(void (*prepare)(DevMode&) = nullptr) {
        EXPECT_EQ(StartDocumentSheet(), 1);
        if (prepare) prepare(Working());
        return OpenPage(kTemplate);
    }
    // Looks the sheet up at each call, so it needs an open sheet, and a reference kept from it
    // must not outlive that sheet.
    DevMode& Working() { return CurrentSheet()->working; }
    ColourBlock& Colour() { return Working().colourBlock; }

    // The sample picture through the engine itself, outside the page.
    port::Dib EnginePreview(const DevMode& dm) {
        // The entry point is found by name and cast, so this signature has to match the engine's:
        // packed picture in, picture out, settings, with 1 for success.
        auto preview = reinterpret_cast<std::int32_t (*)(const void*, void*, const void*)>(
            port::FindEntryPoint(CurrentSheet()->colour, "MCC4Preview"));
        EXPECT_NE(preview, nullptr);
        auto sample = port::LoadDataResource(CurrentSheet()->resources, "BIN", rd::kDataSamplePicture);
        EXPECT_TRUE(sample.has_value());
        // The output buffer is as large as the input because the preview keeps the sample's size
        // and format.
        std::vector<std::uint8_t> out(sample->size());
        // The engine takes its settings from cyanBalance onwards, not from the start of the colour
        // block. Moving fields at or after cyanBalance would change what the engine reads.
        const auto* settings =
            reinterpret_cast<const std::uint8_t*>(&dm.colourBlock) + offsetof(ColourBlock, cyanBalance);
        EXPECT_EQ(preview(sample->data(), out.data(), settings), 1);
        auto dib = port::ParsePackedDib(out);
        EXPECT_TRUE(dib.has_value());
        return dib ? *dib : port::Dib{};
    }

    // The sizes are asserted first so that no pixel is read outside the smaller picture. ASSERT
    // leaves this helper alone, and the calling test goes on. Differences are counted, which gives
    // one failure with a number instead of one for each pixel.
    static void ExpectSamePixels(const port::Dib& a, const port::Dib& b) {
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        int differing = 0;
        for (std::int32_t y = 0; y < a.height; ++y) {
            for (std::int32_t x = 0; x < a.width; ++x) differing += a.Pixel(x, y) == b.Pixel(x, y) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0);
    }
};

TEST_F(ColourPage, ListsComeFromTheDeviceInformationLibrary) {
    auto& page = Open();
    EXPECT_EQ(page.State(kMode)->items,
              (std::vector<std::u16string>{u"Driver Matching", u"ICM (System)", u"No Color Matching"}));
    EXPECT_EQ(page.SelectedItem(kMode), 2) << "the defaults match no colour matching";
    EXPECT_EQ(page.State(kTarget)->items.front(), u"Q-517K");
    EXPECT_EQ(page.State(kResolution)->items.size(), 2u);
    EXPECT_EQ(page.Text(kModeLabel), u"Color mode:");
    EXPECT_EQ(page.Text(kResolutionLabel), u"Resolution:");
    EXPECT_FALSE(page.IsShown(kHidden));
    EXPECT_FALSE(page.changed());
}

TEST_F(ColourPage, PickingItemsCopiesTheirValues) {
    auto& page = Open();
    // A mode row carries a whole set of values, and picking it copies them all. For "ICM (System)"
    // dmICMMethod becomes 2, DMICMMETHOD_SYSTEM, and matchingOff is set, while "Driver Matching"
    // below sets 1, DMICMMETHOD_NONE, since the system is to do no matching.
    ASSERT_TRUE(page.Pick(kMode, 1));
    EXPECT_EQ(Colour().matchingTable, 0);
    EXPECT_EQ(Colour().matchingMode, 0);
    EXPECT_EQ(Colour().matchingOff, 1);
    EXPECT_EQ(Working().dmICMMethod, 2u);
    EXPECT_EQ(std::vector<int>(Colour().matchingParams, Colour().matchingParams + 3), (std::vector<int>{4, 1, 1}));
    EXPECT_TRUE(page.changed());
    EXPECT_EQ(page.Text(kSettingsName), u"Current Settings");
    EXPECT_FALSE(page.IsEnabled(kReceiptButton)) << "no receipt colours without matching";

    ASSERT_TRUE(page.Pick(kMode, 0));
    EXPECT_EQ(Colour().matchingTable, 2);
    EXPECT_EQ(Working().dmICMMethod, 1u);
    // One resolution row sets both directions, so dmPrintQuality and dmYResolution must stay
    // equal.
    ASSERT_TRUE(page.Pick(kResolution, 1));
    EXPECT_EQ(Working().dmPrintQuality, 1200);
    EXPECT_EQ(Working().dmYResolution, 1200);
}

TEST_F(ColourPage, EmulationSwitchesToItsOwnTable) {
    auto& page = Open([](DevMode& dm) { dm.colourBlock.substitutionOn = 1; });
    EXPECT_FALSE(page.IsEnabled(kTarget));
    ASSERT_TRUE(page.Click(kEmulation));
    const auto shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u) << "receipt colours are on";
    EXPECT_EQ(shown[0].text, u"Receipt colors are not used with this setting.");
    // Bit 0 of targetFlags is the emulation switch and the bits above it hold the target: 3 is the
    // first target switched on, 5 the second, and 2 the first with emulation off.
    EXPECT_EQ(Colour().targetFlags, 3);
    EXPECT_TRUE(page.IsEnabled(kTarget));
    EXPECT_TRUE(page.IsEnabled(kTargetButton));
    EXPECT_FALSE(page.IsEnabled(kMonochrome));
    EXPECT_FALSE(page.IsEnabled(kReceiptButton));
    ASSERT_EQ(page.State(kMode)->items.size(), 5u);
    EXPECT_EQ(page.State(kMode)->items[1], u"Vivid");

    ASSERT_TRUE(page.Pick(kMode, 3));
    EXPECT_EQ(Colour().matchingTable, 1004);
    EXPECT_EQ(Colour().matchingMode, 7);
    // Two rows of the emulation table differ from the target dialog's lists: this one sets
    // matching 4, for which that dialog has no row.
    EXPECT_EQ(std::vector<int>(Colour().matchingParams, Colour().matchingParams + 3), (std::vector<int>{0, 1, 4}));

    ASSERT_TRUE(page.Pick(kTarget, 1));
    EXPECT_EQ(Colour().targetFlags, 5);
    EXPECT_EQ(page.State(kMode)->items.size(), 3u) << "another target uses the standard table";
    // The emulation mode is remembered apart from the standard table's mode, so coming back to the
    // first target selects row 3 again and not a default.
    ASSERT_TRUE(page.Pick(kTarget, 0));
    EXPECT_EQ(page.SelectedItem(kMode), 3) << "the last emulation mode comes back";
    EXPECT_EQ(Colour().matchingTable, 1004);

    // Switching emulation off clears bit 0 alone, 3 to 2, so the target is still known when it is
    // switched on again.
    ASSERT_TRUE(page.Click(kEmulation));
    EXPECT_EQ(Colour().targetFlags, 2);
    EXPECT_EQ(page.State(kMode)->items.size(), 3u);
}

TEST_F(ColourPage, BlackOnlyShowsTheBitmapUnprocessed) {
    // 255 is the black-only tone and also the value Defaults sets, so the test starts from 1 to
    // make the later click a real change.
    auto& page = Open([](DevMode& dm) { dm.colourBlock.toneSelect = 1; });
    EXPECT_FALSE(page.IsEnabled(kBlackOnly));
    ASSERT_TRUE(page.Click(kMonochrome));
    EXPECT_EQ(Colour().monochrome, 1);
    EXPECT_TRUE(page.IsEnabled(kBlackOnly));
    EXPECT_FALSE(page.IsEnabled(kEmulation));
    ASSERT_TRUE(page.Click(kBlackOnly));
    EXPECT_EQ(Colour().toneSelect, 255);
    // Black only prints with one plane. Picking sepia below has to bring the count back to 4.
    EXPECT_EQ(Colour().planeCount, 1);
    EXPECT_FALSE(page.IsEnabled(kMode));
    const auto bitmap = port::LoadBitmapResource(CurrentSheet()->resources, rd::kBitmapSamplePicture);
    ASSERT_TRUE(bitmap.has_value());
    // With black only the page shows the bitmap resource itself, so the picture must match it
    // pixel for pixel and not the engine's output.
    ExpectSamePixels(page.Paint(kPreview), *bitmap);
    // Black-only printing shows the picture without colour.
    for (std::int32_t y = 0; y < bitmap->height; y += 3) {
        for (std::int32_t x = 0; x < bitmap->width; x += 3) {
            const port::Colour c = bitmap->Pixel(x, y);
            ASSERT_TRUE(c.red == c.green && c.green == c.blue) << "bitmap 395 has colour at " << x << "," << y;
        }
    }

    ASSERT_TRUE(page.Click(kSepia));
    EXPECT_EQ(Colour().toneSelect, 4);
    EXPECT_EQ(Colour().planeCount, 4);
    EXPECT_TRUE(page.IsEnabled(kMode));
    ASSERT_TRUE(page.Click(kMonochrome));
    EXPECT_EQ(Colour().monochrome, 0);
    EXPECT_FALSE(page.IsEnabled(kSepia));
}

// Hovering the paper picture shows the chosen paper's size, margins and,
// for label stock, its gaps, in the sheet's unit; the picture is drawn.
TEST_F(ColourPage, PaperPictureSummarisesThePaper) {
    // Paper measures are tenths of a millimetre: 500 is 50.0 mm, or 50 / 25.4 = 1.97 in, and the
    // margin of 15 is 1.5 mm or 0.06 in. The large right margin of 1000 checks that a three-digit
    // size is written out in full.
    auto& page = Open([](DevMode& dm) {
        PaperRecord& p = dm.currentPaper;
        p.paperKind = 0;
        p.paperWidth = 500;
        p.paperLength = 300;
        p.topMargin = 10;
        p.bottomMargin = 10;
        p.leftMargin = 15;
        p.rightMargin = 1000;
        p.leftLiner = 15;
        p.rightLiner = 20;
        dm.inchUnits = 0;
    });
    EXPECT_EQ(page.State(kPaperPicture)->tooltip,
              u" - Size: 50.0 mm x 30.0 mm\n"
              u" - Margins: 1.0 mm, 1.0 mm, 1.5 mm, 100.0 mm (top, bottom, left, right)\n"
              u" - Gaps: 1.5 mm, 2.0 mm (left, right)");
    std::vector<port::DrawnText> texts;
    // Paint also hands back the strings it drew, so the label can be checked without reading
    // pixels.
    page.Paint(kPaperPicture, &texts);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& t) { return t.text == u"50.0 mm"; }));

    Working().inchUnits = 1;
    Working().currentPaper.paperKind = 1; // no gaps beside the paper
    // The settings were changed behind the page's back, and activating it again is what brings the
    // tooltip up to date.
    page.Activate();
    EXPECT_EQ(page.State(kPaperPicture)->tooltip,
              u" - Size: 1.97 in x 1.18 in\n"
              u" - Margins: 0.04 in, 0.04 in, 0.06 in, 3.94 in (top, bottom, left, right)");
}

TEST_F(ColourPage, PreviewIsTheEnginesPreviewOfTheWorkingSettings) {
    // A balance and a contrast other than 0 give the engine something to apply, so the comparison
    // covers more than the plain sample.
    auto& page = Open([](DevMode& dm) {
        dm.colourBlock.cyanBalance = 30;
        dm.colourBlock.contrast = -20;
    });
    const port::Dib shown = page.Paint(kPreview);
    std::filesystem::create_directories(KTR_TEST_OUTPUT_DIR);
    EXPECT_TRUE(page.PaintPng(kPreview, std::string(KTR_TEST_OUTPUT_DIR) + "/colour_page_preview.png"));
    ExpectSamePixels(shown, EnginePreview(Working()));
    // and it follows the settings
    ASSERT_TRUE(page.Click(kMonochrome));
    ASSERT_TRUE(page.Click(kSepia));
    // The expected picture is computed afresh from the working settings, which the two clicks have
    // just changed.
    ExpectSamePixels(page.Paint(kPreview), EnginePreview(Working()));
}

TEST_F(ColourPage, ReceiptButtonFollowsTheColourSettings) {
    // The first row is the default state with the button enabled. Each other row changes one
    // field, so every one of them must disable the button by itself.
    const struct {
        void (*prepare)(DevMode&);
        bool enabled;
    } cases[] = {
        {[](DevMode&) {}, true},
        {[](DevMode& dm) { dm.colourBlock.vivid = 1; }, false},
        {[](DevMode& dm) { dm.colourBlock.sharpness = 2; }, false},
        {[](DevMode& dm) { dm.colourBlock.monochrome = 1; }, false},
        {[](DevMode& dm) { dm.colourBlock.matchingOff = 1; }, false},
        {[](DevMode& dm) { dm.colourBlock.targetFlags = 3; }, false},
    };
    for (const auto& c : cases) {
        auto& page = Open(c.prepare);
        EXPECT_EQ(page.IsEnabled(kReceiptButton), c.enabled);
        // Open starts a new sheet in each round, so the old one has to go first, and the page is
        // closed before the sheet it works on.
        page.Close();
        DestroySheet();
    }
}

TEST_F(ColourPage, DefaultsKeepTheAdjustmentsAndResetTheRest) {
    // cyanBalance and vivid belong to the adjustment dialog and must survive. The other fields are
    // set away from their defaults so that each reset can be seen.
    auto& page = Open([](DevMode& dm) {
        dm.colourBlock.cyanBalance = 20;
        dm.colourBlock.vivid = 1;
        dm.colourBlock.toneSelect = 3;
        dm.colourBlock.monochrome = 1;
        dm.colourBlock.substitutionOn = 3;
        dm.colourBlock.matchingTable = 1002;
        dm.colourBlock.matchingMode = 7;
        dm.colourBlock.planeCount = 1;
        dm.dmPrintQuality = 1200;
        dm.dmYResolution = 1200;
    });
    ASSERT_TRUE(page.Click(kDefaults));
    EXPECT_EQ(Colour().cyanBalance, 20);
    EXPECT_EQ(Colour().vivid, 1);
    EXPECT_EQ(Colour().toneSelect, 255);
    EXPECT_EQ(Colour().monochrome, 0);
    EXPECT_EQ(Colour().matchingMode, 6);
    EXPECT_EQ(Colour().matchingTable, 0);
    EXPECT_EQ(Colour().planeCount, 4);
    EXPECT_EQ(Colour().substitutionOn, 2) << "only bit 0 is cleared";
    EXPECT_EQ(Working().dmPrintQuality, 600);
    // The tone is back at 255, yet no tone button is checked, because monochrome is off.
    for (auto id : {kBlackOnly, kSepia}) EXPECT_FALSE(page.IsChecked(id));
    EXPECT_EQ(page.Text(kSettingsName), u"Current Settings");
    EXPECT_TRUE(page.changed());
    // From the keyboard (its access key) the focus comes to the button too.
    ASSERT_TRUE(page.Focus(kMode));
    ASSERT_TRUE(page.SendCommand(kDefaults));
    EXPECT_EQ(page.focused(), kDefaults);
}

TEST_F(ColourPage, ApplyTakesTheSettingsAsTheNewReference) {
    auto& page = Open();
    ASSERT_TRUE(page.Pick(kMode, 0));
    EXPECT_TRUE(page.changed());
    EXPECT_EQ(page.PressApply(), port::kApplyOk);
    EXPECT_EQ(setResults_, 1);
    EXPECT_FALSE(page.changed());
    // Marks the settings with a name of their own. A real change would replace it with "Current
    // Settings", so the name shows whether the page took the next pick as a change.
    SetFieldText(Working().entrySetName, u"Mine");
    ASSERT_TRUE(page.Pick(kMode, 0));
    EXPECT_FALSE(page.changed()) << "nothing differs from the applied settings";
    EXPECT_EQ(FieldText(Working().entrySetName), u"Mine");
}

TEST_F(ColourPage, WithoutTheColourEngineThePageHasNoListsOrPreview) {
    ASSERT_EQ(StartDocumentSheet(), 1);
    // The pointer is cleared along with the library, before the page opens, so that neither the
    // page nor the sheet's end uses a handle that has been freed.
    port::FreeLibrary(CurrentSheet()->colour);
    CurrentSheet()->colour = nullptr;
    auto& page = OpenPage(kTemplate);
    EXPECT_TRUE(page.State(kMode)->items.empty());
    EXPECT_TRUE(page.State(kResolution)->items.empty());
    const port::Dib blank = page.Paint(kPreview);
    // Without an engine the preview area is filled with the face colour, while the controls that
    // need no engine still change the settings.
    EXPECT_EQ(blank.Pixel(10, 10), (port::Colour{240, 240, 240}));
    ASSERT_TRUE(page.Click(kMonochrome));
    EXPECT_EQ(Colour().monochrome, 1);
}

} // namespace
} // namespace ktr::test

namespace ktr::test {
namespace {

using namespace colour_page;

class ColourPageDialogs : public SheetFixture {
protected:
    // The driver is kept outside the fixture, so it is removed here. Otherwise it would still act
    // on dialogs opened by a later test.
    void TearDown() override {
        headless::SetModalDriver(nullptr);
        SheetFixture::TearDown();
    }
    DevMode& Working() { return CurrentSheet()->working; }
};

TEST_F(ColourPageDialogs, AdjustmentMarksTheSettingsChangedOnlyWhenSomethingChanged) {
    ASSERT_EQ(StartDocumentSheet(), 1);
    auto& page = OpenPage(kTemplate);
    // The dialog is modal, so this driver runs inside the page's Click below and has to be set
    // before it. When Click returns, the dialog has already ended.
    headless::SetModalDriver([](headless::HeadlessDialog& d, std::uint32_t id) {
        ASSERT_EQ(id, adjustment::kTemplate);
        d.Click(adjustment::kCancel);
    });
    ASSERT_TRUE(page.Click(kAdjustButton));
    EXPECT_FALSE(page.changed());
    headless::SetModalDriver([](headless::HeadlessDialog& d, std::uint32_t) {
        d.Type(4787, u"20");
        d.Click(adjustment::kOk);
    });
    ASSERT_TRUE(page.Click(kAdjustButton));
    EXPECT_EQ(Working().colourBlock.cyanBalance, 20);
    EXPECT_TRUE(page.changed());
    // Both clicks opened the same template, the cancelled one included.
    EXPECT_EQ(headless::TakeModalDialogs(), (std::vector<std::uint32_t>{8004, 8004}));
}

TEST_F(ColourPageDialogs, TheNoteTellsWhenEmulationParametersDifferFromTheMode) {
    ASSERT_EQ(StartDocumentSheet(), 1);
    auto& page = OpenPage(kTemplate);
    ASSERT_TRUE(page.Click(kEmulation));
    // Picking the mode copies 2, 3, 2 into matchingParams, so settings and mode agree and the note
    // stays empty.
    ASSERT_TRUE(page.Pick(kMode, 0)); // Standard: 2, 3, 2
    EXPECT_EQ(page.Text(kNote), u"");
    headless::SetModalDriver([](headless::HeadlessDialog& d, std::uint32_t id) {
        ASSERT_EQ(id, emulation_target::kTemplate);
        d.Pick(emulation_target::kMatching, 0); // matching 2 stays; change the curve
        // Curve row 0 stores 1, so the parameters become 2, 1, 2 against the mode's 2, 3, 2, and
        // the note appears.
        d.Pick(emulation_target::kCurve, 0);
        d.Click(emulation_target::kOk);
    });
    ASSERT_TRUE(page.Click(kTargetButton));
    EXPECT_EQ(Working().colourBlock.matchingParams[1], 1);
    EXPECT_EQ(page.Text(kNote), u"The emulation settings of Q-517K do not match the color mode Standard.");
}

TEST_F(ColourPageDialogs, ReceiptSelectionSwitchesEntriesAndTheOptionBit) {
    ASSERT_EQ(StartDocumentSheet(), 1);
    const PrinterSettings settings(printer_);
    // The second name is the very text used for an entry without a name, so that entry counts as
    // unnamed when the dialog checks it.
    for (auto name : {u"one", u"(No name)"}) {
        ASSERT_EQ(RegisterReceiptColour(settings, {1, 2, 3}, {4, 5, 6}, name, Working()), ReceiptResult::Done);
    }
    auto& page = OpenPage(kTemplate);
    ASSERT_TRUE(page.IsEnabled(kReceiptButton));
    headless::SetModalDriver([](headless::HeadlessDialog& d, std::uint32_t) {
        using namespace receipt_selection;
        // With receipt colours off the list is empty and disabled. Checking the box is what fills
        // it, so the rows can be read only after the click.
        EXPECT_FALSE(d.IsChecked(kUse));
        EXPECT_TRUE(d.State(kList)->rows.empty());
        EXPECT_FALSE(d.IsEnabled(kList));
        d.Click(kUse);
        ASSERT_EQ(d.State(kList)->rows.size(), 2u);
        EXPECT_EQ(d.State(kList)->rows[0][1], u"R:1 G:2 B:3");
        EXPECT_TRUE(d.IsRowChecked(kList, 0));
        // Leaves the unnamed second entry as the one in use, which is what brings up the message
        // on OK.
        d.SetRowChecked(kList, 0, false);
        d.Click(kOk);
    });
    ASSERT_TRUE(page.Click(kReceiptButton));
    EXPECT_EQ(headless::TakeShownMessages().size(), 1u) << "the checked entry has no name";
    EXPECT_EQ(Working().colourBlock.substitutionOn & 1, 1);
    auto table = ReadReceiptColours(settings);
    // Bit 0 marks an entry as in use. Unchecking the first one takes it from 0x11 to 0x10, and the
    // second keeps 0x11.
    EXPECT_EQ(table.entries[0].flags, 0x10);
    EXPECT_EQ(table.entries[1].flags, 0x11);

    headless::SetModalDriver([](headless::HeadlessDialog& d, std::uint32_t) {
        using namespace receipt_selection;
        EXPECT_TRUE(d.IsChecked(kUse));
        d.Click(kUse);
        d.Click(kOk);
    });
    ASSERT_TRUE(page.Click(kReceiptButton));
    EXPECT_EQ(Working().colourBlock.substitutionOn & 1, 0);
    // The dialog writes to the printer data, so the table has to be read again to see the result.
    table = ReadReceiptColours(settings);
    EXPECT_EQ(table.entries[1].flags, 0x01) << "only the low four bits are kept";
    // Keeping the low four bits would turn 0x10 into 0, and an entry with flags 0 counts as an
    // empty slot, so 1 is stored instead.
    EXPECT_EQ(table.entries[0].flags, 0x01) << "an entry is never left as an empty slot";
    EXPECT_EQ(table.Listed().size(), 2u);
}

} // namespace
} // namespace ktr::test
