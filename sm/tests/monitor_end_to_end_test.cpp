// The monitor with everything real around it: a job printed through the
// spooler on a shared printer of a print server (this computer) starts the
// monitor program, whose screen shows the job, the printer's state and an
// injected error, and goes on after the service drops its pipe; the
// window cancels a job that is being spooled and resets the printer.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "outside/an/zrt45an.h"
#include "outside/pc/zrt45pc.h"
#include "outside/service/status_service.h"
#include "outside/service/tests/printer_fixture.h"
#include "platform/message_box.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/service_status.h"
#include "platform/text.h"
#include "sm/monitor_messages.h"
#include "sm/monitor_window.h"
#include "sm/terminal_face.h"
#include "tests/support/run_ktr.h"
#include "ui/core/status_monitor.h"

namespace ktr::sm {
namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MonitorEndToEndTest : public service::test::PrinterFixture {
protected:
    void SetUp() override {
        PrinterFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", (store_.folder() / "config").c_str(), 1);
        service_ = std::make_unique<service::StatusService>(port::kStatusServicePipe);
        std::string error;
        ASSERT_TRUE(service_->Start(error)) << error;
    }
    void TearDown() override {
        if (service_) service_->Stop();
        PrinterFixture::TearDown();
    }
    // Waits until `done` holds for the text `read` gives; the last text.
    template <typename Read, typename Done>
    std::string WaitFor(Read read, Done done, std::chrono::seconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::string text = read();
        while (!done(text) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(100ms);
            text = read();
        }
        return text;
    }
    std::unique_ptr<service::StatusService> service_;
};

// The monitor program's process for `argument`, found among this user's
// processes by its exact command line.
std::optional<pid_t> MonitorProcess(const std::string& argument) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = ReadAll(entry.path() / "cmdline");
        const auto nul = cmdline.find('\0');
        if (nul == std::string::npos) continue;
        if (std::filesystem::path(cmdline.substr(0, nul)).filename() != "ZRT45SM") continue;
        if (cmdline.substr(nul + 1) == argument + std::string(1, '\0')) return static_cast<pid_t>(std::stoi(name));
    }
    return std::nullopt;
}

TEST_F(MonitorEndToEndTest, AJobThroughTheSpoolerStartsTheMonitorWhichShowsItAndItsPrinter) {
    // Added with the driver's installation (the monitor's start flag among
    // its values).
    const auto added = test::RunKtr(store_.folder(), {"printer", "add", "Shop", "--port", portName_, "--share",
                                                      "labels", "--server", "\\\\localhost"});
    ASSERT_EQ(added.code, 0) << added.err;
    const std::u16string portName = FromUtf8(portName_);

    const auto print =
        test::RunKtr(store_.folder(), {"print", KTR_SOURCE_DIR "/samples/label.png", "--printer", "Shop"});
    ASSERT_EQ(print.code, 0) << print.err;
    const std::string argument = *MonitorArgument(u"Shop", portName, kMonitorModeJob);
    const std::filesystem::path screenFile = MonitorScreenFile(u"Shop", portName);
    ASSERT_FALSE(screenFile.empty());
    const auto screen = [&] { return ReadAll(screenFile); };

    // The job notice and the status, through the server's pipe.
    std::string text = WaitFor(screen, [](const std::string& s) {
        return s.find("Job: ") != std::string::npos && s.find("Job: -") == std::string::npos &&
               s.find("State: idle") != std::string::npos;
    });
    EXPECT_NE(text.find("label.png"), std::string::npos) << text;
    EXPECT_NE(text.find("State: idle"), std::string::npos) << text;
    const auto pid = MonitorProcess(argument);
    ASSERT_TRUE(pid.has_value()) << "the monitor program runs";

    simulator_->device().Inject({printer::Fault::PaperOut, 0});
    text = WaitFor(screen, [](const std::string& s) { return s.find("0x40 paper out") != std::string::npos; });
    EXPECT_NE(text.find("State: stopped"), std::string::npos) << text;

    // The service drops its pipe and comes back: the monitor opens it again.
    service_->Stop();
    service_ = std::make_unique<service::StatusService>(port::kStatusServicePipe);
    std::string error;
    ASSERT_TRUE(service_->Start(error)) << error;
    simulator_->device().Inject({printer::Fault::CoverOpen, 0});
    text = WaitFor(screen, [](const std::string& s) { return s.find("0x41 cover open") != std::string::npos; });
    EXPECT_NE(text.find("0x41 cover open"), std::string::npos) << text;

    // A second start for the same printer and port leaves one process.
    ASSERT_EQ(test::RunKtr(store_.folder(), {"monitor", "Shop", "-q"}).code, 0);
    EXPECT_EQ(MonitorProcess(argument), pid);

    // Log-off: the monitor closes and keeps its choices.
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    WaitFor([&] { return MonitorProcess(argument) ? std::string("runs") : std::string(); },
            [](const std::string& s) { return s.empty(); });
    EXPECT_FALSE(MonitorProcess(argument).has_value());
    an::WakeUpChoices choices{};
    EXPECT_EQ(GetWakeUpModeRegistratop(u"Shop", &choices), 1);
}

