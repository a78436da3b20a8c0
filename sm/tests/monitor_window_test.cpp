// The monitor's window through the headless host: the status thread's
// messages decoded by ZRT45AN, the cancel button's rules, the gauge and
// cancelling a job.
#include "sm/monitor_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>

#include "outside/an/zrt45an.h"
#include "platform/autostart.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/text.h"
#include "sm/about_box.h"
#include "sm/monitor_messages.h"
#include "sm/service_exchange.h"
#include "ui/core/monitor_message.h"

namespace ktr::sm {
namespace {

// A status reply with a summary state, ink left and error entries.
std::vector<std::uint8_t> Reply(std::uint8_t summary, std::vector<std::uint8_t> ink,
                                std::vector<std::uint8_t> errors = {}, std::uint8_t jobOpen = 0) {
    // Byte 4 is the summary state, byte 5 the job-open mark and byte 7 the total length. The ink
    // bytes begin at 16, and the error bytes follow the ERR: tag. Four ink bytes and no errors
    // give 16 + 4 + 12 + 4 + 8 = 44 bytes.
    std::vector<std::uint8_t> r = {'S', 'T', 'A', ':', summary, jobOpen, 0, 0, 'D', 'B', 'S', ':', 0, 0, 0, 0};
    r.insert(r.end(), ink.begin(), ink.end());
    r.resize(r.size() + 12, 0);
    r.insert(r.end(), {'E', 'R', 'R', ':'});
    r.insert(r.end(), errors.begin(), errors.end());
    r.insert(r.end(), {'D', 'S', 'C', ':', 0, 0, 0, 0});
    // Written last because it counts the whole reply. It is a single byte, so a reply must stay at
    // 255 bytes or fewer to be described correctly.
    r[7] = static_cast<std::uint8_t>(r.size());
    return r;
}

// Opens the monitor's window in a headless dialog and hands messages straight to its controller,
// with no status thread between, so a test can check the result on the next line. Saved choices
// live in a configuration folder of the test's own, which outlasts the window: calling Open again
// plays the monitor's next start.
class MonitorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        // The process id and the test name keep tests that run side by side from reading one
        // another's saved choices. A folder left under the same name is removed first, since the
        // window takes up saved choices as it opens.
        config_ =
            std::filesystem::temp_directory_path() / ("ktr-sm-window-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(config_);
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        // Comes after XDG_CONFIG_HOME is set, or the window would open with choices from another
        // folder.
        Open(WindowSetup());
    }
    void TearDown() override {
        // The window goes before its folder does, so the folder is not removed under a living
        // window.
        dialog_.reset();
        std::filesystem::remove_all(config_);
    }
    static MonitorWindowSetup WindowSetup() {
        MonitorWindowSetup s;
        s.printer = u"Label";
        s.port = u"USB001";
        // These are the library's own functions, the same ones the tests call to read back what
        // the window saved.
        s.decoder = {GetCommandData, SetWindowHandle,          SetWindowPoint,
                     GetWindowPoint, SetWakeUpModeRegistratop, GetWakeUpModeRegistratop};
        // A text is its own number in words, 4742 giving "text 4742", so a check on a caption
        // shows which number the window asked for.
        s.text = [](std::uint32_t id) { return u"text " + std::u16string(FromUtf8(std::to_string(id))); };
        s.serviceRunning = [] { return false; };
        s.program = u"/opt/ktr/ZRT45SM";
        return s;
    }
    std::filesystem::path config_;
    void Open(MonitorWindowSetup s) {
        // The former dialog is replaced without a close command. A test that wants its choices
        // saved must send kCommandCancel or a session end before it opens the next one.
        dialog_ = std::make_unique<headless::HeadlessDialog>(MonitorDialogTemplate());
        dialog_->Open(MakeMonitorWindow(std::move(s), &record_));
    }
    void Post(std::uint32_t message, std::uintptr_t wParam, std::vector<std::uint8_t> data = {}) {
        dialog_->controller()->Posted(message, wParam, data);
    }
    std::unique_ptr<headless::HeadlessDialog> dialog_;
    // Set anew by each Open, so read it through this member and keep no copy across a second Open.
    const an::MonitorRecord* record_ = nullptr;
};

TEST_F(MonitorWindowTest, TheHiddenButtonsAndTheGauge) {
    for (port::ControlId id : kHiddenButtons) EXPECT_FALSE(dialog_->IsShown(id)) << id;
    EXPECT_EQ(dialog_->Text(kInkPercent), u"- %") << "no status yet";
    Post(kMsgStatusBytes, 0, Reply(0, {70, 20, 14, 100}));
    EXPECT_EQ(dialog_->Text(kInkPercent), u"70%");
    EXPECT_EQ(dialog_->Position(kInkGauge), 70);
    // Another ink is shown from the last reply, with no new status needed: entry 2 is the third
    // ink byte, 14.
    ASSERT_TRUE(dialog_->Pick(kInkChoice, 2));
    EXPECT_EQ(dialog_->Text(kInkPercent), u"10%") << "14 % left is the 10 % mark";
    // The ends of the range are 109 for 0 and 167 for 100; 111 lies between them but is no mark,
    // and gives -1.
    EXPECT_EQ(GaugePercent(109), 0);
    EXPECT_EQ(GaugePercent(167), 100);
    EXPECT_EQ(GaugePercent(111), -1);
}

TEST_F(MonitorWindowTest, TheCancelButtonFollowsThePrintersState) {
    EXPECT_FALSE(dialog_->IsEnabled(kCancelButton));
    struct Step {
        std::uint8_t state;
        bool enabled;
    };
    // State 4 stands between the others so that 2 and 3 have to switch the button on again.
    // Without it, a button left on by state 1 would pass for them.
    for (const Step& s : {Step{1, true}, Step{4, false}, Step{2, true}, Step{4, false}, Step{3, true}}) {
        Post(kMsgStatusBytes, 0, Reply(s.state, {50, 50, 50, 50}));
        EXPECT_EQ(dialog_->IsEnabled(kCancelButton), s.enabled) << int{s.state};
    }
    // The last reply was state 3, which enabled the button; this message turns it off without a
    // new status, and a current job number turns it on again.
    Post(kMsgCancelButton, 0);
    EXPECT_FALSE(dialog_->IsEnabled(kCancelButton));
    Post(kMsgCurrentJob, 12);
    EXPECT_TRUE(dialog_->IsEnabled(kCancelButton)) << "a current job can be cancelled";
}

TEST_F(MonitorWindowTest, AnErrorBringsTheWindowUpAndStateCodesShow) {
    // Hidden first, so that the check below proves the error brought the window up.
    dialog_->Show(port::kWindow, false);
    // The two error bytes make one entry, so the count and the list both come to 1.
    Post(kMsgStatusBytes, 0, Reply(5, {50, 50, 0, 50}, {0x20, 0x04}));
    EXPECT_TRUE(dialog_->IsShown(port::kWindow));
    EXPECT_EQ(record_->errorCount, 1u);
    EXPECT_EQ(dialog_->State(kErrorList)->rows.size(), 1u);

    // The state of the link is set by messages of its own, and a later one replaces an earlier:
    // CommError gives way to Slow.
    Post(kMsgStateCode, kStateCommError);
    EXPECT_EQ(record_->link, an::Link::CommError);
    Post(kMsgSlowRead, 0);
    EXPECT_EQ(record_->link, an::Link::Slow);

    dialog_->Show(port::kWindow, false);
    Post(kMsgSecondStart, 0);
    EXPECT_FALSE(dialog_->IsShown(port::kWindow)) << "a second start for a job leaves the window";
    Post(kMsgSecondStart, 1);
    EXPECT_TRUE(dialog_->IsShown(port::kWindow));
}

TEST_F(MonitorWindowTest, AJobNoticeShowsTheJobAndCancellingAsksFirst) {
    MonitorMessage notice;
    notice.jobId = 31;
    notice.documentName = "Labels";
    const auto bytes = EncodeMonitorMessage(notice);
    // For a notice, wParam carries the length of the encoded bytes that travel as data.
    Post(kMsgJobNotice, bytes.size(), {bytes.begin(), bytes.end()});
    EXPECT_EQ(dialog_->Text(kJobText), u"Job: 31 Labels");

    // The button starts disabled, so a printing state is needed before a click can count.
    Post(kMsgStatusBytes, 0, Reply(1, {50, 50, 50, 50}));
    ASSERT_TRUE(dialog_->IsEnabled(kCancelButton));
    // The answer is queued ahead of the click because the question is asked while Click runs.
    headless::ScriptMessageBoxAnswers({port::kChoseNo});
    ASSERT_TRUE(dialog_->Click(kCancelButton));
    const auto asked = headless::TakeShownMessages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, u"text 4758");
    EXPECT_EQ(asked[0].caption, u"text 4759");
    EXPECT_TRUE(dialog_->IsEnabled(kCancelButton)) << "No changes nothing";
}

