// The information report and the version query against the simulated
// printer: through the port library, through the service's pipe (the
// local one and a server's), and dialog 393 that starts them.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "outside/service/status_service.h"
#include "platform/little_endian.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/named_pipe.h"
#include "platform/process.h"
#include "platform/service_status.h"
#include "tests/support/run_ktr.h"
#include "tests/support/stand_in_program.h"
#include "ui/utility/information_dialog.h"
#include "ui/utility/printer_query.h"
#include "ui/utility/printer_report.h"
#include "ui/utility/printer_version.h"
#include "ui/utility/tests/utility_fixture.h"

namespace ktr::test {
namespace {

namespace id = information_dialog;

// 2024-12-31 13:59 UTC.
constexpr std::time_t kNewYearsEve = 1735653540;

// Splits at CR LF and marks a last line that lacks it, so a missing line end fails the comparison
// instead of going unnoticed. "a\r\n\r\n" gives "a" and an empty line; "a\r\nb" gives "a" and
// "b<no CR LF>". Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps each CR LF as written, which Lines depends on. A file that cannot be
    // opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Puts the simulated printer into a known state before each test, so the report's lines can be
// compared word for word. The clock, the cut positions, the timers and the registration values set
// here come back in the expected text below.
class PrinterReportTest : public UtilityFixture {
protected:
    void SetUp() override {
        UtilityFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the device is used.
        if (HasFatalFailure()) return;
        // An empty program list keeps a status monitor that happens to run on the machine from
        // stopping the queries.
        headless::SetRunningPrograms(std::vector<std::u16string>{});
        device().SetClock(kNewYearsEve);
        // The report shows 20 as 0.0 mm and 22 as 1.0 mm.
        Apply(0x1060, {20, 22});                 // cut stop and cut positions
        Apply(0x1030, {0x08, 0x01, 0x00});       // special settings
        Apply(0x1004, {0x78, 0x00, 0x00, 0x05}); // 5 minutes to standby, 120 to power-off
        // Registration values, sent as r3 r0 r1 r2, four zeros, r9 r6 r7 r8.
        Apply(0x100C, {1, 0x04, 0xFD, 0x02, 0x03, 0, 0, 0, 0, 0x09, 0xFA, 0x07, 0x08});
    }

    // ASSERT_TRUE leaves only this helper, not its caller. When that happens during SetUp, the
    // failure still keeps the test body from running.
    void Apply(std::uint16_t block, std::vector<std::uint8_t> data) {
        ASSERT_TRUE(device().ApplySettings({{0, block, data}}));
    }

    std::filesystem::path ReportPath() { return store_.folder() / "setting.txt"; }

    // Passes no abort flag and a callback that answers true every time, so tests can write to the
    // same path repeatedly.
    std::optional<std::int32_t> Write(const std::filesystem::path& path) {
        return WritePrinterReport(ctx(), path, nullptr, [] { return true; });
    }