TEST_F(MonitorEndToEndTest, CancelDeletesTheSpoolingJobAndResetsThePrinter) {
    // A job the spooler is still writing, from another handle.
    const auto job = store_.folder() / "job.prn";
    ASSERT_EQ(test::RunKtr(store_.folder(), {"print", KTR_SOURCE_DIR "/samples/label.png", "-o", job.string()}).code,
              0);
    const std::string bytes = ReadAll(job);
    port::PrinterHandle writer = port::OpenPrinter(u"Label", port::PrinterAccess::Use);
    ASSERT_NE(writer, nullptr);
    const std::uint32_t jobId = port::StartDocument(writer, u"Labels", u"RAW");
    ASSERT_NE(jobId, 0u) << port::LastError();
    std::uint32_t written = 0;
    ASSERT_TRUE(port::WriteDocument(writer, bytes.data(), static_cast<std::uint32_t>(bytes.size() / 2), &written));

    std::optional<StatusThread> thread;
    headless::Reset();
    MonitorWindowSetup s;
    s.printer = u"Label";
    s.port = FromUtf8(portName_);
    s.printerHandle = printer_;
    s.decoder = {GetCommandData, SetWindowHandle,          SetWindowPoint,
                 GetWindowPoint, SetWakeUpModeRegistratop, GetWakeUpModeRegistratop};
    s.portLibrary = {NVQOpenPort, NVQReadPort, NVQResetPort, NVQClosePort};
    s.text = [](std::uint32_t id) { return FromUtf8(std::to_string(id)); };
    s.serviceRunning = [] { return port::IsServiceRunning(port::kStatusServiceName); };
    s.startThread = [&](port::Dialog& dialog) -> StatusThread* {
        StatusThreadSetup ts;
        ts.printer = u"Label";
        ts.port = FromUtf8(portName_);
        ts.caller = "HOST\\user";
        ts.printerHandle = printer_;
        ts.window = dialog.MessageWindow();
        ts.portLibrary = s.portLibrary;
        thread.emplace(std::move(ts));
        return thread->Start() ? &*thread : nullptr;
    };
    headless::HeadlessDialog window(MonitorDialogTemplate());
    window.Open(MakeMonitorWindow(std::move(s)));
    const auto deliver = [&] {
        window.DeliverPosted(200ms);
        return window.IsEnabled(kCancelButton) ? std::string("enabled") : ToUtf8(window.Text(kStateText));
    };
    ASSERT_EQ(WaitFor(deliver, [](const std::string& t) { return t == "enabled"; }), "enabled")
        << "the printer has the job open";

    headless::ScriptMessageBoxAnswers({port::kChoseYes});
    MonitorMessage notice;
    notice.jobId = jobId;
    notice.documentName = "Labels";
    window.controller()->Posted(kMsgJobNotice, 0, EncodeMonitorMessage(notice));
    ASSERT_TRUE(window.Click(kCancelButton));
    EXPECT_FALSE(window.IsEnabled(kCancelButton));
    port::JobInfo info;
    ASSERT_TRUE(port::GetJob(printer_, jobId, info));
    EXPECT_EQ(info.state, port::JobState::Cancelled);
    // The printer threw the job away.
    port::ClosePrinter(writer);
    const auto log = [&] { return ReadAll(store_.folder() / "pages" / "jobs.log"); };
    EXPECT_NE(WaitFor(log, [](const std::string& t) { return t.find("control code 0") != std::string::npos; })
                  .find("control code 0"),
              std::string::npos)
        << "the reset reached the printer: " << log();
    window.Close();
}

} // namespace
} // namespace ktr::sm
