// Jobs wait while the printer cannot print and go on, every page once,
// when it can: PAPPL holds them, the server tells why.
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "server/tests/server_fixture.h"

namespace ktr::test {
namespace {

using namespace std::chrono_literals;

class HeldJobs : public ServerTest {
protected:
    // Waits until the printer's printer-state-reasons contain `reason`.
    bool WaitForReason(const std::string& printer, const std::string& reason, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (PrinterAttribute(printer, "printer-state-reasons").find(reason) != std::string::npos) return true;
            std::this_thread::sleep_for(250ms);
        }
        return false;
    }
    // Prints without waiting for the job's end; the job's id (0 when it
    // was not taken).
    int Submit(const std::string& printer, const std::string& file) {
        const auto run =
            Ipptool({"-tv", "-d", "filetype=application/pdf", "-f", file, PrinterUri(printer), "print-job.test"});
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        std::smatch m;
        return std::regex_search(run.out, m, std::regex(R"(job-id \(integer\) = (\d+))")) ? std::stoi(m[1]) : 0;
    }
    // The job's state attributes as ipptool prints them, NAME = VALUE.
    std::map<std::string, std::string> JobState(const std::string& printer, int job) {
        const auto test = folder() / "job-state.test";
        if (!std::filesystem::exists(test)) {
            std::ofstream(test) << R"({
    NAME "the job's state"
    OPERATION Get-Job-Attributes
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri $uri
    ATTR integer job-id $job
    ATTR keyword requested-attributes job-state,job-state-reasons,job-state-message,job-impressions-completed
    STATUS successful-ok
}
)";
        }
        const auto run = Ipptool({"-tv", "-d", "job=" + std::to_string(job), PrinterUri(printer), test.string()}, 20s);
        std::map<std::string, std::string> attributes;
        const std::regex line(R"(^\s+([a-z-]+) \([^)]*\) = (.*)$)");
        std::istringstream lines(run.out);
        std::string text;
        std::smatch m;
        while (std::getline(lines, text)) {
            if (std::regex_match(text, m, line)) attributes[m[1]] = m[2];
        }
        return attributes;
    }
    // Waits until `check` holds for the job's state attributes.
    template <class Check>
    bool WaitForJob(const std::string& printer, int job, Check check, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (check(JobState(printer, job))) return true;
            std::this_thread::sleep_for(250ms);
        }
        return false;
    }
    static std::string Value(const std::map<std::string, std::string>& attributes, const std::string& name) {
        const auto it = attributes.find(name);
        return it == attributes.end() ? std::string() : it->second;
    }
    // The job waits, printer-stopped, its message saying why.
    static auto WaitingFor(const std::string& why) {
        return [why](const std::map<std::string, std::string>& a) {
            return Value(a, "job-state-message").find("waiting: ") == 0 &&
                   Value(a, "job-state-message").find(why) != std::string::npos &&
                   Value(a, "job-state-reasons").find("printer-stopped") != std::string::npos;
        };
    }
    // Completed with `pages` impressions, and no longer waiting.
    static auto Completed(int pages) {
        return [pages](const std::map<std::string, std::string>& a) {
            return Value(a, "job-state") == "completed" &&
                   Value(a, "job-impressions-completed") == std::to_string(pages) &&
                   Value(a, "job-state-reasons").find("printer-stopped") == std::string::npos;
        };
    }
    static std::string Describe(const std::map<std::string, std::string>& attributes) {
        std::string text;
        for (const auto& [name, value] : attributes) text += name + " = " + value + "\n";
        return text;
    }
};