// Once the noticed job has printed, the window comes up by itself again,
// and in online mode an idle printer is shown idle.
TEST_F(MonitorWindowTest, AfterTheNoticedJobTheWindowComesUpAgain) {
    for (const bool online : {false, true}) {
        auto setup = WindowSetup();
        setup.online = online;
        Open(std::move(setup));
        MonitorMessage notice;
        notice.jobId = 31;
        const auto bytes = EncodeMonitorMessage(notice);
        Post(kMsgJobNotice, bytes.size(), {bytes.begin(), bytes.end()});
        // The job is seen printing with its job-open byte at 1, then idle with the byte at 0. This
        // pair ends the noticed job and brings noticeJobActive to 0, while the job's text stays.
        Post(kMsgStatusBytes, 0, Reply(1, {50, 50, 50, 50}, {}, 1));
        Post(kMsgStatusBytes, 0, Reply(0, {50, 50, 50, 50}));
        EXPECT_EQ(record_->noticeJobActive, 0u) << online;
        EXPECT_EQ(dialog_->Text(kJobText), u"Job: 31") << "the last job stays shown";
        // Switched off by message first, so the idle reply that follows has to leave the button
        // off.
        Post(kMsgCancelButton, 0);
        Post(kMsgStatusBytes, 0, Reply(0, {50, 50, 50, 50}));
        EXPECT_FALSE(dialog_->IsEnabled(kCancelButton)) << "idle is not printing; online " << online;
        dialog_->Show(port::kWindow, false);
        // No error and no second start is posted here: going from printing to idle is enough to
        // raise the hidden window, now that the noticed job is over.
        Post(kMsgStatusBytes, 0, Reply(1, {50, 50, 50, 50}));
        Post(kMsgStatusBytes, 0, Reply(0, {50, 50, 50, 50}));
        EXPECT_TRUE(dialog_->IsShown(port::kWindow)) << "online " << online;
    }
}

