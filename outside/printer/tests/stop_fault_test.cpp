// A stopped printer holds what it was sent: a page that cannot print waits
// (and the connection is not read meanwhile) until the fault ends, then
// every page prints exactly once.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gd/stream/tests/stream_builder.h"
#include "outside/printer/command_executor.h"
#include "outside/printer/printer_replies.h"
#include "outside/printer/simulator_server.h"
#include "platform/posix/socket_client.h"

namespace ktr::printer {
namespace {

using stream::test::StreamBuilder;

constexpr std::uint32_t kPages = 5;

// A job of `pages` pages of `lines` lines, 640 dots wide, in bands of 64
// lines whose bits do not pack, so that the job's size follows `lines`.
StreamBuilder Job(std::uint32_t pages, std::uint16_t lines) {
    // 640 dots at one bit each make 80 bytes a row, so a band is 80 * 64 = 5120 bytes. A page of
    // 128 lines takes two bands; a line count that is no multiple of 64 still gets a whole last
    // band.
    constexpr std::uint32_t kRowBytes = 80, kBandLines = 64;
    StreamBuilder b;
    b.JobStart().PrintSetup(1);
    std::vector<std::uint8_t> band(kRowBytes * kBandLines);
    // The bytes run 11, 48, 85 and so on modulo 256. As 37 is odd, all 256 values come up before
    // the sequence repeats, so neighbouring bytes always differ.
    for (std::size_t i = 0; i < band.size(); ++i) band[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (std::uint32_t p = 0; p < pages; ++p) {
        b.PageSetup(640, lines).Copies(1).BandFormat("K", kRowBytes * kBandLines);
        for (std::uint32_t line = 0; line < lines; line += kBandLines) b.Raster(band);
        b.End(0, 1);
    }
    b.End(0, 2);
    return b;
}

// Reads the whole log at once. A log that does not exist reads as empty text, so a search in it
// fails with an ordinary test failure.
std::string ReadLog(const std::filesystem::path& folder) {
    std::ifstream in(folder / "jobs.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets an empty folder and a new device. Within a test the device is shared by all
// executors made there, so its page and job counters keep adding up.
class Stopped : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders. Removing the folder first clears what an earlier run with the same id
        // may have left.
        folder_ =
            std::filesystem::temp_directory_path() / ("ktr-stopped-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Looks for the code in the error section of a fresh status reply. The entries after the
    // section's tag are walked two bytes at a time, and only the first byte of each pair is
    // compared.
    bool ErrorListed(ErrorCode code) {
        const auto reply = device_.StatusReply();
        const std::string text(reply.begin(), reply.end());
        const auto errors = text.find(std::string(kTagErrors));
        if (errors == std::string::npos) return false;
        for (std::size_t i = errors + kTagBytes; i + 1 < reply.size(); i += 2) {
            // The next section's tag ends the list. This test has to come before the comparison
            // below, or the tag's first byte could be taken for an error code.
            if (std::string(reply.begin() + static_cast<std::ptrdiff_t>(i),
                            reply.begin() + static_cast<std::ptrdiff_t>(i + kTagBytes)) == kTagInkSystem)
                break;
            if (reply[i] == static_cast<std::uint8_t>(code)) return true;
        }
        return false;
    }

    std::filesystem::path folder_;
    DeviceModel device_{std::filesystem::path()};
};

// Each case stops the device before any byte is fed, so even page 1 has to wait. Feed still
// succeeds, because a held page is not an error.
TEST_F(Stopped, EachStopFaultHoldsThePageAndPrintsItOnceWhenCleared) {
    struct Case {
        const char* fault;
        std::optional<ErrorCode> shown; // the error the status reply lists meanwhile
    };
    const Case cases[] = {
        {"paper-out", ErrorCode::PaperOut},   {"cover-open", ErrorCode::CoverOpen},
        {"cutter-jam", ErrorCode::CutterJam}, {"empty-tank:k", ErrorCode::TankEmpty},
        {"busy:3600", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const auto folder = folder_ / c.fault;
        std::filesystem::create_directories(folder);
        // A new folder, output and executor for each case, while device_ carries on from the case
        // before.
        JobOutput output(folder, true);
        CommandExecutor executor(device_, output);
        device_.Inject(*ParseFault(c.fault));
        std::vector<std::uint8_t> replies;
        std::string error;
        ASSERT_TRUE(executor.Feed(Job(kPages, 64).bytes, replies, error)) << error;
        // However long it stays stopped, nothing prints and nothing is lost.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(executor.Resume(replies, error)) << error;
            EXPECT_TRUE(executor.Holding());
        }
        if (c.shown) {
            EXPECT_TRUE(ErrorListed(*c.shown));
        }
        EXPECT_FALSE(std::filesystem::exists(folder / JobOutput::PageFileName(1, 1)));
        // Counted as a difference because the device counts across cases: if the first case ends
        // at 5, the second starts at 5 and must end at 10.
        const auto before = device_.Settings().pagesPrinted;
        device_.Inject({Fault::Clear});
        ASSERT_TRUE(executor.Resume(replies, error)) << error;
        EXPECT_FALSE(executor.Holding());
        EXPECT_EQ(device_.Settings().pagesPrinted - before, kPages);
        // The job number in the file names comes from the device and grows with every case, so it
        // is read back rather than assumed to be 1.
        const auto job = device_.Settings().jobsStarted;
        for (std::uint32_t p = 1; p <= kPages; ++p)
            EXPECT_TRUE(std::filesystem::exists(folder / JobOutput::PageFileName(job, p))) << p;
        // A sixth file would mean a page was numbered twice. A page written again under its old
        // name would leave no extra file, but the count above would show it.
        EXPECT_FALSE(std::filesystem::exists(folder / JobOutput::PageFileName(job, kPages + 1)));
        const auto log = ReadLog(folder);
        EXPECT_NE(log.find("page 1 held: "), std::string::npos) << log;
        EXPECT_NE(log.find("(print): 5 pages"), std::string::npos) << log;
        EXPECT_NE(log.find("; done"), std::string::npos) << log;
    }
}

// Faults that come and go while the bytes arrive in pieces of any size:
// every page once, in order.
TEST_F(Stopped, FaultsComingAndGoingPrintEveryPageOnce) {
    JobOutput output(folder_, true);
    const auto job = Job(kPages, 128);
    // The fixed seed gives the same pieces and faults on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const char* faults[] = {"paper-out", "cover-open", "cutter-jam", "empty-tank:c"};
    CommandExecutor executor(device_, output);
    std::vector<std::uint8_t> replies;
    std::string error;
    std::size_t at = 0;
    int stops = 0;
    while (at < job.bytes.size()) {
        // Pieces are 1 to 9000 bytes long, less at the end. A page has 10240 bytes of raster data,
        // so pieces end inside bands and commands as well as between pages.
        const std::size_t n = std::min<std::size_t>(job.bytes.size() - at, 1 + random() % 9000);
        if (random() % 3 == 0) {
            device_.Inject(*ParseFault(faults[random() % 4]));
            ++stops;
        }
        ASSERT_TRUE(executor.Feed({job.bytes.data() + at, n}, replies, error)) << error;
        at += n;
        // Cleared only about half the time, so a stop can last over several pieces and new bytes
        // arrive while pages are already held.
        if (random() % 2 == 0) device_.Inject({Fault::Clear});
        ASSERT_TRUE(executor.Resume(replies, error)) << error;
    }
    // The loop may end with the device still stopped. Without this last clear and Resume, the
    // remaining pages could stay held.
    device_.Inject({Fault::Clear});
    ASSERT_TRUE(executor.Resume(replies, error)) << error;
    // Makes sure the random sequence really stopped the device several times; otherwise the test
    // would pass without testing anything.
    EXPECT_GE(stops, 3);
    EXPECT_FALSE(executor.Holding());
    EXPECT_EQ(device_.Settings().pagesPrinted, kPages);
    const auto log = ReadLog(folder_);
    EXPECT_NE(log.find("job 1 (print): 5 pages"), std::string::npos) << log;
}

// Pages printed before the cancel stay printed and counted; those still held are dropped.
TEST_F(Stopped, CancellingAHeldJobThrowsAwayItsPages) {
    JobOutput output(folder_, true);
    CommandExecutor executor(device_, output);
    std::vector<std::uint8_t> replies;
    std::string error;
    const auto job = Job(kPages, 64);
    // Page 1 prints, then the paper runs out.
    const auto firstPageEnd = Job(1, 64).bytes.size() - 8; // without its job end
    // A one-page job starts with the same bytes as the five-page one, so its length without the
    // job end is also where page 1 ends in the longer stream.
    ASSERT_TRUE(executor.Feed({job.bytes.data(), firstPageEnd}, replies, error)) << error;
    device_.Inject(*ParseFault("paper-out"));
    ASSERT_TRUE(executor.Feed({job.bytes.data() + firstPageEnd, job.bytes.size() - firstPageEnd}, replies, error));
    EXPECT_TRUE(executor.Holding());
    device_.Control(kControlCancelJob);
    // The paper is still out here, as no Clear was injected. Resume must therefore act on the
    // cancel before it looks at the fault, or the executor would go on holding.
    ASSERT_TRUE(executor.Resume(replies, error)) << error;
    EXPECT_FALSE(executor.Holding());
    EXPECT_EQ(device_.Settings().pagesPrinted, 1u);
    const auto log = ReadLog(folder_);
    EXPECT_NE(log.find("not printed: the job was cancelled"), std::string::npos) << log;
    EXPECT_NE(log.find("job 1 (print): 1 page"), std::string::npos) << log;
}

TEST_F(Stopped, AFaultWithADurationEndsByItself) {
    // A duration of zero or one that is not a number makes ParseFault return an empty result,
    // which is why only well-formed names are dereferenced in these tests.
    EXPECT_FALSE(ParseFault("paper-out:0"));
    EXPECT_FALSE(ParseFault("cover-open:x"));
    JobOutput output(folder_, true);
    CommandExecutor executor(device_, output);
    device_.Inject(*ParseFault("cover-open:1"));
    std::vector<std::uint8_t> replies;
    std::string error;
    ASSERT_TRUE(executor.Feed(Job(2, 64).bytes, replies, error)) << error;
    EXPECT_TRUE(executor.Holding());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Nothing clears the fault. Repeated calls of Resume are what notice that its time is over,
    // and the deadline turns a fault that never ends into a failure instead of a hang.
    while (executor.Holding() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(executor.Resume(replies, error)) << error;
    }
    EXPECT_FALSE(executor.Holding());
    EXPECT_EQ(device_.Settings().pagesPrinted, 2u);
}

// Over a connection: while stopped the printer stops reading, so the
// sender's writes block, and status requests on another connection tell
// why; once cleared the job goes through and every page prints once.
TEST(StoppedServer, StopsReadingAndGoesOnWhenCleared) {
    SimulatorOptions options;
    // Port 0 takes any free port; the real one is read from address() after Start.
    options.listen = "127.0.0.1:0";
    SimulatorServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    server.device().Inject(*ParseFault("paper-out"));
    port::posix::SocketAddress address;
    ASSERT_TRUE(port::posix::ParseSocketAddress(server.address(), address, error)) << error;
    const int fd = port::posix::ConnectSocket(address, 5000, error);
    ASSERT_GE(fd, 0) << error;
    // Big pages: far more than the connection's buffers hold.
    const int sendBuffer = 64 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    // 12800 lines are 200 bands, or 1,024,000 bytes a page, so the five pages come to more than 5
    // MB.
    const auto job = Job(kPages, 12800);
    std::size_t sent = 0;
    bool blocked = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sent < job.bytes.size() && std::chrono::steady_clock::now() < deadline) {
        // MSG_DONTWAIT reports full buffers as EAGAIN instead of blocking the test, and
        // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end
        // the process.
        const auto n = ::send(fd, job.bytes.data() + sent, job.bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
        // Stuck: let the printer read if it would, then look again.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // One full buffer may only mean that the printer is slow. The sender counts as blocked
        // only if not even one byte is taken after 100 ms.
        if (::send(fd, job.bytes.data() + sent, 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
            blocked = true;
            break;
        }
        // The probe byte is part of the job and has to be counted, or the next send would repeat
        // it and corrupt the stream.
        ++sent;
    }
    EXPECT_TRUE(blocked) << "all " << sent << " bytes were taken while the paper was out";
    EXPECT_EQ(server.device().Settings().pagesPrinted, 0u);
    {
        // Needs a second connection, because the first is no longer being read. Each connection
        // has its own thread, so this one is answered all the same.
        const int status = port::posix::ConnectSocket(address, 5000, error);
        ASSERT_GE(status, 0) << error;
        ASSERT_TRUE(port::posix::SendAll(status, kStatusRequest, 5000, error)) << error;
        std::vector<std::uint8_t> reply(4096);
        const long n = port::posix::ReceiveSome(status, reply, 5000, error);
        ASSERT_GT(n, 8) << error;
        EXPECT_EQ(reply[kTagBytes], static_cast<std::uint8_t>(SummaryState::OperatorStop));
        ::close(status);
    }
    server.device().Inject({Fault::Clear});
    // Goes on at the first byte not yet taken, so the printer gets the stream without a gap or a
    // repeat.
    ASSERT_TRUE(port::posix::SendAll(fd, {job.bytes.data() + sent, job.bytes.size() - sent}, 20000, error)) << error;
    ::shutdown(fd, SHUT_WR);
    std::uint8_t sink[256];
    // Zero means the printer closed its side, which it is expected to do after working through the
    // job. Waiting for that keeps the page count below from being read too early.
    EXPECT_EQ(port::posix::ReceiveSome(fd, sink, 20000, error), 0) << error;
    ::close(fd);
    EXPECT_EQ(server.device().Settings().pagesPrinted, kPages);
    server.Stop();
}

} // namespace
} // namespace ktr::printer
