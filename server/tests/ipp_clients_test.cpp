// ktr server as IPP clients see it: ipptool's own test suites, each
// document format reaching the simulated printer, and bad input refused
// while the server keeps serving.
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "outside/render/sample_label.h"
#include "server/tests/server_fixture.h"

namespace ktr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class IppClients : public ServerTest {};

// Every document format a client may send prints one page on the printer.
TEST_F(IppClients, EachDocumentFormatReachesThePrinter) {
    Simulator& printer = AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    const port::Image label = render::DrawSampleLabel(960, 480);
    std::string error;
    ASSERT_TRUE(port::EncodePng((folder() / "label.png").string(), label, error)) << error;
    WriteJpeg(folder() / "label.jpg", label, false);
    WritePdf(folder() / "label.pdf", 283.5, 141.7, 1); // 100 x 50 mm
    WritePwgRaster(folder() / "label.pwg", "custom_die-cut-label-100-x-50-mm_100x50mm", 600, "srgb_8");
    WritePwgRaster(folder() / "label-300.pwg", "custom_die-cut-label-100-x-50-mm_100x50mm", 300, "sgray_8");
    const struct {
        const char* file;
        const char* format;
    } cases[] = {
        {"label.png", "image/png"},        {"label.jpg", "image/jpeg"},           {"label.pdf", "application/pdf"},
        {"label.pwg", "image/pwg-raster"}, {"label-300.pwg", "image/pwg-raster"},
    };
    std::size_t pages = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto run = PrintAndWait("Label", c.file, c.format);
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        ++pages;
        EXPECT_TRUE(printer.WaitForPages(pages, 20s)) << printer.Log();
    }
    EXPECT_EQ(printer.Pages().size(), std::size(cases)) << printer.Log();
}

// ipptool's IPP Everywhere suite (with the IPP/2.0 and IPP/1.1 suites it
// includes) from its own folder. The documents it names are made here; the
// PWG raster samples at 600 dpi in the two raster types the printer takes.
// Every test passes or is skipped, but for the expectations listed in
// docs/printer-application.md.
TEST_F(IppClients, IppEverywhereSuitePasses) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Some 40 full A4 and Letter pages at 600 dpi take minutes under the
    // sanitizers; the server's paths are run there by the other cases.
    GTEST_SKIP() << "the suite's 600 dpi pages are too slow under the sanitizers";
#endif
#endif
    AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    const port::Image label = render::DrawSampleLabel(960, 480);
    WriteJpeg(folder() / "color.jpg", label, false);
    WriteJpeg(folder() / "gray.jpg", label, true);
    WritePdf(folder() / "document-a4.pdf", 595, 842, 2);
    WritePdf(folder() / "document-letter.pdf", 612, 792, 2);
    for (const char* ps : {"document-a4.ps", "document-letter.ps"}) std::ofstream(folder() / ps) << "%!PS\nshowpage\n";
    const struct {
        const char* name;
        const char* media;
    } samples[] = {
        {"color.jpg-4x6", "na_index-4x6_4x6in"}, {"gray.jpg-4x6", "na_index-4x6_4x6in"},
        {"document-a4", "iso_a4_210x297mm"},     {"document-letter", "na_letter_8.5x11in"},
        {"onepage-a4", "iso_a4_210x297mm"},      {"onepage-letter", "na_letter_8.5x11in"},
    };
    // ipptool wants every sample it names to exist, also those it skips for
    // a resolution or raster type the printer does not list: those are left
    // empty, as they are never sent.
    for (const int dpi : {150, 180, 300, 360, 600, 720}) {
        for (const char* type : {"black-1", "cmyk-8", "sgray-8", "srgb-8", "srgb-16"}) {
            const std::string res = std::to_string(dpi) + "dpi";
            const fs::path dir = folder() / ("pwg-raster-samples-" + res) / type;
            fs::create_directories(dir);
            const bool sent =
                (dpi == 300 || dpi == 600) && (std::string(type) == "srgb-8" || std::string(type) == "sgray-8");
            std::string pwgType = type;
            pwgType[pwgType.find('-')] = '_';
            for (const auto& s : samples) {
                const fs::path file = dir / (std::string(s.name) + "-" + type + "-" + res + ".pwg");
                if (sent) {
                    WritePwgRaster(file, s.media, dpi, pwgType);
                } else {
                    std::ofstream{file};
                }
            }
        }
    }
    // ipptool finds a test's files beside the test file: its own suites are
    // linked into the folder the documents are in.
    for (const char* suite : {"ipp-everywhere.test", "ipp-2.0.test", "ipp-1.1.test"}) {
        fs::create_symlink(fs::path("/usr/share/cups/ipptool") / suite, folder() / suite);
    }
    // printer-up-time counts whole seconds and must be above 0.
    std::this_thread::sleep_for(1100ms);
    const auto run =
        Ipptool({"-t", "-I", "-f", "color.jpg", PrinterUri("Label"), (folder() / "ipp-everywhere.test").string()},
                std::chrono::seconds(240));
    // "NAME   [PASS]" lines, and the expectations that failed in a FAIL.
    std::map<std::string, std::string> results;
    std::set<std::string> failedExpectations;
    const std::regex line(R"(^\s+(.*?)\s+\[(PASS|FAIL|SKIP)\]\s*$)");
    std::istringstream lines(run.out);
    std::string text, current;
    while (std::getline(lines, text)) {
        std::smatch m;
        if (std::regex_match(text, m, line)) {
            current = m[1];
            results[current] = m[2];
        } else if (const auto at = text.find("EXPECTED: "); at != std::string::npos && results[current] == "FAIL") {
            // The expected attribute's name, without its conditions.
            const std::string expectation = text.substr(at + 10);
            failedExpectations.insert(current + ": " + expectation.substr(0, expectation.find(' ')));
        }
    }
    EXPECT_GT(results.size(), 50u) << run.out << run.err;
    // ipp-everywhere.test runs ipp-2.0.test by its INCLUDE, and that one
    // ipp-1.1.test: the 2.0 suite's own test and the 1.1 suite's first ran.
    EXPECT_EQ(results["PWG 5100.12 section 6.2 - Required Printer Description Attributes"], "PASS") << run.out;
    EXPECT_EQ(results["RFC 8011 section 4.1.1: Bad request-id value 0"], "PASS") << run.out;
    // PAPPL takes no "overrides" of pages or documents, and the printer does
    // not claim what it cannot do; PAPPL 1.3.1 answers a Print-Job held
    // "indefinite" without job-state-reasons (see docs/printer-application.md).
    const std::set<std::string> known = {
        "PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes: overrides-supported",
        "Print-Job with job-hold-until: job-state-reasons",
    };
    for (const auto& e : failedExpectations) EXPECT_EQ(known.count(e), 1u) << e << "\n" << run.out;
    for (const auto& [name, result] : results) {
        if (result != "FAIL") continue;
        const std::string prefix = name + ": "; // clang 14 cannot capture a structured binding
        const bool explained = std::any_of(failedExpectations.begin(), failedExpectations.end(),
                                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        EXPECT_TRUE(explained) << name << " failed:\n" << run.out;
    }
    EXPECT_EQ(run.err.find("cannot be read"), std::string::npos) << run.err;
}