// A five-page job sent while the printer is out of paper waits, the printer
// showing media-empty, and prints all five pages once the paper is in.
TEST_F(HeldJobs, AJobWaitsForPaperAndPrintsEveryPageOnce) {
    Simulator& printer = AddSimulatedPrinter("Label");
    Fault(printer, "paper-out");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    WritePdf(folder() / "five.pdf", 283.465, 141.732, 5);
    const int job = Submit("Label", "five.pdf");
    ASSERT_NE(job, 0);
    EXPECT_TRUE(WaitForReason("Label", "media-empty", 15s)) << PrinterAttribute("Label", "printer-state-reasons");
    EXPECT_EQ(PrinterAttribute("Label", "printer-state"), "stopped");
    // The job is queued, not printing, and says why.
    EXPECT_TRUE(WaitForJob("Label", job, WaitingFor("paper out"), 10s)) << Describe(JobState("Label", job));
    const auto queued = JobState("Label", job);
    EXPECT_EQ(Value(queued, "job-state"), "pending") << Describe(queued);
    EXPECT_EQ(Value(queued, "job-impressions-completed"), "0") << Describe(queued);
    EXPECT_TRUE(printer.Pages().empty()) << printer.Log();
    Fault(printer, "clear");
    EXPECT_TRUE(printer.WaitForPages(5, 30s)) << printer.Log();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(printer.Pages().size(), 5u) << printer.Log();
    EXPECT_NE(printer.Log().find("5 pages"), std::string::npos) << printer.Log();
    EXPECT_TRUE(WaitForReason("Label", "none", 15s)) << PrinterAttribute("Label", "printer-state-reasons");
    EXPECT_TRUE(WaitForJob("Label", job, Completed(5), 15s)) << Describe(JobState("Label", job));
    EXPECT_EQ(Value(JobState("Label", job), "job-state-message"), "printed 5 pages");
}

// A printer that runs out of paper after two pages of a five-page job (it
// prints slowly, 0.7 s a page, so that the job is still being sent): the
// job waits, saying why, and after the paper is loaded every page is
// printed exactly once, as one job.
TEST_F(HeldJobs, PaperOutInTheMiddleOfAJobIsWaitedOutAndEveryPagePrintsOnce) {
    Simulator& printer = AddSimulatedPrinter("Label");
    Fault(printer, "slow:700");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    WritePdf(folder() / "five.pdf", 283.465, 141.732, 5);
    const int job = Submit("Label", "five.pdf");
    ASSERT_NE(job, 0);
    ASSERT_TRUE(printer.WaitForPages(2, 30s)) << printer.Log();
    Fault(printer, "paper-out");
    EXPECT_TRUE(WaitForJob("Label", job, WaitingFor("the printer is stopped: paper out"), 20s))
        << Describe(JobState("Label", job));
    EXPECT_TRUE(WaitForReason("Label", "media-empty", 15s)) << PrinterAttribute("Label", "printer-state-reasons");
    // Held: the pages printed so far stay as they are, and the job's count
    // of printed pages is the printer's.
    const std::size_t before = printer.Pages().size();
    EXPECT_GE(before, 2u);
    EXPECT_LT(before, 5u) << printer.Log();
    const auto held = JobState("Label", job);
    EXPECT_EQ(Value(held, "job-state"), "processing") << Describe(held);
    EXPECT_LE(std::atoi(Value(held, "job-impressions-completed").c_str()), static_cast<int>(before)) << Describe(held);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(printer.Pages().size(), before) << printer.Log();
    Fault(printer, "clear");
    EXPECT_TRUE(printer.WaitForPages(5, 30s)) << printer.Log();
    EXPECT_TRUE(WaitForJob("Label", job, Completed(5), 20s)) << Describe(JobState("Label", job));
    // Every page once, all of one job.
    const auto pages = printer.Pages();
    ASSERT_EQ(pages.size(), 5u) << printer.Log();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        char page[32];
        std::snprintf(page, sizeof page, "-page-%03zu.png", i + 1);
        EXPECT_NE(pages[i].filename().string().find(page), std::string::npos) << pages[i];
        EXPECT_EQ(pages[i].filename().string().substr(0, 9), pages[0].filename().string().substr(0, 9));
    }
    EXPECT_NE(printer.Log().find("held: paper out"), std::string::npos) << printer.Log();
    EXPECT_NE(printer.Log().find("(print): 5 pages"), std::string::npos) << printer.Log();
}

