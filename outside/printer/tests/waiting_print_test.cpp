// ktr print against a simulated printer that stops: the job waits and says
// why, goes on when the fault is cleared with every page printed once, ends
// cancelled on Ctrl+C or `ktr cancel`, and fails with its reason when the
// printer does not answer, drops the connection or the device is full.
// Every job's record tells the same in `ktr jobs`.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "outside/gs/printer_condition.h"
#include "outside/pc/printer_link.h"
#include "outside/printer/page_output.h"
#include "outside/printer/tests/simulator_process.h"
#include "platform/image_codec.h"
#include "tests/support/bin_dir.h"
#include "tests/support/run_ktr.h"
#include "tests/support/temp_store.h"

namespace ktr::printer::test {
namespace {

using ktr::test::ReadFileText;
using ktr::test::RunKtr;
using ktr::test::StartKtr;
using ktr::test::WaitKtrWithin;

constexpr int kPages = 5;
// Long enough for any job here on a busy machine; a hang fails the test.
constexpr int kJobSeconds = 120;

// True once `ready` holds, trying for at most a minute (a build with
// sanitizers renders slowly).
bool Eventually(const std::function<bool()>& ready) {
    for (int i = 0; i < 1200; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The row of job `id` in `ktr jobs`, split at runs of two or more blanks.
std::vector<std::string> JobRow(const std::string& table, std::uint32_t id) {
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(std::to_string(id) + " ", 0) != 0) continue;
        std::vector<std::string> cells;
        std::regex gap("  +");
        for (std::sregex_token_iterator it(line.begin(), line.end(), gap, -1), end; it != end; ++it)
            cells.push_back(*it);
        return cells;
    }
    return {};
}

class WaitingPrint : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = store_.folder();
        std::string error;
        ASSERT_TRUE(simulator_.Start(folder_ / "state", folder_ / "pages", error)) << error;
        port_ = "socket://" + simulator_.address();
        ASSERT_EQ(Ktr({"printer", "add", "Sim", "--port", port_, "-q"}).code, 0);
        port::Image image;
        image.width = 120;
        image.height = 80;
        image.channels = 3;
        image.pixels.assign(std::size_t{120} * 80 * 3, 0);
        for (std::size_t i = 0; i < image.pixels.size(); i += 7) image.pixels[i] = 255;
        const auto path = (folder_ / "label.png").string();
        ASSERT_TRUE(port::EncodePng(path, image, error)) << error;
        print_ = {"print"};
        for (int i = 0; i < kPages; ++i) print_.push_back(path);
        // Black 1-bit bands: the colour engine is not what these tests are about.
        print_.insert(print_.end(), {"--printer", "Sim", "--black", "--bits"});
    }

    ktr::test::ToolRun Ktr(const std::vector<std::string>& args) { return RunKtr(folder_, args); }

    void Fault(const std::string& kind) { ASSERT_EQ(Ktr({"printer", "fault", simulator_.address(), kind}).code, 0); }

    // The printer's own state, read as ktr print reads it.
    std::optional<gs::PrinterCondition> Condition() {
        std::string error;
        auto link = PrinterLink::Open(port_, error);
        std::vector<std::uint8_t> reply;
        gs::PrinterCondition condition;
        if (!link || link->ReadStatus(reply, 3000, error) != PrinterLink::Read::Complete ||
            !gs::ReadCondition(reply, condition)) {
            return std::nullopt;
        }
        return condition;
    }

    std::string Log() { return ReadFileText(folder_ / "pages" / "jobs.log"); }

    // Pages the printer printed of its job `job`, each exactly once.
    void ExpectPrintedOnce(std::uint32_t job, int pages) {
        for (int p = 1; p <= pages; ++p)
            EXPECT_TRUE(std::filesystem::exists(folder_ / "pages" / JobOutput::PageFileName(job, p))) << p;
        EXPECT_FALSE(std::filesystem::exists(folder_ / "pages" / JobOutput::PageFileName(job, pages + 1)));
    }