// The menu bar and the system menu come from the texts by number; the
// display modes, auto-start and on top carry check marks, the printer
// commands 40018 to 40020 are greyed but while the printer waits for the
// operator, and "keep on top" (2013) keeps the window above the others.
TEST_F(MonitorWindowTest, TheMenusFromTheTextsAndKeepOnTop) {
    // The menu is a flat list in which popup and popup-end lines bracket their content, so nesting
    // is followed by counting; menu(true) below is the system menu.
    const auto& bar = dialog_->menu(false);
    std::vector<std::int32_t> commands;
    int depth = 0, separators = 0;
    for (const port::MenuLine& line : bar) {
        if (line.command == port::kMenuPopup) ++depth;
        if (line.command == port::kMenuPopupEnd) --depth;
        if (line.command == port::kMenuSeparator) ++separators;
        // Checked at every line, because an end placed before its popup would still add up to 0
        // after the loop.
        EXPECT_GE(depth, 0);
        if (line.command > 0) {
            commands.push_back(line.command);
            EXPECT_EQ(line.text.rfind(u"text ", 0), 0u) << "a text by number: " << line.command;
        }
    }
    EXPECT_EQ(depth, 0) << "every popup is closed";
    EXPECT_GT(separators, 0);
    // Exactly one is asked for, so a command listed twice fails as a missing one does.
    for (const std::int32_t id : {40010, 40011, 40012, 40008, 40009, 2013, 40014, 104, 40018, 40019, 40020})
        EXPECT_EQ(std::count(commands.begin(), commands.end(), id), 1) << id;
    std::vector<std::int32_t> system;
    for (const port::MenuLine& line : dialog_->menu(true)) system.push_back(line.command);
    EXPECT_EQ(std::count(system.begin(), system.end(), 104), 1);
    EXPECT_EQ(dialog_->Text(kCancelButton), u"text 4742");

    EXPECT_TRUE(dialog_->IsMenuChecked(40010)) << "always shown";
    EXPECT_TRUE(dialog_->IsMenuChecked(40008)) << "auto-start off";
    EXPECT_FALSE(dialog_->IsMenuEnabled(40018));
    EXPECT_FALSE(dialog_->ChooseMenu(40019)) << "greyed";
    // State 3 is the one that enables the printer commands. Its state text is made of two numbered
    // texts joined by a space.
    Post(kMsgStatusBytes, 0, Reply(3, {50, 50, 50, 50}));
    for (const port::ControlId id : {40018, 40019, 40020}) EXPECT_TRUE(dialog_->IsMenuEnabled(id)) << id;
    EXPECT_EQ(dialog_->Text(kStateText), u"text 4751 text 4746");

    EXPECT_FALSE(dialog_->IsOnTop());
    // The same command switches on top on and off again, and the check mark follows it.
    ASSERT_TRUE(dialog_->ChooseMenu(2013));
    EXPECT_TRUE(dialog_->IsOnTop());
    EXPECT_TRUE(dialog_->IsMenuChecked(2013));
    ASSERT_TRUE(dialog_->ChooseMenu(2013));
    EXPECT_FALSE(dialog_->IsOnTop());

    // Display modes exclude one another: the mark moves from 40010 to 40011, and the window is
    // minimised at once.
    ASSERT_TRUE(dialog_->ChooseMenu(40011));
    EXPECT_TRUE(dialog_->IsMenuChecked(40011));
    EXPECT_FALSE(dialog_->IsMenuChecked(40010));
    EXPECT_TRUE(dialog_->IsMinimised());
}