    // The media record's name of the working device mode.
    std::string MediaName() {
        // The first record whose number matches gives the name; with no match the name is empty.
        for (const auto& m : ctx().media) {
            if (m.mediaNumber == ctx().working.mediaNumber) return ToUtf8(FieldText(m.mediaName));
        }
        return {};
    }
};

// The printer's identification text (block 18) ends at its first zero
// byte; what follows it is not part of the text.
TEST(PrinterBlocks, ATextFieldStopsAtItsFirstZeroByte) {
    const std::uint8_t field[] = {'K', 'T', 'R', 0, 'A', 'B', 0, 0, 0, 0};
    EXPECT_EQ(TextBeforeNul(field), "KTR");
    // All ten bytes are in use and no zero follows, so the end of the array has to end the text.
    const std::uint8_t full[] = {'K', 'T', 'R', '-', '9', '1', '0', '0', 'E', 'X'};
    EXPECT_EQ(TextBeforeNul(full), "KTR-9100EX");
}

TEST_F(PrinterReportTest, ThePortRouteReportsThePrintersStateLineByLine) {
    // The route depends on whether the service runs. Without this check a running service could
    // answer, and the port route would go untested.
    ASSERT_FALSE(port::IsServiceRunning(port::kStatusServiceName));
    ASSERT_EQ(Write(ReportPath()), kQuerySuccess);
    const auto lines = Lines(ReadFile(ReportPath()));
    // Has to be fatal: the next line steps 37 places from begin(), which is undefined on a shorter
    // list.
    ASSERT_GE(lines.size(), 37u);
    const std::vector<std::string> printerPart(lines.begin(), lines.begin() + 37);
    const std::vector<std::string> expected = {
        "Driver name : Prismalane KTR-9100E",
        "Printer name : Label",
        "Driver version : Version 2.02",
        "Printer clock : (2024/12/31 13:59)",
        "",
        std::string(77, '='),
        "[Printer settings]",
        std::string(77, '='),
        "Printer model : KTR-9100E",
        "Firmware version : KT1.02A",
        "MAC address : 02-4b-54-52-91-00",
        "IP address : 192.168.1.91",
        "Subnet mask : 255.255.255.0",
        "Default gateway : 192.168.1.1",
        "DHCP : Enabled",
        "Auto cutter : Disabled",
        "Buzzer : Disabled",
        "Paper sensor : Gap and mark sensors",
        "Sleep timer : 5 min",
        "Power-off timer : 120 min",
        "Cut stop position : 0.0 mm",
        "Cut position : 1.0 mm",
        "Head alignment R0 : -3",
        "Head alignment R1 : 2",
        "Head alignment R2 : 3",
        "Head alignment R3 : 4",
        "Head alignment R6 : -6",
        "Head alignment R7 : 7",
        "Head alignment R8 : 8",
        "Head alignment R9 : 9",
        "",
        std::string(77, '='),
        "[Driver settings]",
        std::string(77, '='),
        "Paper size : " + ToUtf8(FieldText(ctx().working.currentPaper.paperName)),
        "Media type : " + MediaName(),
        "Copies : 1",
    };
    EXPECT_EQ(printerPart, expected);
    // The remaining 29 lines, more of the driver settings, are checked by their number only.
    EXPECT_EQ(lines.size(), 66u);
}

TEST_F(PrinterReportTest, CutPositionsInInchesAndTheUnitFlagsThatHideThem) {
    // 1.0 mm / 25.4 = 0.039, printed as 0.04 in. With the value 2 both cut lines are left out, so
    // index 20 holds the line that stood at 22.
    ctx().working.inchUnits = 1;
    ASSERT_EQ(Write(ReportPath()), kQuerySuccess);
    auto lines = Lines(ReadFile(ReportPath()));
    EXPECT_EQ(lines[20], "Cut stop position : 0.00 in");
    EXPECT_EQ(lines[21], "Cut position : 0.04 in");
    ctx().working.inchUnits = 2;
    ASSERT_EQ(Write(ReportPath()), kQuerySuccess);
    lines = Lines(ReadFile(ReportPath()));
    EXPECT_EQ(lines[20], "Head alignment R0 : -3");
}

TEST_F(PrinterReportTest, TheLocalServiceAnswersWhenItRuns) {
    service::StatusService service(port::kStatusServicePipe);
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    // Confirms that starting the service object is enough to make the query take the pipe route.
    ASSERT_TRUE(port::IsServiceRunning(port::kStatusServiceName));
    ASSERT_EQ(Write(ReportPath()), kQuerySuccess);
    const auto lines = Lines(ReadFile(ReportPath()));
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[3], "Printer clock : (2024/12/31 13:59)");
    EXPECT_EQ(lines[17], "Paper sensor : Gap and mark sensors");
    EXPECT_EQ(lines[21], "Cut position : 1.0 mm");

    // A driver that clicks nothing: a modal dialog shown during the version query is left to end
    // without input.
    headless::SetModalDriver([](headless::HeadlessDialog&, std::uint32_t) {});
    PrinterVersion version;
    EXPECT_EQ(ReadPrinterVersion(ctx(), version), kQuerySuccess);
    EXPECT_EQ(ToUtf8(version.identity), "KTR-9100E");
    // The same firmware that the report prints as KT1.02A.
    EXPECT_EQ(ToUtf8(version.version), "Ver.1.02A");

