// The monitor's window through the headless host: the status thread's
// messages decoded by ZRT45AN, the cancel button's rules, the gauge and
// cancelling a job.
#include "sm/monitor_window.h"

#include <gtest/gtest.h>

#include "outside/an/zrt45an.h"
#include "platform/message_box.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/text.h"
#include "sm/monitor_messages.h"
#include "sm/service_exchange.h"
#include "ui/core/monitor_message.h"

namespace ktr::sm {
namespace {

// A status reply with a summary state, ink left and error entries.
std::vector<std::uint8_t> Reply(std::uint8_t summary, std::vector<std::uint8_t> ink,
                                std::vector<std::uint8_t> errors = {}) {
    std::vector<std::uint8_t> r = {'S', 'T', 'A', ':', summary, 0, 0, 0, 'D', 'B', 'S', ':', 0, 0, 0, 0};
    r.insert(r.end(), ink.begin(), ink.end());
    r.resize(r.size() + 12, 0);
    r.insert(r.end(), {'E', 'R', 'R', ':'});
    r.insert(r.end(), errors.begin(), errors.end());
    r.insert(r.end(), {'D', 'S', 'C', ':', 0, 0, 0, 0});
    r[7] = static_cast<std::uint8_t>(r.size());
    return r;
}

class MonitorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        MonitorWindowSetup s;
        s.printer = u"Label";
        s.port = u"USB001";
        s.decoder = {GetCommandData, SetWindowHandle};
        s.text = [](std::uint32_t id) { return u"text " + std::u16string(FromUtf8(std::to_string(id))); };
        s.serviceRunning = [] { return false; };
        Open(std::move(s));
    }
    void Open(MonitorWindowSetup s) {
        dialog_ = std::make_unique<headless::HeadlessDialog>(MonitorDialogTemplate());
        dialog_->Open(MakeMonitorWindow(std::move(s), &record_));
    }
    void Post(std::uint32_t message, std::uintptr_t wParam, std::vector<std::uint8_t> data = {}) {
        dialog_->controller()->Posted(message, wParam, data);
    }
    std::unique_ptr<headless::HeadlessDialog> dialog_;
    const an::MonitorRecord* record_ = nullptr;
};

TEST_F(MonitorWindowTest, TheHiddenButtonsAndTheGauge) {
    for (port::ControlId id : kHiddenButtons) EXPECT_FALSE(dialog_->IsShown(id)) << id;
    EXPECT_EQ(dialog_->Text(kInkPercent), u"- %") << "no status yet";
    Post(kMsgStatusBytes, 0, Reply(0, {70, 20, 14, 100}));
    EXPECT_EQ(dialog_->Text(kInkPercent), u"70%");
    EXPECT_EQ(dialog_->Position(kInkGauge), 70);
    ASSERT_TRUE(dialog_->Pick(kInkChoice, 2));
    EXPECT_EQ(dialog_->Text(kInkPercent), u"10%") << "14 % left is the 10 % mark";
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
    for (const Step& s : {Step{1, true}, Step{4, false}, Step{2, true}, Step{4, false}, Step{3, true}}) {
        Post(kMsgStatusBytes, 0, Reply(s.state, {50, 50, 50, 50}));
        EXPECT_EQ(dialog_->IsEnabled(kCancelButton), s.enabled) << int{s.state};
    }
    Post(kMsgCancelButton, 0);
    EXPECT_FALSE(dialog_->IsEnabled(kCancelButton));
    Post(kMsgCurrentJob, 12);
    EXPECT_TRUE(dialog_->IsEnabled(kCancelButton)) << "a current job can be cancelled";
}

TEST_F(MonitorWindowTest, AnErrorBringsTheWindowUpAndStateCodesShow) {
    dialog_->Show(port::kWindow, false);
    Post(kMsgStatusBytes, 0, Reply(5, {50, 50, 0, 50}, {0x20, 0x04}));
    EXPECT_TRUE(dialog_->IsShown(port::kWindow));
    EXPECT_EQ(record_->errorCount, 1u);
    EXPECT_EQ(dialog_->State(kErrorList)->rows.size(), 1u);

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
    Post(kMsgJobNotice, bytes.size(), {bytes.begin(), bytes.end()});
    EXPECT_EQ(dialog_->Text(kJobText), u"Job: 31 Labels");

    Post(kMsgStatusBytes, 0, Reply(1, {50, 50, 50, 50}));
    ASSERT_TRUE(dialog_->IsEnabled(kCancelButton));
    headless::ScriptMessageBoxAnswers({port::kChoseNo});
    ASSERT_TRUE(dialog_->Click(kCancelButton));
    const auto asked = headless::TakeShownMessages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, u"text 4758");
    EXPECT_EQ(asked[0].caption, u"text 4759");
    EXPECT_TRUE(dialog_->IsEnabled(kCancelButton)) << "No changes nothing";
}

} // namespace
} // namespace ktr::sm
