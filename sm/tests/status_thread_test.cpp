// The status thread against a simulated printer: straight through the port
// library, and through the status service, with the job notices of the
// mailslot; what it posts is decoded as the window does.
#include "sm/status_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "outside/an/status_decoder.h"
#include "outside/pc/zrt45pc.h"
#include "outside/service/status_service.h"
#include "outside/service/tests/printer_fixture.h"
#include "platform/service_status.h"
#include "sm/monitor_messages.h"
#include "sm/monitor_start.h"
#include "sm/service_exchange.h"
#include "ui/core/status_monitor.h"

namespace ktr::sm {
namespace {

using namespace std::chrono_literals;

// Runs a real StatusThread against the fixture's simulated printer, with a message queue in place
// of the window. The thread only posts; record_ is changed on the test's own thread, inside Watch,
// so it needs no lock.
class StatusThreadTest : public service::test::PrinterFixture {
protected:
    StatusThreadSetup MakeSetup() {
        StatusThreadSetup s;
        s.printer = u"Label";
        // Widens byte by byte, which is right only for a port name in plain ASCII.
        s.port = std::u16string(portName_.begin(), portName_.end());
        s.caller = "HOST\\user";
        s.printerHandle = printer_;
        s.window = window_.handle();
        // The real port functions; a test can replace one of them, as the last test does with
        // open.
        s.portLibrary = {NVQOpenPort, NVQReadPort, NVQResetPort, NVQClosePort};
        s.period = 100ms;
        return s;
    }
    // Decodes what the thread posts, as the window would, until `done`
    // holds or the time is up.
    template <typename Done>
    bool Watch(Done done, std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const auto m = window_.Take(100ms);
            // `done` is tested only after a message has arrived. A condition that already holds
            // still needs one more message before Watch returns true.
            if (!m) continue;
            if (m->message == kMsgSecondStart) secondStartShow = static_cast<int>(m->wParam);
            if (m->message == kMsgStatusBytes) an::DecodeStatusBytes(m->data, record_);
            if (m->message == kMsgJobNotice) an::DecodeJobNotice(m->data, record_);
            // The thread posts the service's state, which has to become the decoder's code first:
            // 2 turns into 3.
            if (m->message == kMsgStateCode) {
                an::DecodeStateCode(DecoderCodeOf(static_cast<std::uint8_t>(m->wParam)), record_);
            }
            if (done()) return true;
        }
        return false;
    }
    port::PostedMessageQueue window_;
    an::MonitorRecord record_{};
    // -1 until a second start's message arrives, so a show flag of 0 can be told from none.
    int secondStartShow = -1;
};

TEST_F(StatusThreadTest, ThroughThePortAnInjectedErrorShowsWithinTwoPollsAndJobNoticesArrive) {
    StatusThreadSetup setup = MakeSetup();
    // A full second between polls gives the time limit below a meaning: two polls take 2000 ms,
    // and 2500 ms leaves half a second to spare.
    setup.period = 1000ms;
    const std::u16string slotName = MonitorMailslotName(setup.printer, setup.port);
    setup.mailslot = port::CreateMailslot(slotName, 0);
    ASSERT_NE(setup.mailslot, nullptr) << port::LastError();
    StatusThread thread(setup);
    ASSERT_TRUE(thread.Start());
    // The link must be up before the fault goes in, or the time measured would include connecting.
    ASSERT_TRUE(Watch([&] { return record_.link == an::Link::Ok; }));
    EXPECT_EQ(record_.summaryState, 0u);

    simulator_->device().Inject({printer::Fault::PaperOut, 0});
    const auto injected = std::chrono::steady_clock::now();
    ASSERT_TRUE(Watch([&] { return record_.summaryState == 3; }));
    EXPECT_LT(std::chrono::steady_clock::now() - injected, 2500ms) << "within two polls";
    ASSERT_GE(record_.errorCount, 1u);
    EXPECT_EQ(record_.errors[0].code, 0x40);

    MonitorMessage notice;
    notice.jobId = 9;
    notice.documentName = "Label 9";
    notice.dataType = "RAW";
    ASSERT_TRUE(SendMonitorMessage(setup.printer, setup.port, notice));
    ASSERT_TRUE(Watch([&] { return record_.noticeJob == 9; }));
    EXPECT_STREQ(record_.document, "Label 9");
    // The thread is stopped before the mailslot it reads is closed; the test made the slot and
    // closes it itself.
    thread.Stop();
    port::CloseMailslot(setup.mailslot);
}

TEST_F(StatusThreadTest, ASecondStartsMessageReachesTheWindow) {
    StatusThreadSetup setup = MakeSetup();
    const std::u16string name = WindowMailslotName(setup.printer, setup.port);
    setup.windowMailslot = port::CreateMailslot(name, 0);
    ASSERT_NE(setup.windowMailslot, nullptr);
    StatusThread thread(setup);
    ASSERT_TRUE(thread.Start());
    // The slot exists before anything is sent, so the message waits there even if the thread has
    // not looked yet.
    ASSERT_TRUE(port::SendMailslotMessage(name, EncodeWindowMessage(kMsgSecondStart, 1)));
    EXPECT_TRUE(Watch([&] { return secondStartShow == 1; }));
    thread.Stop();
    port::CloseMailslot(setup.windowMailslot);
}

TEST_F(StatusThreadTest, ThroughTheServiceAPipeDroppedIsOpenedAgain) {
    // Started before the thread, so that its first round already finds the service running.
    auto service = std::make_unique<service::StatusService>(port::kStatusServicePipe);
    std::string error;
    ASSERT_TRUE(service->Start(error)) << error;
    ASSERT_TRUE(port::IsServiceRunning(port::kStatusServiceName));
    StatusThread thread(MakeSetup());
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(Watch([&] { return record_.link == an::Link::Ok; }));

    // The service goes away: the failed round says so and the pipe closes.
    service->Stop();
    service = std::make_unique<service::StatusService>(port::kStatusServicePipe);
    // Set by hand, because record_ still holds Ok from the first connection. Now Ok can only come
    // from a message decoded after this point, and state 3 only from the cover opened below.
    record_.link = an::Link::CommError;
    ASSERT_TRUE(service->Start(error)) << error;
    simulator_->device().Inject({printer::Fault::CoverOpen, 0});
    ASSERT_TRUE(Watch([&] { return record_.link == an::Link::Ok && record_.summaryState == 3; }))
        << "the status comes through a new connection";

    // A pending cancel goes with the next request and is answered as done.
    thread.SetPendingRequest(kRequestCancel);
    // Waiting marks the answer to the cancel. The Ok after it shows that the request was sent once
    // and did not replace the status requests for good.
    ASSERT_TRUE(Watch([&] { return record_.link == an::Link::Waiting; }));
    ASSERT_TRUE(Watch([&] { return record_.link == an::Link::Ok; })) << "then status requests again";
    thread.Stop();
    service->Stop();
}

TEST_F(StatusThreadTest, AnUnreachablePrinterIsACommunicationError) {
    simulator_->Stop();
    StatusThread thread(MakeSetup());
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(Watch([&] { return record_.link == an::Link::CommError; }));
}

} // namespace
} // namespace ktr::sm