    // A busy printer is not asked: code 3, and no report is written.
    device().Inject({printer::Fault::Busy, 5});
    // The report written earlier in this test is removed, or the check for a missing file would
    // fail for the wrong reason.
    std::filesystem::remove(ReportPath());
    EXPECT_EQ(Write(ReportPath()), kQueryNotReady);
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    service.Stop();
}

// A stand-in for a print server's service: it records the requests that
// reach its pipe and answers them as a ready printer would.
class FakeServerService {
public:
    // The thread starts only if the pipe could be created, and only in the body, when the members
    // Serve uses are all built. Tests ask running() before they rely on it.
    explicit FakeServerService(std::u16string pipe) : server_(port::CreatePipeServer(pipe)) {
        if (server_) thread_ = std::thread([this] { Serve(); });
    }
    ~FakeServerService() {
        // The order matters: Serve uses server_ until it returns, so the thread is stopped and
        // joined before the pipe is closed.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        port::ClosePipeServer(server_);
    }
    FakeServerService(const FakeServerService&) = delete;
    FakeServerService& operator=(const FakeServerService&) = delete;
    bool running() const { return server_ != nullptr; }
    // Returns a copy made under the lock, so the caller can read it while Serve goes on adding
    // requests.
    std::vector<std::vector<std::uint8_t>> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_) {
            // The wait is limited to 100 ms so that the loop looks at stop_ again even when no
            // client comes.
            port::PipeHandle client = port::AcceptPipeClient(server_, 100);
            if (!client) continue;
            std::vector<std::uint8_t> request;
            // At least four bytes are needed, as the request number is read from them below. A
            // shorter or late message gets no reply, just a closed pipe.
            if (port::ReadPipeMessage(client, request, 2048, 2000) == port::PipeRead::Message && request.size() >= 4) {
                {
                    // The request is stored before the reply goes out, so a test that has its
                    // answer is sure to find the request in the list. The lock is released before
                    // the slower pipe write.
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                }
                std::vector<std::uint8_t> reply;
                port::Put32(reply, 2);
                // The literals are split on purpose: a \x escape takes every hex digit after it,
                // so \x0D joined to DBS would swallow the D and the B. The same holds for \x04
                // before ABCD and \x05 before 9.87Z.
                static constexpr char kStatus[] =
                    "STA:\0\0\0\x0D"
                    "DBS:\0";
                static constexpr char kBlocks[] =
                    "DAT:r\x12\0\x04"
                    "ABCD"
                    "DAT:r\x06\0\x05"
                    "9.87Z";
                // The texts contain zero bytes, so they are built with an explicit length; sizeof
                // less one drops only the closing zero. Request 0 gets the status, any other
                // number the two data blocks, whose last header byte is the length of the text: 4
                // for ABCD, 5 for 9.87Z.
                const std::string text = port::Read32(request, 0) == 0 ? std::string(kStatus, sizeof kStatus - 1)
                                                                       : std::string(kBlocks, sizeof kBlocks - 1);
                reply.insert(reply.end(), text.begin(), text.end());
                // Pads the reply to its fixed size, the leading 32-bit value plus 4096 bytes, with
                // zeros.
                reply.resize(4 + 4096, 0);
                port::WritePipeMessage(client, reply);
            }
            // Reached for each accepted client, answered or not, before the next one is taken.
            port::ClosePipe(client);
        }
    }

    port::PipeServerHandle server_;
    // Set by the destructor on the test's thread and read by Serve on its own, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    // Shared between Serve and requests(); touched only with mutex_ held.
    std::vector<std::vector<std::uint8_t>> requests_;
};