TEST_F(MonitorWindowTest, DisplayModesAndTheNotificationArea) {
    EXPECT_TRUE(dialog_->IsShown(port::kWindow)) << "nothing saved: always shown";
    EXPECT_FALSE(dialog_->IsShown(kTrayIcon));

    ASSERT_TRUE(dialog_->SendCommand(kMenuDisplayTray));
    EXPECT_TRUE(dialog_->IsShown(kTrayIcon));
    // The first line holds the printer's name and the status, the second the port. No reply has
    // been posted yet, so the status is text 4727.
    EXPECT_EQ(dialog_->Text(kTrayIcon), u"Label text 4727\nUSB001");
    ASSERT_EQ(dialog_->timers().count(kHideTimer), 1u);
    EXPECT_EQ(dialog_->timers().at(kHideTimer), 500u);
    EXPECT_TRUE(dialog_->IsShown(port::kWindow)) << "hidden only when the timer fires";
    // Firing hides the window and removes the timer, so it runs once for a change to this mode.
    dialog_->FireTimer(kHideTimer);
    EXPECT_FALSE(dialog_->IsShown(port::kWindow));
    EXPECT_EQ(dialog_->timers().count(kHideTimer), 0u);

    Post(kMsgTrayIcon, 0x0200); // a mouse move does nothing
    EXPECT_FALSE(dialog_->IsShown(port::kWindow));
    Post(kMsgTrayIcon, kTrayDoubleClick);
    EXPECT_TRUE(dialog_->IsShown(port::kWindow));
    EXPECT_FALSE(dialog_->IsShown(kTrayIcon)) << "restored out of the notification area";

    ASSERT_TRUE(dialog_->SendCommand(kMenuDisplayMinimised));
    EXPECT_FALSE(dialog_->IsShown(port::kWindow));
    EXPECT_TRUE(dialog_->IsMinimised()) << "minimised, not hidden: the task bar brings it back";
    EXPECT_FALSE(dialog_->IsShown(kTrayIcon));
    Post(kMsgDisplay, 1); // apply the current mode again
    EXPECT_FALSE(dialog_->IsShown(port::kWindow));
    ASSERT_TRUE(dialog_->SendCommand(kMenuDisplayAlways));
    EXPECT_TRUE(dialog_->IsShown(port::kWindow));
    // Value 2 minimises and 3 hides the window even though the chosen mode is always shown; value
    // 1, used above, applies the mode itself.
    Post(kMsgDisplay, 2);
    EXPECT_TRUE(dialog_->IsMinimised());
    // Brings the window back from minimised, so that the hiding below starts from a shown window.
    Post(kMsgSecondStart, 1);
    Post(kMsgDisplay, 3);
    EXPECT_FALSE(dialog_->IsShown(port::kWindow));
    EXPECT_FALSE(dialog_->IsMinimised()) << "hidden";

    // A long tip is cut to 128 characters: 125 of the text, then three dots from index 125 on.
    const std::u16string tip = TrayTip(std::u16string(200, u'P'), u"Status", u"USB001");
    EXPECT_EQ(tip.size(), 128u);
    EXPECT_EQ(tip.substr(125), u"...");
}

