// The colour adjustment and emulation-target dialogs in the headless host.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/dib_canvas.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/scroll_value.h"
#include "ui/colour/balance_ramp.h"
#include "ui/colour/colour_adjustment.h"
#include "ui/colour/emulation_target.h"
#include "ui/core/property_sheet_context.h"
#include "ui/tests/sheet_fixture.h"

namespace ktr::test {
namespace {

using namespace adjustment;

// Drives the two colour dialogs against a copy of the sheet's device mode and checks what their
// controls show, how input is held in range and what is written back. A test sets fields of dm_,
// opens a dialog through the fixture, acts on controls by id and then reads dm_ and ended_. The
// dialog reads dm_ as it opens, so fields have to be set before that. Edits stay inside the dialog
// until OK copies them to dm_, while Cancel drops them.
constexpr port::ControlId kCyanEdit = 4787, kCyanBar = 4783, kCyanSpin = 1324;
constexpr port::ControlId kDensityEdit = 4796, kDensityTrack = 4797;

class ColourDialogs : public SheetFixture {
protected:
    void SetUp() override {
        SheetFixture::SetUp();
        ASSERT_EQ(StartDocumentSheet(), 1);
        // A copy, so the sheet's own working settings are a separate object from the one the
        // dialogs edit.
        dm_ = CurrentSheet()->working;
    }
    headless::HeadlessDialog& OpenAdjustment() {
        // Replacing dialog_ destroys the dialog of an earlier open, so a reference from that call
        // is dead from here on. Tests that open twice take a new reference.
        dialog_ = std::make_unique<headless::HeadlessDialog>(ColourAdjustmentTemplate(), nullptr, true);
        const auto* ctx = CurrentSheet();
        dialog_->Open(MakeColourAdjustment(dm_, ctx->model, ctx->resources, ctx->colour,
                                           [this](port::Dialog&, std::int32_t code) { ended_ = code; }));
        return *dialog_;
    }
    headless::HeadlessDialog& OpenTarget() {
        dialog_ = std::make_unique<headless::HeadlessDialog>(EmulationTargetTemplate(), nullptr, true);
        dialog_->Open(MakeEmulationTarget(dm_, CurrentSheet()->model,
                                          [this](port::Dialog&, std::int32_t code) { ended_ = code; }));
        return *dialog_;
    }
    // The dialog works on dm_ and on handles owned by the sheet, so it goes before the base class
    // takes the sheet down. dialog_ is still empty if a test stopped before opening one.
    void TearDown() override {
        if (dialog_) dialog_->Close();
        dialog_.reset();
        SheetFixture::TearDown();
    }