    ktr::test::TempStore store_;
    std::filesystem::path folder_;
    SimulatorProcess simulator_;
    std::string port_;
    std::vector<std::string> print_;
};

TEST_F(WaitingPrint, PaperOutBeforeTheJobIsWaitedOutAndEveryPagePrintsOnce) {
    Fault("paper-out");
    auto running = StartKtr(folder_, "print", print_);
    const std::string waiting = "waiting: the printer is stopped: paper out (load paper; Ctrl+C cancels)\n";
    EXPECT_TRUE(Eventually([&] { return running.Out().find(waiting) != std::string::npos; })) << running.Out();
    // Meanwhile the job is listed waiting, with why.
    auto row = JobRow(Ktr({"jobs", "--state", "waiting"}).out, 1);
    ASSERT_EQ(row.size(), 9u) << Ktr({"jobs"}).out;
    EXPECT_EQ(row[3], "waiting");
    EXPECT_EQ(row[7], "the printer is stopped: paper out");
    Fault("clear");
    const auto run = WaitKtrWithin(running, kJobSeconds);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("printed 5 pages as job 1 on 'Sim'"), std::string::npos) << run.out;
    // One waiting line, however long it waited.
    EXPECT_EQ(run.out.find(waiting), run.out.rfind(waiting)) << run.out;
    ExpectPrintedOnce(1, kPages);
    EXPECT_NE(Log().find("job 1 (print): 5 pages"), std::string::npos) << Log();
    row = JobRow(Ktr({"jobs"}).out, 1);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[1], "Sim");
    EXPECT_EQ(row[2], "label.png, label.png, label.png, label.png, label.png");
    EXPECT_EQ(row[3], "printed");
    EXPECT_EQ(row[4], "5/5");
    EXPECT_EQ(row[7], "-");
    EXPECT_EQ(row[8], "-"); // a printer, not a file
}

// A slow printer (0.7 s a page) that runs out of paper after two pages.
TEST_F(WaitingPrint, PaperOutInTheMiddleOfAJobIsWaitedOutAndEveryPagePrintsOnce) {
    Fault("slow:700");
    auto running = StartKtr(folder_, "print", print_);
    ASSERT_TRUE(Eventually([&] {
        const auto c = Condition();
        return c && c->job != 0 && c->pagesPrinted >= 2;
    }));
    Fault("paper-out");
    EXPECT_TRUE(Eventually([&] {
        return running.Out().find("waiting: the printer is stopped: paper out") != std::string::npos;
    })) << running.Out();
    const auto before = Condition();
    ASSERT_TRUE(before);
    EXPECT_LT(before->pagesPrinted, static_cast<std::uint32_t>(kPages));
    Fault("clear");
    const auto run = WaitKtrWithin(running, kJobSeconds);
    ASSERT_EQ(run.code, 0) << run.err;
    ExpectPrintedOnce(1, kPages);
    EXPECT_NE(Log().find("held: paper out"), std::string::npos) << Log();
    EXPECT_NE(Log().find("job 1 (print): 5 pages"), std::string::npos) << Log();
    const auto row = JobRow(Ktr({"jobs"}).out, 1);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[3], "printed");
    EXPECT_EQ(row[4], "5/5");
}