namespace ktr::sm {
namespace {

// Atomic because the status thread would do the counting while the test's thread resets and reads
// it.
std::atomic<int> portOpens{0};
std::int32_t CountingOpen(const char*, const char*, std::int32_t, std::int32_t, void**) {
    ++portOpens;
    return -3;
}

TEST_F(StatusThreadTest, APrinterOfAServerAsksTheServersPipeAndNeverOpensThePort) {
    port::NewPrinter shared;
    shared.name = u"Shop Label";
    shared.portName = u"USB001";
    shared.serverName = u"\\\\shop";
    ASSERT_TRUE(port::AddPrinter(shared)) << port::LastError();
    port::PrinterHandle handle = port::OpenPrinter(u"Shop Label", port::PrinterAccess::Use);
    ASSERT_NE(handle, nullptr);
    StatusThreadSetup setup = MakeSetup();
    setup.printer = u"Shop Label";
    setup.port = u"USB001";
    setup.printerHandle = handle;
    // Only open is replaced: any attempt to use the port has to begin there and would be counted.
    setup.portLibrary.open = CountingOpen;
    portOpens = 0;
    StatusThread thread(setup);
    ASSERT_TRUE(thread.Start());
    // No server answers here: every round is a failed pipe round.
    int failed = 0;
    // Counts messages of any kind, so this waits for three of them, enough for several rounds to
    // have had their chance to open the port.
    ASSERT_TRUE(Watch([&] { return ++failed >= 3; }));
    // Stopped before the count is read, so that no later open can be missed, and before the
    // printer handle it was given is closed.
    thread.Stop();
    EXPECT_EQ(record_.link, an::Link::Waiting);
    EXPECT_EQ(portOpens.load(), 0);
    port::ClosePrinter(handle);
}

} // namespace
} // namespace ktr::sm