TEST_F(PrinterReportTest, ServiceRequestsNameThePrinterAndAServerPrinterGoesToItsServer) {
    FakeServerService service(port::kStatusServicePipe);
    ASSERT_TRUE(service.running());
    PrinterVersion version;
    ASSERT_EQ(ReadPrinterVersion(ctx(), version), kQuerySuccess);
    EXPECT_EQ(ToUtf8(version.identity), "ABCD");
    EXPECT_EQ(ToUtf8(version.version), "Ver.9.87Z");
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(port::Read32(requests[0], 0), 0u); // status first
    EXPECT_EQ(port::Read32(requests[1], 0), 5u); // then the version data
    for (const auto& r : requests) {
        // The size is checked first and fatally, because the lines below read at fixed offsets up
        // to 1016, the last byte. Each text there is read up to its closing zero.
        ASSERT_EQ(r.size(), 1017u);
        EXPECT_NE(std::string(reinterpret_cast<const char*>(r.data() + 4)).find('\\'), std::string::npos);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 132)), "Label");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 573)), "socket://" + simulator_->address());
        EXPECT_EQ(r[1016], 0);
    }

    // A printer reached through a server is asked through the server's
    // pipe (which this machine cannot reach: no reply), not the local one.
    port::NewPrinter shared;
    shared.name = u"Shared";
    shared.serverName = u"printhost";
    shared.portName = FromUtf8("socket://" + simulator_->address());
    ASSERT_TRUE(port::AddPrinter(shared));
    // Makes ctx() describe the shared printer, so the next query is about that one.
    ASSERT_TRUE(OpenSheet(u"Shared"));
    EXPECT_EQ(ReadPrinterVersion(ctx(), version), kQueryNoReply);
    // The fake service is still listening on the local pipe, so an unchanged count shows that the
    // query did not fall back to it.
    EXPECT_EQ(service.requests().size(), 2u);

    // From here on the pipe name and the request are built directly, with nothing sent. The server
    // part is taken off the printer name, and of two ports joined by a comma only the first is
    // used.
    port::PrinterInfo2 info;
    info.printerName = u"\\\\printhost\\Shared";
    info.serverName = u"\\\\printhost";
    info.portName = u"socket://a:1,socket://b:2";
    EXPECT_EQ(ToUtf8(ServicePipeFor(info)), "\\\\printhost\\pipe\\ZRT45\\StatusMonitor");
    const auto request = BuildServiceRequest(info, 6);
    EXPECT_EQ(port::Read32(request, 0), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data() + 132)), "Shared");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data() + 573)), "socket://a:1");
    // With or without leading backslashes the server name must lead to the same pipe.
    info.serverName = u"printhost";
    EXPECT_EQ(ToUtf8(ServicePipeFor(info)), "\\\\printhost\\pipe\\ZRT45\\StatusMonitor");
}

TEST_F(PrinterReportTest, QueryFailuresGiveTheirCodesAndMessages) {
    // The status monitor running: both queries end with 3 (message 4079).
    headless::SetRunningPrograms(std::vector<std::u16string>{port::ProgramFileName(u"ZRT45SM")});
    PrinterVersion version;
    EXPECT_EQ(ReadPrinterVersion(ctx(), version), kQueryNotReady);
    EXPECT_EQ(Write(ReportPath()), kQueryNotReady);
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    ShowQueryResult(nullptr, kQueryNotReady);
    // Shown() also empties the list: this 4079 does not turn up again in the comparison at the end
    // of the test.
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4079)});
    headless::SetRunningPrograms(std::vector<std::u16string>{});

    // A printer that stays busy; one that answers nothing.
    device().Inject({printer::Fault::Busy, 5});
    EXPECT_EQ(ReadPrinterVersion(ctx(), version), kQueryNotReady);
    // Busy is cleared before the switch to the printer that does not answer, so the two causes
    // stay apart.
    device().Inject({printer::Fault::Clear, 0});
    ASSERT_TRUE(OpenAwayPrinter());
    EXPECT_EQ(Write(ReportPath()), kQueryNoReply);
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    // Five codes but three messages: two of the codes show nothing.
    for (std::int32_t code : {0, 1, -1, 2, 7}) ShowQueryResult(nullptr, code);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Message(4073), Message(4074), Message(4076)}));
}