// Ctrl+C while the cover is open: the job ends cancelled with the pages the
// printer had taken, and the printer throws away what it held.
TEST_F(WaitingPrint, CtrlCWhileTheCoverIsOpenCancelsWithThePagesTaken) {
    Fault("slow:700");
    auto running = StartKtr(folder_, "print", print_);
    ASSERT_TRUE(Eventually([&] {
        const auto c = Condition();
        return c && c->job != 0 && c->pagesPrinted >= 1;
    }));
    Fault("cover-open");
    EXPECT_TRUE(Eventually([&] {
        return running.Out().find("waiting: the printer is stopped: cover open (close the cover; Ctrl+C cancels)") !=
               std::string::npos;
    })) << running.Out();
    const auto run = ktr::test::InterruptKtr(running);
    EXPECT_EQ(run.code, 1) << run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.err, m,
                                  std::regex("cancelled job 1: cancelled with Ctrl\\+C; the printer had taken ([1-4]) "
                                             "of 5 pages\n")))
        << run.err;
    const std::string taken = m[1];
    Fault("clear");
    // The printer printed exactly the pages it was said to have taken.
    EXPECT_TRUE(Eventually([&] { return Log().find("job 1 (print): ") != std::string::npos; }));
    EXPECT_NE(Log().find("job 1 (print): " + taken + (taken == "1" ? " page," : " pages,")), std::string::npos)
        << Log();
    const auto row = JobRow(Ktr({"jobs"}).out, 1);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[3], "cancelled");
    EXPECT_EQ(row[4], taken + "/5");
    EXPECT_EQ(row[7], "cancelled with Ctrl+C");
}

TEST_F(WaitingPrint, KtrCancelEndsAWaitingJobByItsNumberAlone) {
    Fault("paper-out");
    auto running = StartKtr(folder_, "print", print_);
    ASSERT_TRUE(Eventually([&] { return JobRow(Ktr({"jobs", "--state", "waiting"}).out, 1).size() == 9; }));
    auto run = Ktr({"cancel", "1"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "cancelled job 1 of 'Sim' (it was waiting: the printer is stopped: paper out)\n");
    run = WaitKtrWithin(running, kJobSeconds);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cancelled job 1: cancelled by "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; nothing was printed\n"), std::string::npos) << run.err;
    Fault("clear");
    EXPECT_TRUE(Eventually([&] { return Log().find("job 1 (print): 0 pages") != std::string::npos; })) << Log();
    const auto row = JobRow(Ktr({"jobs"}).out, 1);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[3], "cancelled");
    EXPECT_EQ(row[4], "0/5");
    EXPECT_EQ(row[7].rfind("cancelled by ", 0), 0u) << row[7];
    // Ended: nothing more to cancel, and the answer says so.
    run = Ktr({"cancel", "1"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("job 1 of 'Sim' has ended (cancelled); nothing to cancel"), std::string::npos) << run.err;
    EXPECT_EQ(Ktr({"cancel", "--all"}).out, "no job is printing or waiting\n");
}

TEST_F(WaitingPrint, APrinterThatIsOffFailsTheJobAfterTheRetry) {
    // A loopback port nothing listens on.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    const std::string off = "socket://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ASSERT_EQ(Ktr({"printer", "add", "Off", "--port", off, "-q"}).code, 0);
    const auto began = std::chrono::steady_clock::now();
    auto run = Ktr({"print", print_[1], "--printer", "Off", "--wait", "1"});
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("failed: the printer at " + off + " did not answer; nothing was printed\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("waiting: the printer at " + off + " does not answer (trying for 1 s; Ctrl+C cancels)"),
              std::string::npos)
        << run.out;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(20));
    const auto row = JobRow(Ktr({"jobs", "Off"}).out, 1);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[3], "failed");
    EXPECT_EQ(row[7], "the printer at " + off + " did not answer");
    // --wait 0 tries once.
    run = Ktr({"print", print_[1], "--printer", "Off", "--wait", "0"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out.find("waiting:"), std::string::npos) << run.out;
    EXPECT_EQ(Ktr({"print", print_[1], "--printer", "Off", "--wait", "x"}).code, 2);
}

