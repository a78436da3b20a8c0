// ktr server behind CUPS: a private cupsd adds the printer as a driverless
// IPP Everywhere queue, and what any application prints through it reaches
// the simulated printer. A PDF label prints as `ktr print` prints it.
#include <fstream>
#include <regex>

#include "outside/render/sample_label.h"
#include "server/tests/server_fixture.h"

namespace ktr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The dots of each ink of every job in the simulator's log, in order.
std::vector<std::array<double, 4>> JobDots(const std::string& log) {
    std::vector<std::array<double, 4>> jobs;
    const std::regex dots(R"(dots C (\d+) M (\d+) Y (\d+) K (\d+))");
    for (std::sregex_iterator it(log.begin(), log.end(), dots), end; it != end; ++it) {
        jobs.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    }
    return jobs;
}

class CupsQueue : public ServerTest {};

TEST_F(CupsQueue, ApplicationsPrintThroughAnEverywhereQueue) {
    Simulator& printer = AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    ASSERT_TRUE(StartCupsd()) << ReadFileText(cupsd_.errFile);
    const auto added = RunProgram({"lpadmin", "-p", "KTR", "-E", "-v", PrinterUri("Label"), "-m", "everywhere"},
                                  folder(), 60s, {CupsServer()});
    ASSERT_EQ(added.code, 0) << added.out << added.err;

    // A 100 x 50 mm PDF label (the printer's current paper), a PNG and text.
    WritePdf(folder() / "label.pdf", 283.465, 141.732, 1);
    std::string error;
    ASSERT_TRUE(port::EncodePng((folder() / "label.png").string(), render::DrawSampleLabel(960, 480), error)) << error;
    std::ofstream(folder() / "note.txt") << "Shelf 12\nBatch 2027-01\n";
    std::size_t pages = 0;
    for (const char* file : {"label.pdf", "label.png", "note.txt"}) {
        SCOPED_TRACE(file);
        const auto printed = RunProgram({"lp", "-d", "KTR", file}, folder(), 30s, {CupsServer()});
        EXPECT_EQ(printed.code, 0) << printed.out << printed.err;
        ++pages;
        EXPECT_TRUE(printer.WaitForPages(pages, 60s))
            << printer.Log() << ReadFileText(folder() / "cups" / "log" / "error_log");
    }
    ASSERT_EQ(printer.Pages().size(), 3u) << printer.Log();

    // The same PDF through ktr print at the printer's settings: the printed
    // page matches the one CUPS and the server made, ink for ink (CUPS
    // rewrites the PDF, so a few edge dots may differ).
    const auto direct = RunKtr(folder(), {"print", (folder() / "label.pdf").string(), "--printer", "Label"});
    ASSERT_EQ(direct.code, 0) << direct.err;
    ASSERT_TRUE(printer.WaitForPages(4, 30s));
    const auto jobs = JobDots(printer.Log());
    ASSERT_EQ(jobs.size(), 4u) << printer.Log();
    for (int ink = 0; ink < 4; ++ink) {
        EXPECT_NEAR(jobs[0][ink], jobs[3][ink], 50 + jobs[3][ink] * 0.01) << "ink " << ink << "\n" << printer.Log();
    }
    port::Image viaCups, viaPrint;
    ASSERT_TRUE(port::DecodeImageFile(printer.Pages()[0].string(), viaCups, error)) << error;
    ASSERT_TRUE(port::DecodeImageFile(printer.Pages()[3].string(), viaPrint, error)) << error;
    EXPECT_EQ(viaCups.width, viaPrint.width);
    EXPECT_EQ(viaCups.height, viaPrint.height);
}

} // namespace
} // namespace ktr::test
