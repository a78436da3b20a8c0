// Several printers at once: four printers, four clients printing ten jobs
// each (three under the sanitizers) at the same time; every page reaches
// its own printer, once.
#include <algorithm>
#include <future>
#include <regex>
#include <thread>

#include "outside/render/sample_label.h"
#include "server/tests/server_fixture.h"

namespace ktr::test {
namespace {

using namespace std::chrono_literals;

class Load : public ServerTest {};

// Under the sanitizers every page costs many times its release time, so
// there each client prints three jobs: still all four at once.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KTR_LOAD_SANITIZED 1
#endif
#endif
#ifdef KTR_LOAD_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST_F(Load, FourClientsOnFourPrintersPrintEveryPageOnce) {
    constexpr int kPrinters = 4, kJobs = kSanitized ? 3 : 10;
    std::vector<Simulator*> printers;
    for (int i = 0; i < kPrinters; ++i) printers.push_back(&AddSimulatedPrinter("Label" + std::to_string(i)));
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    std::string error;
    ASSERT_TRUE(port::EncodePng((folder() / "label.png").string(), render::DrawSampleLabel(480, 240), error)) << error;
    // Each client prints its jobs one after another, as fast as the
    // server takes them; the four clients run at once.
    std::vector<std::future<int>> clients;
    for (int i = 0; i < kPrinters; ++i) {
        clients.push_back(std::async(std::launch::async, [this, i] {
            int failures = 0;
            for (int j = 0; j < kJobs; ++j) {
                const auto run = Ipptool({"-d", "filetype=image/png", "-f", "label.png",
                                          PrinterUri("Label" + std::to_string(i)), "print-job.test"});
                if (run.code != 0) ++failures;
            }
            return failures;
        }));
    }
    for (auto& c : clients) EXPECT_EQ(c.get(), 0);
    // One bound for all: under the sanitizers on a small machine the four
    // simulators take their pages slowly.
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    for (Simulator* printer : printers) {
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        EXPECT_TRUE(printer->WaitForPages(kJobs, std::max(left, std::chrono::seconds(1)))) << printer->Log();
        // Every job one page, and every one done. A job's log line comes
        // a moment after its page, later still under the sanitizers.
        const std::regex job(R"(job \d+ \(print\): 1 page, .*; done)");
        const auto jobsDone = [&] {
            const std::string log = printer->Log();
            return std::distance(std::sregex_iterator(log.begin(), log.end(), job), std::sregex_iterator());
        };
        while (jobsDone() < kJobs && std::chrono::steady_clock::now() < deadline + 5s)
            std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(printer->Pages().size(), static_cast<std::size_t>(kJobs)) << printer->Log();
        EXPECT_EQ(jobsDone(), kJobs) << printer->Log();
    }
}

} // namespace
} // namespace ktr::test