// Values the printer does not take are refused by name (Validate-Job; a
// Print-Job gets them substituted, and told so, as PAPPL 1.3 does), documents that are
// not what they claim fail with their reason, and the server goes on.
TEST_F(IppClients, BadInputIsRefusedAndTheServerGoesOn) {
    Simulator& printer = AddSimulatedPrinter("Label");
    ASSERT_TRUE(StartServer()) << ReadFileText(server_.errFile);
    std::ofstream(folder() / "bad-values.test") << R"({
    NAME "media that is not the printer's"
    OPERATION Validate-Job
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri $uri
    ATTR name requesting-user-name $user
    ATTR mimeMediaType document-format image/png
    GROUP job-attributes-tag
    ATTR keyword media iso_a4_210x297mm
    STATUS client-error-attributes-or-values-not-supported
    EXPECT media IN-GROUP unsupported-attributes-tag
}
{
    NAME "a resolution the printer has not"
    OPERATION Validate-Job
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri $uri
    ATTR name requesting-user-name $user
    ATTR mimeMediaType document-format image/png
    GROUP job-attributes-tag
    ATTR resolution printer-resolution 720dpi
    STATUS client-error-attributes-or-values-not-supported
    EXPECT printer-resolution IN-GROUP unsupported-attributes-tag
}
{
    NAME "copies out of range"
    OPERATION Print-Job
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri $uri
    ATTR name requesting-user-name $user
    ATTR mimeMediaType document-format image/png
    GROUP job-attributes-tag
    ATTR integer copies 0
    FILE $filename
    STATUS client-error-attributes-or-values-not-supported
    EXPECT copies IN-GROUP unsupported-attributes-tag
}
)";
    std::string error;
    ASSERT_TRUE(port::EncodePng((folder() / "label.png").string(), render::DrawSampleLabel(200, 100), error));
    auto run = Ipptool({"-t", "-f", "label.png", PrinterUri("Label"), "bad-values.test"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;

    // A damaged PDF and a damaged PNG: the job is aborted and says why.
    std::ofstream(folder() / "broken.pdf") << "%PDF-1.4 and nothing else";
    {
        std::ofstream png(folder() / "broken.png", std::ios::binary);
        png << "\x89PNG\r\n\x1a\n" << std::string(64, 'x');
    }
    for (const auto& [file, format] : {std::pair{"broken.pdf", "application/pdf"}, {"broken.png", "image/png"}}) {
        SCOPED_TRACE(file);
        run = PrintAndWait("Label", file, format, 8);
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(std::string(format) == "image/png" ? "the image cannot be read"
                                                                  : "the PDF document cannot be read"),
                  std::string::npos)
            << run.out;
    }
    // Still serving: a good label prints.
    run = PrintAndWait("Label", "label.png", "image/png");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(printer.WaitForPages(1, 20s)) << printer.Log();
}

} // namespace
} // namespace ktr::test