TEST_F(MonitorWindowTest, WithoutANotificationAreaTheWindowStaysReachable) {
    headless::SetNotificationArea(false);
    // The command still succeeds, but the window is minimised where it would otherwise be hidden,
    // and a second start can restore it.
    ASSERT_TRUE(dialog_->SendCommand(kMenuDisplayTray));
    EXPECT_FALSE(dialog_->IsShown(kTrayIcon));
    EXPECT_EQ(dialog_->timers().count(kHideTimer), 0u) << "no icon to come back by: the window is not hidden";
    EXPECT_TRUE(dialog_->IsMinimised());
    Post(kMsgSecondStart, 1);
    EXPECT_TRUE(dialog_->IsShown(port::kWindow));
    EXPECT_FALSE(dialog_->IsMinimised());
}

TEST_F(MonitorWindowTest, ClosingKeepsTheChoicesAndThePositionForTheNextStart) {
    ASSERT_TRUE(dialog_->SendCommand(kMenuDisplayTray));
    const port::Rect placed{120, 80, 520, 380};
    ASSERT_TRUE(dialog_->PlaceWindow(placed));
    ASSERT_TRUE(dialog_->SendCommand(port::kCommandCancel)); // the system's close
    an::WakeUpChoices saved{};
    // Choices and position are stored under the printer's name, so the window and the test find
    // the same entry by "Label".
    ASSERT_EQ(GetWakeUpModeRegistratop(u"Label", &saved), 1);
    EXPECT_EQ(saved.displayMode, an::kDisplayTrayOnly);
    EXPECT_EQ(saved.autoStart, an::kAutoStartOff);
    an::WindowPoint point{};
    ASSERT_EQ(GetWindowPoint(u"Label", &point, sizeof point), 1);
    // The four edges are saved, so the size of 400 by 300 returns along with the place.
    EXPECT_EQ((port::Rect{point.left, point.top, point.right, point.bottom}), placed);

    // The next start: in the notification area, at the saved place and
    // size; a job start (show flag 0) leaves the window down even when
    // always shown.
    Open(WindowSetup());
    EXPECT_TRUE(dialog_->IsShown(kTrayIcon));
    EXPECT_EQ(dialog_->WindowRect(), placed);
    // Always shown is chosen and saved by a close first. With the tray mode still saved, a window
    // that stays down would prove nothing about the show flag.
    ASSERT_TRUE(dialog_->SendCommand(kMenuDisplayAlways));
    ASSERT_TRUE(dialog_->SendCommand(port::kCommandCancel));
    MonitorWindowSetup job = WindowSetup();
    job.show = false;
    Open(std::move(job));
    EXPECT_FALSE(dialog_->IsShown(port::kWindow));
}

TEST_F(MonitorWindowTest, LogOffSavesTheChoicesAndThePositionAsAClose) {
    ASSERT_TRUE(dialog_->SendCommand(kMenuDisplayMinimised));
    const port::Rect placed{40, 30, 440, 330};
    ASSERT_TRUE(dialog_->PlaceWindow(placed));
    // No close command is sent in this test, so what is saved must come from the system events.
    // Suspend and Resume go first to show that a session end still saves after them.
    dialog_->SendSystemEvent(port::SystemEvent::Suspend);
    dialog_->SendSystemEvent(port::SystemEvent::Resume);
    dialog_->SendSystemEvent(port::SystemEvent::SessionEnd);
    an::WakeUpChoices saved{};
    ASSERT_EQ(GetWakeUpModeRegistratop(u"Label", &saved), 1);
    EXPECT_EQ(saved.displayMode, an::kDisplayMinimised);
    an::WindowPoint point{};
    ASSERT_EQ(GetWindowPoint(u"Label", &point, sizeof point), 1);
    EXPECT_EQ((port::Rect{point.left, point.top, point.right, point.bottom}), placed);
}

