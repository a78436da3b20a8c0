// Jobs wait while the printer cannot print and go on, every page once,
// when it can: PAPPL holds them, the server tells why.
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
    // Prints without waiting for the job's end; the job's id.
    void Submit(const std::string& printer, const std::string& file) {
        const auto run = Ipptool({"-d", "filetype=application/pdf", "-f", file, PrinterUri(printer), "print-job.test"});
        ASSERT_EQ(run.code, 0) << run.out << run.err;
    }
};

// A five-page job sent while the printer is out of paper waits, the printer
// showing media-empty, and prints all five pages once the paper is in.
TEST_F(HeldJobs, AJobWaitsForPaperAndPrintsEveryPageOnce) {
    Simulator& printer = AddSimulatedPrinter("Label");
    Fault(printer, "paper-out");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    WritePdf(folder() / "five.pdf", 283.465, 141.732, 5);
    Submit("Label", "five.pdf");
    EXPECT_TRUE(WaitForReason("Label", "media-empty", 15s)) << PrinterAttribute("Label", "printer-state-reasons");
    EXPECT_EQ(PrinterAttribute("Label", "printer-state"), "stopped");
    EXPECT_TRUE(printer.Pages().empty()) << printer.Log();
    Fault(printer, "clear");
    EXPECT_TRUE(printer.WaitForPages(5, 30s)) << printer.Log();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(printer.Pages().size(), 5u) << printer.Log();
    EXPECT_NE(printer.Log().find("5 pages"), std::string::npos) << printer.Log();
    EXPECT_TRUE(WaitForReason("Label", "none", 15s)) << PrinterAttribute("Label", "printer-state-reasons");
}

// A job for a printer that is switched off stays queued, the printer shown
// offline, and prints when the printer is switched on.
TEST_F(HeldJobs, AJobForAPrinterThatIsOffPrintsWhenItIsOn) {
    Simulator& printer = AddSimulatedPrinter("Label", false);
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    WritePdf(folder() / "one.pdf", 283.465, 141.732, 1);
    Submit("Label", "one.pdf");
    EXPECT_TRUE(WaitForReason("Label", "offline", 15s)) << PrinterAttribute("Label", "printer-state-reasons");
    StartSimulator(printer);
    EXPECT_TRUE(printer.WaitForPages(1, 30s)) << printer.Log() << ReadFileText(server_.errFile);
}

} // namespace
} // namespace ktr::test