TEST_F(WaitingPrint, APrinterKilledInMidJobFailsItWithThePagesItTook) {
    Fault("slow:700");
    auto running = StartKtr(folder_, "print", print_);
    ASSERT_TRUE(Eventually([&] {
        const auto c = Condition();
        return c && c->job != 0 && c->pagesPrinted >= 2;
    }));
    // Let ktr see the printer's count before it goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    simulator_.Kill();
    const auto run = WaitKtrWithin(running, kJobSeconds);
    EXPECT_EQ(run.code, 1);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.err, m,
                                  std::regex("failed: the printer (closed the connection|at socket://[0-9.:]+ stopped "
                                             "answering before it finished the job)")))
        << run.err;
    const auto row = JobRow(Ktr({"jobs"}).out, 1);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[3], "failed");
    // Either way the job is failed, and short of its pages.
    EXPECT_EQ(row[7].rfind("the printer ", 0), 0u) << row[7];
    EXPECT_NE(row[4], "5/5");
}

TEST_F(WaitingPrint, ADroppedConnectionFailsTheJobWithItsReason) {
    Fault("drop");
    const auto run = Ktr(print_);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("failed: the printer closed the connection before page 1 of 5; nothing was printed\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("at a band"), std::string::npos) << run.err;
    const auto row = JobRow(Ktr({"jobs"}).out, 1);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[3], "failed");
    EXPECT_EQ(row[7], "the printer closed the connection before page 1 of 5");
}

// A port naming a device is written in place: a full device fails the job
// and stays a device; a FIFO with no reader is a printer not connected,
// one with a reader gets the job.
TEST_F(WaitingPrint, DevicePortsAreWrittenInPlaceAndTheirFailuresNamed) {
    const auto full = folder_ / "full";
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a node of the full device here: " << std::strerror(errno);
    }
    ASSERT_EQ(Ktr({"printer", "add", "Full", "--port", full.string(), "-q"}).code, 0);
    auto run = Ktr({"print", print_[1], "--printer", "Full"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("failed: the device " + full.string() + " is full; nothing was printed\n"),
              std::string::npos)
        << run.err;
    struct stat info {};
    ASSERT_EQ(::stat(full.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    auto row = JobRow(Ktr({"jobs", "Full"}).out, 1);
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(row[3], "failed");
    EXPECT_EQ(row[7], "the device " + full.string() + " is full");

    const auto fifo = folder_ / "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(Ktr({"printer", "add", "Fifo", "--port", fifo.string(), "-q"}).code, 0);
    run = Ktr({"print", print_[1], "--printer", "Fifo"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("failed: the printer at " + fifo.string() + " is not connected"), std::string::npos)
        << run.err;
    std::string received;
    std::thread reader([&] { received = ReadFileText(fifo); });
    run = Ktr({"print", print_[1], "--printer", "Fifo"});
    reader.join();
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(received.rfind("\x1bK", 0), 0u);
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    row = JobRow(Ktr({"jobs", "Fifo", "--state", "printed"}).out, 3);
    ASSERT_EQ(row.size(), 9u) << Ktr({"jobs"}).out;
    EXPECT_EQ(row[4], "1/1");
    EXPECT_EQ(std::to_string(received.size()), row[5]);
}

// On a terminal the waiting line is rewritten in place, and ended before
// the next line.
TEST_F(WaitingPrint, OnATerminalTheWaitingLineIsRewrittenInPlace) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to give ktr a terminal";
    Fault("paper-out");
    std::string command = (ktr::test::BinDir() / "ktr").string();
    for (const auto& a : print_) command += " " + a;
    const auto out = folder_ / "terminal.out";
    const std::string shell = "timeout 120 script -qec '" + command + "' /dev/null > " + out.string() + " 2>&1";
    int code = -1;
    std::thread terminal([&] { code = std::system(shell.c_str()); });
    const bool waiting = Eventually([&] { return ReadFileText(out).find("waiting: ") != std::string::npos; });
    Fault("clear");
    terminal.join();
    ASSERT_TRUE(waiting) << ReadFileText(out);
    EXPECT_EQ(code, 0);
    const auto text = ReadFileText(out);
    EXPECT_NE(text.find("\rwaiting: the printer is stopped: paper out (load paper; Ctrl+C cancels)\x1b[K\r\nprinted 5 "
                        "pages as job 1"),
              std::string::npos)
        << text;
}

} // namespace
} // namespace ktr::printer::test