TEST_F(MonitorWindowTest, AutoStartMakesAndDeletesTheStartupEntry) {
    ASSERT_TRUE(dialog_->SendCommand(kMenuAutoStartOn));
    ASSERT_TRUE(port::AutoStartExists(u"Label"));
    EXPECT_NE(dialog_->Text(kMenuText).find(u"auto-start: on"), std::u16string::npos);
    // An entry that exists reads as on, whatever was saved.
    ASSERT_TRUE(dialog_->SendCommand(port::kCommandCancel));
    // Written after the close, because the close saves the window's own choices and would
    // overwrite it. The saved choice now says off while the startup entry exists, and the entry
    // wins.
    an::WakeUpChoices off{an::kDisplayAlways, an::kAutoStartOff};
    ASSERT_EQ(SetWakeUpModeRegistratop(u"Label", &off), 1);
    Open(WindowSetup());
    EXPECT_NE(dialog_->Text(kMenuText).find(u"auto-start: on"), std::u16string::npos);
    ASSERT_TRUE(dialog_->SendCommand(kMenuAutoStartOff));
    EXPECT_FALSE(port::AutoStartExists(u"Label"));
    EXPECT_NE(dialog_->Text(kMenuText).find(u"auto-start: off"), std::u16string::npos);
}

TEST_F(MonitorWindowTest, PrinterCommandsOnlyWhileThePrinterWaitsForTheOperator) {
    Post(kMsgStatusBytes, 0, Reply(0, {50, 50, 50, 50}));
    // SendCommand is accepted even in a state where the menu line is greyed, so the window has to
    // check the printer's state itself before it asks.
    ASSERT_TRUE(dialog_->SendCommand(kMenuFeed));
    EXPECT_TRUE(headless::TakeShownMessages().empty()) << "idle: the command is not offered";
    Post(kMsgStatusBytes, 0, Reply(3, {50, 50, 50, 50}, {0x40, 0}));
    EXPECT_NE(dialog_->Text(kMenuText).find(u"printer commands"), std::u16string::npos);
    headless::ScriptMessageBoxAnswers({port::kChoseNo});
    ASSERT_TRUE(dialog_->SendCommand(kMenuFeed));
    const auto asked = headless::TakeShownMessages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, u"text 4761");
    EXPECT_EQ(asked[0].caption, u"text 4763");
}

TEST_F(MonitorWindowTest, TheAboutBoxAndAStatusThreadThatCannotStart) {
    std::u16string title, block;
    // Acts for the user while the box is open: it copies the texts out, as the dialog is only at
    // hand inside this call, and then presses OK.
    headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t id) {
        if (id != kAboutDialogId) return;
        title = d.Text(kAboutTitle);
        block = d.Text(kAboutBlock);
        d.SendCommand(port::kCommandOk);
    });
    ASSERT_TRUE(dialog_->SendCommand(kMenuAbout));
    EXPECT_EQ(headless::TakeModalDialogs(), std::vector<std::uint32_t>{kAboutDialogId});
    EXPECT_EQ(title, u"text 4749");
    // Four line breaks separate five lines, with none after the last.
    EXPECT_EQ(std::count(block.begin(), block.end(), u'\n'), 4) << "five lines";

    MonitorWindowSetup s = WindowSetup();
    // A null thread stands for one that could not start. The window opens all the same and reports
    // it once, under the printer's name and not a numbered caption.
    s.startThread = [](port::Dialog&) -> StatusThread* { return nullptr; };
    Open(std::move(s));
    const auto shown = headless::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"text 4764");
    EXPECT_EQ(shown[0].caption, u"Label");
}

} // namespace
} // namespace ktr::sm
