// The store as the one place for printers and settings while ktr server
// serves them: printers added and deleted over IPP, defaults set over IPP
// written to the device mode through the settings edit (and refused by
// name), and a job's own cut and colour settings printing as `ktr print`
// prints them at the same settings.
#include <fstream>
#include <sstream>
#include <thread>

#include "outside/render/sample_label.h"
#include "server/tests/server_fixture.h"

namespace ktr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// curl's answer: the body, and the status code.
struct Answer {
    std::string body;
    int status = 0;
};

class StoreSettings : public ServerTest {
protected:
    // A simulated printer that is not in the store.
    Simulator& StartLoneSimulator(const std::string& name) {
        auto simulator = std::make_unique<Simulator>();
        simulator->output = folder() / ("printer-" + name);
        fs::create_directories(simulator->output / "state");
        StartSimulator(*simulator);
        simulators_.push_back(std::move(simulator));
        return *simulators_.back();
    }

    std::string SystemUri() const { return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/system"; }

    // One ipptool request: `test` is the body of its one test.
    ProgramRun Request(const std::string& uri, const std::string& name, const std::string& test,
                       const std::vector<std::string>& extra = {}) {
        std::ofstream(folder() / (name + ".test")) << "{\n    NAME \"" << name << "\"\n" << test << "}\n";
        std::vector<std::string> args = {"-t"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(uri);
        args.push_back(name + ".test");
        return Ipptool(args);
    }

    Answer Curl(const std::string& path, const std::string& form = "") {
        std::vector<std::string> command = {"curl", "-s", "-m", "20", "-w", "\n%{http_code}"};
        if (!form.empty()) command.insert(command.end(), {"--data", form});
        command.push_back("http://127.0.0.1:" + std::to_string(port_) + path);
        const auto run = RunProgram(command, folder(), 30s);
        Answer answer;
        const auto last = run.out.rfind('\n');
        if (last == std::string::npos) return answer;
        answer.body = run.out.substr(0, last);
        answer.status = std::atoi(run.out.c_str() + last + 1);
        return answer;
    }
    // A POST of the page's form at `path` with PAPPL's session token.
    Answer Submit(const std::string& path, const std::string& form) {
        const std::string page = Curl(path).body;
        const std::string key = "name=\"session\" value=\"";
        const auto at = page.find(key);
        if (at == std::string::npos) return {page, 0};
        const auto end = page.find('"', at + key.size());
        return Curl(path, "session=" + page.substr(at + key.size(), end - at - key.size()) + "&" + form);
    }

    std::string Settings(const std::string& printer) { return RunKtr(folder(), {"settings", printer}).out; }

    // Waits until `ktr settings PRINTER` shows `line`.
    bool WaitForSetting(const std::string& printer, const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Settings(printer).find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // The job's line of the simulator's log without its job number:
    // "2 pages, dots C .. M .. Y .. K .., cuts ...; done".
    static std::string JobLine(const Simulator& simulator, std::size_t job) {
        std::istringstream log(simulator.Log());
        std::string line;
        for (std::size_t n = 0; std::getline(log, line);) {
            const auto at = line.find("(print): ");
            if (at != std::string::npos && ++n == job) return line.substr(at + 9);
        }
        return {};
    }
    static bool WaitForJobs(const Simulator& simulator, std::size_t jobs) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (JobLine(simulator, jobs).find("done") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
};

constexpr const char* kHeader = R"(    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
)";

// A PDF of one page of `width` x `height` points, all black.
void WriteBlackPdf(const fs::path& path, double width, double height) {
    std::ostringstream content;
    content << "0 0 0 rg 0 0 " << width << " " << height << " re f";
    const std::string stream = content.str();
    std::ostringstream page;
    page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << width << " " << height << "] /Contents 4 0 R >>";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page.str(),
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream"};
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 5\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer << /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << out;
}

// Create-Printer with a port puts the printer in the store with its port,
// its install event run (it has settings of its own) and prints there;
// Delete-Printer takes it out of the store again.
TEST_F(StoreSettings, PrintersAddedAndDeletedByIppAreThoseOfTheStore) {
    AddSimulatedPrinter("Label");
    Simulator& other = StartLoneSimulator("Added");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    auto run = Request(SystemUri(), "create",
                       std::string("    OPERATION Create-Printer\n") + kHeader + R"(
    ATTR uri system-uri $uri
    ATTR keyword printer-service-type print
    ATTR uri smi55357-device-uri socket://)" +
                           other.address + R"(
    ATTR keyword smi55357-driver ktr9100e
    GROUP printer-attributes-tag
    ATTR name printer-name Added
    STATUS successful-ok
)");
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const auto shown = RunKtr(folder(), {"printer", "show", "Added"});
    EXPECT_NE(shown.out.find("Ports:         socket://" + other.address + "\n"), std::string::npos) << shown.out;
    EXPECT_NE(Settings("Added").find("Paper size :"), std::string::npos);

    std::string error;
    ASSERT_TRUE(port::EncodePng((folder() / "label.png").string(), render::DrawSampleLabel(200, 100), error));
    run = PrintAndWait("Added", "label.png", "image/png");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(other.WaitForPages(1, 20s)) << other.Log();

    // The store's printer is printer 1, the added one 2.
    run = Request(SystemUri(), "delete", std::string("    OPERATION Delete-Printer\n") + kHeader + R"(
    ATTR uri system-uri $uri
    ATTR integer printer-id 2
    STATUS successful-ok
)");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    const auto names = RunKtr(folder(), {"printer", "list", "--names"});
    EXPECT_EQ(names.out, "Label\n");
    run = Request(PrinterUri("Added"), "gone", std::string("    OPERATION Get-Printer-Attributes\n") + kHeader + R"(
    ATTR uri printer-uri $uri
    STATUS client-error-not-found
)");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
}

// The same through the web interface: Add Printer with a network printer,
// the Printing Defaults page (with the vendor attributes), Delete Printer.
TEST_F(StoreSettings, TheWebInterfaceAddsDeletesAndSetsDefaultsInTheStore) {
    AddSimulatedPrinter("Label");
    Simulator& other = StartLoneSimulator("Web");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    auto answer =
        Submit("/addprinter", "printer_name=Web&device_uri=socket&hostname=" + other.address + "&driver_name=ktr9100e");
    EXPECT_EQ(answer.status, 302) << answer.body;
    const auto shown = RunKtr(folder(), {"printer", "show", "Web"});
    EXPECT_NE(shown.out.find("Ports:         socket://" + other.address + "\n"), std::string::npos) << shown.out;

    answer = Curl("/Web/printing");
    EXPECT_NE(answer.body.find("name=\"ktr-density\""), std::string::npos) << answer.body;
    EXPECT_NE(answer.body.find("value=\"every-n\""), std::string::npos) << answer.body;
    answer = Submit("/Web/printing", "ktr-density=15&ktr-cut=every-n&ktr-cut-count=3");
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_TRUE(WaitForSetting("Web", "Density : 15")) << Settings("Web") << ReadFileText(server_.errFile);
    EXPECT_TRUE(WaitForSetting("Web", "Cut count : 3")) << Settings("Web");
    EXPECT_NE(Settings("Web").find("Auto cutter : On"), std::string::npos) << Settings("Web");

    answer = Submit("/Web/delete", "");
    EXPECT_EQ(answer.status, 302) << answer.body;
    EXPECT_EQ(RunKtr(folder(), {"printer", "list", "--names"}).out, "Label\n");
}

// Defaults set by Set-Printer-Attributes reach the stored device mode as
// `ktr settings --set` would make them; what the pages refuse is refused
// by name and changes nothing; a change made with `ktr settings` while the
// server runs is kept.
TEST_F(StoreSettings, DefaultsSetByIppAreStoredThroughTheSettingsEdit) {
    AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    const auto set = [&](const std::string& name, const std::string& attributes, const std::string& status,
                         const std::string& expect = "") {
        return Request(PrinterUri("Label"), name,
                       std::string("    OPERATION Set-Printer-Attributes\n") + kHeader +
                           "    ATTR uri printer-uri $uri\n    GROUP printer-attributes-tag\n" + attributes +
                           "    STATUS " + status + "\n" + expect);
    };
    ASSERT_EQ(RunKtr(folder(), {"settings", "Label", "--set", "contrast=5"}).code, 0);
    auto run = set("density",
                   "    ATTR integer ktr-density-default 10\n    ATTR enum print-quality-default 5\n"
                   "    ATTR keyword label-mode-configured cutter\n",
                   "successful-ok");
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(WaitForSetting("Label", "Density : 10")) << Settings("Label") << ReadFileText(server_.errFile);
    EXPECT_TRUE(WaitForSetting("Label", "Print quality : Fine (1200 dpi)")) << Settings("Label");
    EXPECT_NE(Settings("Label").find("Contrast : 5"), std::string::npos) << Settings("Label");
    EXPECT_NE(Settings("Label").find("Auto cutter : On"), std::string::npos) << Settings("Label");
    // Grayscale first, then its tone, in one request.
    run = set("grayscale", "    ATTR boolean ktr-grayscale-default true\n    ATTR keyword ktr-tone-default tone-3\n",
              "successful-ok");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(WaitForSetting("Label", "Grayscale : On")) << Settings("Label");
    const std::string stored = Settings("Label");

    // Refused: a tone without grayscale (unavailable on the colour page),
    // a density out of its range, a paper the printer has not.
    const struct {
        const char* name;
        const char* attributes;
        const char* refused;
    } refusals[] = {
        {"tone", "    ATTR boolean ktr-grayscale-default false\n    ATTR keyword ktr-tone-default tone-5\n",
         "ktr-tone-default"},
        {"range", "    ATTR integer ktr-density-default 99\n", "ktr-density-default"},
        {"cut", "    ATTR keyword ktr-cut-default sometimes\n", "ktr-cut-default"},
        {"paper", "    ATTR keyword media-default iso_a4_210x297mm\n", "media-default"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        run = set(r.name, r.attributes, "client-error-attributes-or-values-not-supported",
                  std::string("    EXPECT ") + r.refused + " IN-GROUP unsupported-attributes-tag\n");
        EXPECT_EQ(run.code, 0) << run.out << run.err;
    }
    // Nothing of them reached the store (given time to, had it been taken).
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Settings("Label"), stored);
    // The store's settings changed while the server runs are PAPPL's
    // defaults soon; loading a paper over IPP chooses it in the store.
    ASSERT_EQ(RunKtr(folder(), {"settings", "Label", "--set", "density=7"}).code, 0);
    const std::string askDensity = std::string("    OPERATION Get-Printer-Attributes\n") + kHeader + R"(
    ATTR uri printer-uri $uri
    ATTR keyword requested-attributes ktr-density-default
    STATUS successful-ok
    EXPECT ktr-density-default WITH-VALUE 7
)";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((run = Request(PrinterUri("Label"), "density-shown", askDensity)).code != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(200ms);
    EXPECT_EQ(run.code, 0) << run.out << ReadFileText(server_.errFile);
    run = set("loaded", "    ATTR keyword media-ready custom_continuous-50-x-100-mm_50x100mm\n", "successful-ok");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(WaitForSetting("Label", "Paper size : Continuous 50 x 100 mm")) << Settings("Label");
    EXPECT_EQ(PrinterAttribute("Label", "media-default"), "custom_continuous-50-x-100-mm_50x100mm");
    // A loaded size that is none of the printer's papers (PAPPL's own Media
    // page saves an empty one) is not kept: the stored paper comes back.
    run = Request(PrinterUri("Label"), "unknown-ready",
                  std::string("    OPERATION Set-Printer-Attributes\n") + kHeader +
                      "    ATTR uri printer-uri $uri\n    GROUP printer-attributes-tag\n"
                      "    ATTR keyword media-ready na_letter_8.5x11in\n");
    const auto back = std::chrono::steady_clock::now() + 15s;
    while (PrinterAttribute("Label", "media-ready") != "custom_continuous-50-x-100-mm_50x100mm" &&
           std::chrono::steady_clock::now() < back)
        std::this_thread::sleep_for(200ms);
    EXPECT_EQ(PrinterAttribute("Label", "media-ready"), "custom_continuous-50-x-100-mm_50x100mm") << run.out;
    EXPECT_NE(Settings("Label").find("Paper size : Continuous 50 x 100 mm"), std::string::npos);

    // A job's value the pages refuse is refused by name too.
    run = Request(PrinterUri("Label"), "validate", std::string("    OPERATION Validate-Job\n") + kHeader + R"(
    ATTR uri printer-uri $uri
    ATTR name requesting-user-name $user
    ATTR mimeMediaType document-format application/pdf
    GROUP job-attributes-tag
    ATTR integer ktr-cyan-balance 51
    STATUS client-error-attributes-or-values-not-supported
    EXPECT ktr-cyan-balance IN-GROUP unsupported-attributes-tag
)");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
}

// A job's own cutter and colour settings print the stream `ktr print`
// prints with those settings stored; print-scaling fill covers the label.
TEST_F(StoreSettings, AJobsOwnCutAndColourPrintAsKtrPrintDoes) {
    Simulator& served = AddSimulatedPrinter("Label");
    Simulator& direct = AddSimulatedPrinter("Direct");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    WritePdf(folder() / "label.pdf", 283.5, 141.7, 2); // 100 x 50 mm
    const auto print = [&](const std::string& file, const std::string& attributes,
                           const std::string& format = "application/pdf") {
        return Request(PrinterUri("Label"), "print", std::string("    OPERATION Print-Job\n") + kHeader + R"(
    ATTR uri printer-uri $uri
    ATTR name requesting-user-name $user
    ATTR mimeMediaType document-format )" + format + R"(
    GROUP job-attributes-tag
)" + attributes + R"(    FILE $filename
    STATUS successful-ok
)",
                       {"-f", file});
    };
    auto run = print("label.pdf", "");
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    run = print("label.pdf", "    ATTR keyword ktr-cut every-page\n    ATTR integer ktr-density 20\n");
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    ASSERT_TRUE(WaitForJobs(served, 2)) << served.Log();

    ASSERT_EQ(RunKtr(folder(), {"settings", "Direct", "--set", "cut=on", "cut-during=on", "cut-timing=page",
                                "cut-within-page=off", "density=20"})
                  .code,
              0);
    const auto printed = RunKtr(folder(), {"print", (folder() / "label.pdf").string(), "--printer", "Direct", "-q"});
    ASSERT_EQ(printed.code, 0) << printed.err;
    ASSERT_TRUE(WaitForJobs(direct, 1)) << direct.Log();
    EXPECT_EQ(JobLine(served, 2), JobLine(direct, 1)) << served.Log() << direct.Log();
    EXPECT_NE(JobLine(served, 1), JobLine(served, 2)) << served.Log();
    EXPECT_NE(JobLine(served, 2).find("after 1, after 2"), std::string::npos) << served.Log();
    // The stored settings are the printer's own still.
    EXPECT_NE(Settings("Label").find("Density : 0"), std::string::npos) << Settings("Label");

    // A square black page on a 100 x 50 mm label: fitted it covers half
    // the label, filling it all of it; a PDF page drawn here, an image laid
    // out by PAPPL.
    WriteBlackPdf(folder() / "square.pdf", 200, 200);
    port::Image square;
    square.width = square.height = 400;
    square.channels = 3;
    square.pixels.assign(std::size_t{400} * 400 * 3, 0);
    std::string error;
    ASSERT_TRUE(port::EncodePng((folder() / "square.png").string(), square, error)) << error;
    const auto black = [](const std::string& line) {
        const auto at = line.find(" K ");
        return at == std::string::npos ? 0L : std::stol(line.substr(at + 3));
    };
    std::size_t jobs = 2;
    for (const auto& [file, format] : {std::pair{"square.pdf", "application/pdf"}, {"square.png", "image/png"}}) {
        SCOPED_TRACE(file);
        run = print(file, "    ATTR keyword print-scaling fit\n", format);
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        run = print(file, "    ATTR keyword print-scaling fill\n", format);
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        jobs += 2;
        ASSERT_TRUE(WaitForJobs(served, jobs)) << served.Log();
        const long fit = black(JobLine(served, jobs - 1)), fill = black(JobLine(served, jobs));
        EXPECT_GT(fit, 0) << served.Log();
        EXPECT_GT(fill, fit * 17 / 10) << served.Log();
    }
}

} // namespace
} // namespace ktr::test