    DevMode dm_{};
    std::unique_ptr<headless::HeadlessDialog> dialog_;
    // Close code of the last dialog that ended. It is not reset between opens, so after a second
    // open it holds the earlier code until that dialog ends too.
    std::int32_t ended_ = 0;
};

TEST_F(ColourDialogs, AdjustmentShowsTheDeviceModesValues) {
    dm_.colourBlock.cyanBalance = -12;
    dm_.colourBlock.contrast = 7;
    dm_.colourBlock.sharpness = 2;
    dm_.colourBlock.halftoneMethod = 2;
    auto& d = OpenAdjustment();
    EXPECT_EQ(d.Text(kCyanEdit), u"-12");
    // The bar counts from 0, so its position is the value plus 50: -12 gives 38, and contrast 7
    // gives 57 below. The spin control keeps the signed range.
    EXPECT_EQ(d.State(kCyanBar)->position, 38);
    EXPECT_EQ(d.State(kCyanSpin)->low, -50);
    EXPECT_EQ(d.State(kCyanSpin)->high, 50);
    EXPECT_EQ(d.State(4802)->position, 57);
    EXPECT_EQ(d.State(kGamma)->items.size(), 3u);
    // The row is one below the stored gammaSelect: row 1 stands for 2, and picking row 2 stores 3.
    EXPECT_EQ(d.SelectedItem(kGamma), 1);
    EXPECT_EQ(d.State(kSharpness)->items, (std::vector<std::u16string>{u"Off", u"Low", u"Medium", u"High"}));
    EXPECT_EQ(d.SelectedItem(kSharpness), 2);
    EXPECT_FALSE(d.IsChecked(kDither));
    EXPECT_FALSE(d.IsChecked(kDiffusion)) << "halftoning 2 checks neither radio";
    EXPECT_EQ(d.Text(4788), u"Cyan");
}

TEST_F(ColourDialogs, EditBoxesTakeTheirLastSignedNumberWithinRange) {
    auto& d = OpenAdjustment();
    // Typed text is reduced to its last signed number and then clamped: "5-3" gives -3 and
    // position -3 + 50 = 47, "99" is held at 50 and position 100, "-70" at -50 and position 0.
    const struct {
        port::ControlId edit, slider;
        std::u16string typed, shown;
        std::int32_t position;
    } cases[] = {
        {kCyanEdit, kCyanBar, u"5-3", u"-3", 47},
        {kDensityEdit, kDensityTrack, u"99", u"50", 100},
        {kDensityEdit, kDensityTrack, u"-70", u"-50", 0},
        {kCyanEdit, kCyanBar, u"x", u"x", 50}, // not a number: 0, the text stays
        {kCyanEdit, kCyanBar, u"12", u"12", 62},
    };
    // All cases run in one dialog, so the last text typed into each box is what OK writes: 12 for
    // cyan and -50 for density.
    for (const auto& c : cases) {
        ASSERT_TRUE(d.Type(c.edit, c.typed));
        EXPECT_EQ(d.Text(c.edit), c.shown) << std::string(c.typed.begin(), c.typed.end());
        EXPECT_EQ(d.State(c.slider)->position, c.position);
    }
    EXPECT_EQ(dm_.colourBlock.cyanBalance, 0) << "nothing is written before OK";
    ASSERT_TRUE(d.Click(kOk));
    EXPECT_EQ(ended_, kDialogOk);
    EXPECT_EQ(dm_.colourBlock.cyanBalance, 12);
    EXPECT_EQ(dm_.colourBlock.density, -50);
}

// Every value's edit box takes 3 characters; a text the dialog rewrites
// leaves the caret at its end; Defaults puts the focus on its button.
TEST_F(ColourDialogs, EditBoxesTakeThreeCharactersAndDefaultsTakeTheFocus) {
    auto& d = OpenAdjustment();
    // "-4567" is cut to "-45", which lies within -50 to 50, so the clamping does not rewrite it
    // and the length limit is tested alone.
    for (port::ControlId edit : {4787, 4792, 4793, 4794, 4796, 4800}) {
        ASSERT_TRUE(d.Type(edit, u"-4567"));
        EXPECT_EQ(d.Text(edit), u"-45") << edit;
    }
    ASSERT_TRUE(d.Type(kDensityEdit, u"99"));
    EXPECT_EQ(d.Text(kDensityEdit), u"50");
    EXPECT_EQ(d.State(kDensityEdit)->selectionStart, 2) << "typing goes on after the rewritten text";
    ASSERT_TRUE(d.Focus(kCyanEdit));
    ASSERT_TRUE(d.SendCommand(kDefaults)); // its access key: the focus moves only as the dialog moves it
    EXPECT_EQ(d.focused(), kDefaults);
}

TEST_F(ColourDialogs, ScrollBarsStepAndStayInRange) {
    // The two paging cases start 3 and 2 steps from an end and must land on that end. The third
    // argument is the thumb's place, which counts here in the Thumb case alone.
    EXPECT_EQ(port::ScrollValue(-47, port::ScrollRequest::PageLeft, 0, -50, 50), -50);
    EXPECT_EQ(port::ScrollValue(-47, port::ScrollRequest::LineLeft, 0, -50, 50), -48);
    EXPECT_EQ(port::ScrollValue(48, port::ScrollRequest::PageRight, 0, -50, 50), 50);
    EXPECT_EQ(port::ScrollValue(3, port::ScrollRequest::Thumb, -20, -50, 50), -20);
    EXPECT_EQ(port::ScrollValue(3, port::ScrollRequest::Home, 0, -50, 50), -50);
    EXPECT_EQ(port::ScrollValue(3, port::ScrollRequest::End, 0, -50, 50), 50);

    dm_.colourBlock.cyanBalance = -47;
    auto& d = OpenAdjustment();
    const std::int32_t paged = port::ScrollValue(-47, port::ScrollRequest::PageLeft, 0, -50, 50);
    // ScrollTo takes the bar's own scale, so the signed -50 becomes position 0 once the offset is
    // added.
    ASSERT_TRUE(d.ScrollTo(kCyanBar, paged + kBarOffset));
    EXPECT_EQ(d.Text(kCyanEdit), u"-50");
    // The value already stands at the lower limit, so a step down must leave it there.
    ASSERT_TRUE(d.SpinStep(kCyanSpin, -1));
    EXPECT_EQ(d.Text(kCyanEdit), u"-50");
    // Position 80 on the track is 80 - 50 = 30.
    ASSERT_TRUE(d.ScrollTo(kDensityTrack, 80));
    EXPECT_EQ(d.Text(kDensityEdit), u"30");
}

TEST_F(ColourDialogs, DefaultsThenCancelLeavesTheDeviceModeAsItWas) {
    dm_.colourBlock.cyanBalance = 20;
    dm_.colourBlock.vivid = 1;
    dm_.colourBlock.halftoneMethod = 1;
    dm_.colourBlock.substitutionOn = 7;
    // Comparing the whole structure byte by byte also catches a write to a field that no control
    // shows.
    const DevMode before = dm_;
    auto& d = OpenAdjustment();
    ASSERT_TRUE(d.Click(kDefaults));
    EXPECT_EQ(d.Text(kCyanEdit), u"0");
    EXPECT_TRUE(d.IsChecked(kDiffusion));
    EXPECT_FALSE(d.IsChecked(kVivid));
    ASSERT_TRUE(d.Click(kCancel));
    EXPECT_EQ(ended_, kDialogCancel);
    EXPECT_EQ(std::memcmp(&before, &dm_, sizeof dm_), 0);

    // Cancel left dm_ with its changed values, so the same Defaults click now starts from them and
    // this time goes through OK.
    auto& again = OpenAdjustment();
    ASSERT_TRUE(again.Click(kDefaults));
    ASSERT_TRUE(again.Click(kOk));
    EXPECT_EQ(dm_.colourBlock.cyanBalance, 0);
    EXPECT_EQ(dm_.colourBlock.halftoneMethod, 3);
    EXPECT_EQ(dm_.colourBlock.gammaSelect, 2);
    EXPECT_EQ(dm_.colourBlock.vivid, 0);
    EXPECT_EQ(dm_.colourBlock.substitutionOn, 1) << "bits 1 and 2 cleared, bit 0 kept";
}

TEST_F(ColourDialogs, ChoicesThatTurnReceiptColoursOffSayIt) {
    // Bit 0 is the receipt-colour switch, set so that there is something for the choices to turn
    // off.
    dm_.colourBlock.substitutionOn = 1;
    auto& d = OpenAdjustment();
    ASSERT_TRUE(d.Click(kVivid));
    ASSERT_TRUE(d.Pick(kSharpness, 2));
    ASSERT_TRUE(d.Pick(kSharpness, 2)); // the same again says nothing
    ASSERT_TRUE(d.Pick(kSharpness, 0));
    // Vivid gives one message and sharpness row 2 the other. The repeated pick and the return to
    // "Off" add none.
    EXPECT_EQ(headless::TakeShownMessages().size(), 2u);
    ASSERT_TRUE(d.Click(kDither));
    ASSERT_TRUE(d.Pick(kGamma, 2));
    ASSERT_TRUE(d.Click(kOk));
    EXPECT_EQ(dm_.colourBlock.vivid, 1);
    EXPECT_EQ(dm_.colourBlock.halftoneMethod, 1);
    EXPECT_EQ(dm_.colourBlock.gammaSelect, 3);
}

TEST_F(ColourDialogs, BalanceBarsAreRampsOfTheirInk) {
    auto& d = OpenAdjustment();
    std::filesystem::create_directories(KTR_TEST_OUTPUT_DIR);
    const struct {
        port::ControlId bar;
        port::Colour ink;
    } bars[] = {{4783, {0, 255, 255}}, {4784, {255, 0, 255}}, {4785, {255, 255, 0}}, {4786, {0, 0, 0}}};
    for (const auto& b : bars) {
        const std::string png = std::string(KTR_TEST_OUTPUT_DIR) + "/balance_ramp_" + std::to_string(b.bar) + ".png";
        ASSERT_TRUE(d.PaintPng(b.bar, png));
        const port::Dib ramp = d.Paint(b.bar);
        // The arrow buttons are squares as wide as the bar is high, so the ramp runs from x =
        // height to width - height - 1. In a bar 200 by 16, white is expected at x = 16 and full
        // ink at x = 183.
        const std::int32_t arrow = ramp.height;
        EXPECT_EQ(ramp.Pixel(arrow, ramp.height / 2), (port::Colour{255, 255, 255})) << b.bar;
        EXPECT_EQ(ramp.Pixel(ramp.width - arrow - 1, ramp.height / 2), b.ink) << b.bar;
        EXPECT_EQ(ramp.Pixel(1, 1), (port::Colour{240, 240, 240})) << "the arrow keeps the face colour";
    }
}

TEST_F(ColourDialogs, EmulationTargetListsAndTheirValues) {
    namespace et = emulation_target;
    // Rows are not the stored values. Gamma 2 is row 2 but row 0 stores 4, curve 3 is row 2, and
    // matching rows 0, 1 and 2 stand for 2, 1 and 0.
    dm_.colourBlock.matchingParams[0] = 2;
    dm_.colourBlock.matchingParams[1] = 3;
    dm_.colourBlock.matchingParams[2] = 1;
    auto& d = OpenTarget();
    EXPECT_EQ(d.State(et::kGamma)->items.front(), u"Printer Gamma");
    EXPECT_EQ(d.SelectedItem(et::kGamma), 2);
    EXPECT_EQ(d.SelectedItem(et::kCurve), 2);
    EXPECT_EQ(d.SelectedItem(et::kMatching), 1);
    EXPECT_TRUE(d.IsEnabled(et::kCurve));
    ASSERT_TRUE(d.Pick(et::kMatching, 2)); // matching 0
    EXPECT_FALSE(d.IsEnabled(et::kCurve));
    EXPECT_FALSE(d.IsEnabled(et::kCurveLabel));
    ASSERT_TRUE(d.Pick(et::kGamma, 0));
    ASSERT_TRUE(d.Click(et::kCancel));
    EXPECT_EQ(ended_, kDialogCancel);
    EXPECT_EQ(dm_.colourBlock.matchingParams[0], 2) << "cancel discards";

    auto& again = OpenTarget();
    ASSERT_TRUE(again.Pick(et::kGamma, 0));
    ASSERT_TRUE(again.Pick(et::kMatching, 0));
    EXPECT_TRUE(again.IsEnabled(et::kCurve));
    ASSERT_TRUE(again.Click(et::kOk));
    // Gamma row 0 gives 4 and matching row 0 gives 2, while the curve was not touched and keeps
    // its 3.
    EXPECT_EQ(std::vector<int>(dm_.colourBlock.matchingParams, dm_.colourBlock.matchingParams + 3),
              (std::vector<int>{4, 3, 2}));

    // Colour modes 1004 and 1005 set the matching value 4, which the list
    // does not hold: it is non-zero, so the curve list is enabled.
    for (const std::uint8_t gamma : {std::uint8_t{0}, std::uint8_t{1}}) {
        dm_.colourBlock.matchingParams[0] = gamma;
        dm_.colourBlock.matchingParams[1] = 1;
        dm_.colourBlock.matchingParams[2] = 4;
        auto& mode = OpenTarget();
        EXPECT_TRUE(mode.IsEnabled(et::kCurve)) << int{gamma};
        EXPECT_TRUE(mode.IsEnabled(et::kCurveLabel)) << int{gamma};
    }
}

} // namespace
} // namespace ktr::test
