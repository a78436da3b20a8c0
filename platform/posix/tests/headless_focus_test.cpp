// The headless host's keyboard focus, typing limits and edit selection, as
// a dialog's window behaves: what the controller hears, and what a person
// can type.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/posix/headless/headless_dialog.h"

namespace ktr::port {
namespace {

// The edits and the combo report focus changes, the button takes the focus unreported, and the
// label refuses it.
constexpr ControlId kFirst = 10, kSecond = 11, kCombo = 12, kButton = 13, kLabel = 14;

// Records focus gains and losses in the order they arrive and drops other notifications, so the
// expected lists hold focus changes alone. The list lives in the fixture because the dialog takes
// ownership of the recorder.
class Recorder : public DialogController {
public:
    explicit Recorder(std::vector<std::pair<ControlId, Notification>>& heard) : heard_(heard) {}
    // Kept so that a test can act as the program does, through SetFocus, SetText and SelectText;
    // the calls on dialog_ itself play the person.
    void Initialise(Dialog& d) override { dialog = &d; }
    void Command(ControlId id, Notification what) override {
        if (what == Notification::FocusGained || what == Notification::FocusLost) heard_.emplace_back(id, what);
    }
    Dialog* dialog = nullptr;

private:
    std::vector<std::pair<ControlId, Notification>>& heard_;
};

class HeadlessFocus : public ::testing::Test {
protected:
    void SetUp() override {
        dialog_.AddControl(kFirst, ControlKind::Edit, {0, 0, 40, 20});
        dialog_.AddControl(kSecond, ControlKind::Edit, {0, 30, 40, 50});
        dialog_.AddControl(kCombo, ControlKind::Combo, {0, 60, 40, 80});
        dialog_.AddControl(kButton, ControlKind::Button, {0, 90, 40, 110});
        dialog_.AddControl(kLabel, ControlKind::Text, {0, 120, 40, 140});
        auto recorder = std::make_unique<Recorder>(heard_);
        // The raw pointer must be taken before the move, which leaves `recorder` empty. It is
        // borrowed and lasts as long as the dialog keeps its controller.
        port_ = recorder.get();
        dialog_.Open(std::move(recorder));
    }

    headless::HeadlessDialog dialog_{Size{200, 200}};
    std::vector<std::pair<ControlId, Notification>> heard_;
    Recorder* port_ = nullptr;
};

TEST_F(HeadlessFocus, EditsAndComboBoxesTellWhenTheyGainAndLoseTheFocus) {
    using N = Notification;
    ASSERT_TRUE(dialog_.Focus(kFirst));
    ASSERT_TRUE(dialog_.Type(kSecond, u"12")); // typing first takes the focus
    ASSERT_TRUE(dialog_.Focus(kCombo));
    ASSERT_TRUE(dialog_.Click(kButton)); // a button takes it silently
    port_->dialog->SetFocus(kFirst);
    ASSERT_TRUE(dialog_.LeaveField(kFirst));
    // Each loss is heard before the gain that follows it. Clicking the button adds only the
    // combo's loss, so the later SetFocus adds only a gain for kFirst.
    EXPECT_EQ(heard_, (std::vector<std::pair<ControlId, N>>{{kFirst, N::FocusGained},
                                                            {kFirst, N::FocusLost},
                                                            {kSecond, N::FocusGained},
                                                            {kSecond, N::FocusLost},
                                                            {kCombo, N::FocusGained},
                                                            {kCombo, N::FocusLost},
                                                            {kFirst, N::FocusGained},
                                                            {kFirst, N::FocusLost}}));
    // Leaving a field hands the focus to the window itself, not to another control.
    EXPECT_EQ(dialog_.focused(), kWindow);
    EXPECT_FALSE(dialog_.Focus(kLabel)) << "a static text takes no focus";
    dialog_.Enable(kSecond, false);
    EXPECT_FALSE(dialog_.Focus(kSecond));
}

TEST_F(HeadlessFocus, TheTextLimitRefusesTypedKeysButNotTheProgramsText) {
    port_->dialog->SetTextLimit(kFirst, 3);
    // The minus sign counts towards the limit of 3, and Type still succeeds although the last two
    // keys are refused.
    ASSERT_TRUE(dialog_.Type(kFirst, u"-1234"));
    EXPECT_EQ(dialog_.Text(kFirst), u"-12");
    // Typing replaces the earlier "-12": 1, 2 and 3 fit, 4 is refused, the backspace removes 3,
    // and 5 takes its place.
    ASSERT_TRUE(dialog_.Type(kFirst, u"1234\b5"));
    EXPECT_EQ(dialog_.Text(kFirst), u"125") << "backspace makes room again";
    port_->dialog->SetText(kFirst, u"123456");
    EXPECT_EQ(dialog_.Text(kFirst), u"123456");
    ASSERT_TRUE(dialog_.Type(kSecond, u"123456")) << "a field without a limit takes everything";
    EXPECT_EQ(dialog_.Text(kSecond), u"123456");
}

TEST_F(HeadlessFocus, SelectionOfAnEditsText) {
    port_->dialog->SetText(kFirst, u"-25");
    ASSERT_TRUE(dialog_.Focus(kFirst));
    EXPECT_EQ(dialog_.SelectedText(kFirst), u"") << "a click puts the caret, it selects nothing";
    // An end of -1 means the end of the text, so starting at 1 leaves out only the minus sign.
    port_->dialog->SelectText(kFirst, 1, -1);
    EXPECT_EQ(dialog_.SelectedText(kFirst), u"25");
    // The end is exclusive: positions 0 and 1 are selected.
    port_->dialog->SelectText(kFirst, 0, 2);
    EXPECT_EQ(dialog_.SelectedText(kFirst), u"-2");
    port_->dialog->SetText(kSecond, u"40");
    port_->dialog->SetFocus(kSecond);
    EXPECT_EQ(dialog_.SelectedText(kSecond), u"40") << "moving the focus selects as the Tab key does";
}

} // namespace
} // namespace ktr::port