TEST_F(PrinterReportTest, CancelStopsThePortRouteBetweenPolls) {
    // Each reply takes 400 ms and the flag is set after 300, so the cancel falls while the query
    // is still under way.
    device().Inject({printer::Fault::SlowReplies, 400});
    std::atomic<bool> abort{false};
    std::thread cancel([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        abort = true;
    });
    const auto result = WritePrinterReport(ctx(), ReportPath(), &abort, nullptr);
    // Joined before the checks, since a thread object destroyed while still joinable ends the
    // program. The thread also uses abort by reference, so it must finish first.
    cancel.join();
    // A cancelled query shares its code with a printer that does not reply.
    EXPECT_EQ(result, kQueryNoReply);
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
}

TEST_F(PrinterReportTest, KtrReportWritesTheSameReport) {
    ASSERT_EQ(Write(ReportPath()), kQuerySuccess);
    const std::filesystem::path other = store_.folder() / "from-ktr.txt";
    auto run = RunKtr(store_.folder(), {"report", "Label", "-o", other.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadFile(other), ReadFile(ReportPath()));
    // The file is there from the run before, so this one is refused with code 1 and a hint at
    // --yes. A missing printer name is a usage error instead, code 2.
    run = RunKtr(store_.folder(), {"report", "Label", "-o", other.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
    EXPECT_EQ(RunKtr(store_.folder(), {"report", "Label", "-o", other.string(), "--yes"}).code, 0);
    EXPECT_EQ(RunKtr(store_.folder(), {"report"}).code, 2);

    // A link that leads nowhere is something there: without --yes nothing
    // is written through it.
    const std::filesystem::path link = store_.folder() / "link.txt";
    const std::filesystem::path target = store_.folder() / "target.txt";
    // The target does not exist, and std::filesystem::exists follows links, so it would report
    // nothing at this path. The command has to look at the link itself to refuse.
    std::filesystem::create_symlink(target, link);
    run = RunKtr(store_.folder(), {"report", "Label", "-o", link.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(target));
}

// ktr reads the real process list. A status monitor of another store
// belongs to another print system and does not stop the report; one of
// this store does, and the refusal names it (the printer's name read from
// the right of the monitor's line, so that it may hold a semicolon).
TEST_F(PrinterReportTest, KtrReportIsStoppedOnlyByAMonitorOfItsOwnStore) {
    const std::filesystem::path other = store_.folder() / "from-ktr.txt";
    // Taken from the right, the empty end, lmex and the port come off first, and what is left is
    // the name Shop;Front. Read from the left, the name would end at Shop.
    const std::string line = "Shop;Front;socket://127.0.0.1:9;lmex;";
    {
        const test::StandInProgram elsewhere(store_.folder(), "ZRT45SM", {line},
                                             {"KTR_STORE=" + (store_.folder() / "elsewhere.db").string()});
        ASSERT_GT(elsewhere.pid(), 0);
        const auto run = RunKtr(store_.folder(), {"report", "Label", "-o", other.string()});
        EXPECT_EQ(run.code, 0) << run.err;
    }
    // Same program name and line as before, but without the store override, so only the store can
    // explain the different outcome.
    const test::StandInProgram here(store_.folder(), "ZRT45SM", {line});
    ASSERT_GT(here.pid(), 0);
    // The first run left the file behind; --yes rules that out as the reason for the refusal.
    const auto run = RunKtr(store_.folder(), {"report", "Label", "-o", other.string(), "--yes"});
    EXPECT_EQ(run.code, 1);
    const std::string said = run.out + run.err;
    EXPECT_NE(said.find("Close the status monitor and try again."), std::string::npos) << said;
    EXPECT_NE(said.find("Status monitor running: process " + std::to_string(here.pid()) +
                        ", printer 'Shop;Front', port socket://127.0.0.1:9."),
              std::string::npos)
        << said;
}

class InformationDialogTest : public PrinterReportTest {
protected:
    // Sizes are in tenths of a millimetre, 942 being 94.2 mm. The margins are set to zero so that
    // they take nothing from the width under test.
    void SetPaper(std::uint32_t width, std::uint32_t length) {
        PaperRecord& paper = ctx().working.currentPaper;
        paper.paperWidth = width;
        paper.paperLength = length;
        paper.leftMargin = paper.rightMargin = 0;
    }
};

TEST_F(InformationDialogTest, PrintingNeedsAPaperWiderThan94Point2Millimetres) {
    std::vector<bool> pathEnabled;
    // Records whether the path field can be used at the start, after Save and after Print, then
    // tries to print. If OK was refused the dialog is still shown and is cancelled, so the return
    // value tells the cases apart: Cancel for a refusal, OK for acceptance.
    headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t) {
        pathEnabled.push_back(d.IsEnabled(id::kPath));
        d.Click(id::kSave);
        pathEnabled.push_back(d.IsEnabled(id::kPath) && d.IsEnabled(id::kBrowse));
        d.Click(id::kPrint);
        pathEnabled.push_back(d.IsEnabled(id::kPath));
        d.Click(id::kOk);
        if (d.IsShown(port::kWindow)) d.Click(id::kCancel);
    });
    // Exactly 94.2 mm is still too narrow. The refusal is message 4108 with metric units and 4107
    // with inches.
    SetPaper(942, 500);
    EXPECT_EQ(RunInformationDialog(nullptr, ctx()), port::kCommandCancel);
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4108)});
    EXPECT_EQ(pathEnabled, (std::vector<bool>{false, true, false}));
    ctx().working.inchUnits = 1;
    EXPECT_EQ(RunInformationDialog(nullptr, ctx()), port::kCommandCancel);
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(4107)});
    // One tenth of a millimetre more is enough, even with the length reduced to 381.
    SetPaper(943, 381);
    EXPECT_EQ(RunInformationDialog(nullptr, ctx()), port::kCommandOk);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(InformationDialogTest, SavingWritesTheReportOnAWorkerAndEndsTheDialog) {
    const std::u16string path = FromUtf8(ReportPath().string());
    std::vector<std::string> okTexts;
    bool started = false;
    // The driver is called repeatedly while the dialog is open, so started limits the clicks to
    // the first call. Later calls only note the button's text.
    headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t) {
        okTexts.push_back(ToUtf8(d.Text(id::kOk)));
        if (started) return;
        started = true;
        d.Click(id::kSave);
        d.Type(id::kPath, path);
        d.Click(id::kOk);
        okTexts.push_back(ToUtf8(d.Text(id::kOk)) + (d.IsEnabled(id::kOk) ? "" : " (disabled)"));
    });
    // The driver does not click Cancel, so it is the finished save that ends the dialog, with the
    // Cancel code.
    EXPECT_EQ(RunInformationDialog(nullptr, ctx()), port::kCommandCancel);
    ASSERT_GE(okTexts.size(), 2u);
    EXPECT_EQ(okTexts[0], "OK");
    EXPECT_EQ(okTexts[1], "Working... (disabled)");
    EXPECT_EQ(Lines(ReadFile(ReportPath())).size(), 66u);

    // An existing file is kept when the person says No; the dialog stays.
    std::ofstream(ReportPath()) << "kept";
    // The answer is queued before the dialog opens, because the question comes up while the dialog
    // is running.
    headless::ScriptMessageBoxAnswers({port::kChoseNo});
    started = false;
    bool restored = false;
    // After the first call the driver waits until OK is enabled again, which shows that the
    // refused save is over. It then notes whether the button has its old text back and closes the
    // dialog itself.
    headless::SetModalDriver([&](headless::HeadlessDialog& d, std::uint32_t) {
        if (!started) {
            started = true;
            d.Click(id::kSave);
            d.Type(id::kPath, path);
            d.Click(id::kOk);
        } else if (d.IsEnabled(id::kOk)) {
            restored = ToUtf8(d.Text(id::kOk)) == "OK";
            d.Click(id::kCancel);
        }
    });
    EXPECT_EQ(RunInformationDialog(nullptr, ctx()), port::kCommandCancel);
    // Stays false if the dialog had closed on its own after the No, so this also proves that it
    // remained open.
    EXPECT_TRUE(restored);
    EXPECT_EQ(ReadFile(ReportPath()), "kept");
    const auto shown = headless::TakeShownMessages();
    // Exactly one message: saying No brings up the question and no further result or error
    // message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(ToUtf8(shown[0].text), "The file already exists. Do you want to replace it?");
}

} // namespace
} // namespace ktr::test