// A job for a printer that is switched off stays queued, the printer shown
// offline, and prints when the printer is switched on.
TEST_F(HeldJobs, AJobForAPrinterThatIsOffPrintsWhenItIsOn) {
    Simulator& printer = AddSimulatedPrinter("Label", false);
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    WritePdf(folder() / "one.pdf", 283.465, 141.732, 1);
    const int job = Submit("Label", "one.pdf");
    ASSERT_NE(job, 0);
    EXPECT_TRUE(WaitForReason("Label", "offline", 15s)) << PrinterAttribute("Label", "printer-state-reasons");
    EXPECT_TRUE(WaitForJob("Label", job, WaitingFor("the printer does not answer"), 10s))
        << Describe(JobState("Label", job));
    EXPECT_EQ(Value(JobState("Label", job), "job-state"), "pending");
    // The job's web page and the printer's status page say so too.
    const auto web = [&](const std::string& path) {
        return RunProgram({"curl", "-s", "-m", "20", "http://127.0.0.1:" + std::to_string(port_) + path}, folder(), 30s)
            .out;
    };
    const std::string jobPage = web("/Label/ktr-job?job=" + std::to_string(job));
    EXPECT_NE(jobPage.find("waiting: the printer does not answer"), std::string::npos) << jobPage;
    const std::string statusPage = web("/Label/ktr-status");
    EXPECT_NE(statusPage.find("<p>The printer does not answer"), std::string::npos) << statusPage;
    StartSimulator(printer);
    EXPECT_TRUE(printer.WaitForPages(1, 30s)) << printer.Log() << ReadFileText(server_.errFile);
    EXPECT_TRUE(WaitForJob("Label", job, Completed(1), 15s)) << Describe(JobState("Label", job));
}

// The server starts again only a printer it stopped itself: one a person
// paused stays paused through a paper-out and its end, its job queued,
// until the person resumes it.
TEST_F(HeldJobs, APrinterAPersonPausedStaysPausedAfterAFault) {
    Simulator& printer = AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    for (const char* op : {"Pause", "Resume"}) {
        std::ofstream(folder() / (std::string(op) + ".test"))
            << "{\n    NAME \"" << op << "-Printer\"\n    OPERATION " << op << R"(-Printer
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri $uri
    ATTR name requesting-user-name $user
    STATUS successful-ok
}
)";
    }
    ASSERT_EQ(Ipptool({PrinterUri("Label"), "Pause.test"}).code, 0);
    WritePdf(folder() / "one.pdf", 283.465, 141.732, 1);
    const int job = Submit("Label", "one.pdf");
    ASSERT_NE(job, 0);
    Fault(printer, "paper-out");
    EXPECT_TRUE(WaitForReason("Label", "media-empty", 15s)) << PrinterAttribute("Label", "printer-state-reasons");
    Fault(printer, "clear");
    // The reading that finds the paper loaded is the one that would start
    // a printer the server had stopped; a moment after it, this one is
    // still paused and nothing printed.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (PrinterAttribute("Label", "printer-state-reasons").find("media-empty") != std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(250ms);
    EXPECT_EQ(PrinterAttribute("Label", "printer-state-reasons"), "paused");
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(PrinterAttribute("Label", "printer-state"), "stopped");
    EXPECT_EQ(Value(JobState("Label", job), "job-state"), "pending");
    EXPECT_TRUE(printer.Pages().empty()) << printer.Log();
    ASSERT_EQ(Ipptool({PrinterUri("Label"), "Resume.test"}).code, 0);
    EXPECT_TRUE(printer.WaitForPages(1, 30s)) << printer.Log();
    EXPECT_TRUE(WaitForJob("Label", job, Completed(1), 15s)) << Describe(JobState("Label", job));
}

} // namespace
} // namespace ktr::test
