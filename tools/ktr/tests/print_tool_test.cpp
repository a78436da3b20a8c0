// ktr print, dump and preview run as a person runs them, against a printer
// of a fresh store: the dots that reach the port, the -o path, the reports,
// and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "outside/render/tests/render_fixture.h"
#include "platform/image_codec.h"
#include "platform/pdf_document.h"
#include "tests/support/bin_dir.h"
#include "tests/support/hand_pdf.h"
#include "tests/support/run_ktr.h"

namespace ktr::render::test {
namespace {

using ktr::test::MakePdf;

// The length comes from the string, not from a terminator, so zero bytes inside a command stream
// survive the conversion on the way to Pages.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Runs the ktr tool in the folder that holds the port's file, so the images, the jobs and the
// store's output folder that a test looks at lie side by side. A test prints through Ktr and then
// reads portPath() or the -o file to see what was sent.
class PrintTool : public RenderFixture {
protected:
    // The base set-up goes first, because folder_ is derived from the port path of the printer it
    // prepares.
    void SetUp() override {
        RenderFixture::SetUp();
        folder_ = std::filesystem::path(portPath()).parent_path();
    }

    // Starts a separate run of the tool, so whatever one call leaves for the next has to go
    // through files, the store or the environment. The exit code, standard output and standard
    // error come back for the test to judge.
    ktr::test::ToolRun Ktr(const std::vector<std::string>& args) { return ktr::test::RunKtr(folder_, args); }

    // Returns the full path because the tool's reports repeat the path they were given and tests
    // compare against it. The check is an EXPECT since gtest's ASSERT macros work only in
    // functions that return void.
    std::string WriteImage(const char* name, const port::Image& image) {
        const auto path = (folder_ / name).string();
        std::string error;
        EXPECT_TRUE(port::EncodePng(path, image, error)) << error;
        return path;
    }

    std::filesystem::path folder_;
};

// Prints the same picture in both layouts and both band depths and expects the same dots each
// time. Every round finds one page in the port's file, so a new job has to replace what the last
// one wrote there.
TEST_F(PrintTool, EveryDotOfTheImageReachesThePort) {
    const port::Image image = Cells(301, 203, 5, 11);
    const auto file = WriteImage("cells.png", image);
    for (const char* layout : {"lines", "columns"}) {
        for (bool colour : {false, true}) {
            // With --actual-size one pixel is one dot, so the picture can be compared without
            // scaling. Bands of 40 lines split the 638 lines of the page into 15 full bands and
            // one of 38, the 16 bands expected in the report.
            std::vector<std::string> args = {"print",         file,       "--printer", "Label",        "--paper", "300",
                                             "--actual-size", "--layout", layout,      "--band-lines", "40"};
            args.push_back(colour ? "--colour" : "--bits");
            const auto run = Ktr(args);
            const std::string what = std::string(layout) + (colour ? ", colour" : ", 1-bit");
            ASSERT_EQ(run.code, 0) << what << ": " << run.err;
            EXPECT_EQ(run.err, "");
            // Searching backwards from position 0 can match only at the very start, so this is a
            // test for a prefix. The other tests use the same form.
            EXPECT_EQ(run.out.rfind("page 1/1: " + file + ", 1110 x 638 dots, 16 bands", 0), 0u) << run.out;
            EXPECT_NE(run.out.find("printed 1 page as job "), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(" bytes to " + portPath()), std::string::npos) << run.out;

            // The request repeats the paper and the band depth of the command line, so that the
            // page is judged by the settings it was printed with. Layout and band height are left
            // out: they may change the stream but not the expected dots.
            PrintRequest request;
            request.paper = 300;
            request.oneBitBands = !colour;
            const DevMode dm = JobDevMode(request);
            const auto pages = Pages(Bytes(ktr::test::ReadFileText(portPath())));
            ASSERT_EQ(pages.size(), 1u) << what;
            ExpectPageDots(
                pages[0], dm,
                [&](std::uint32_t x, std::uint32_t y) {
                    // The 301 x 203 picture lies at the top left of a 1110 x 638 page, and each
                    // dot to the right of it or below it must stay white.
                    return x < image.width && y < image.height ? PixelOf(image, x, y) : Rgb{255, 255, 255};
                },
                what);
        }
    }
}

// A printer prints with the settings stored with it, as `ktr settings --set`
// leaves them, not with fresh defaults.
TEST_F(PrintTool, APrinterPrintsWithItsStoredSettings) {
    const auto file = WriteImage("stored.png", Cells(200, 120, 6, 1));
    // The settings are written by one run and used by the next, whose command line names neither
    // copies nor paper. The values can therefore reach the job only through the store.
    auto run = Ktr({"settings", "Label", "--set", "copies=3", "paper=302"});
    ASSERT_EQ(run.code, 0) << run.err;
    run = Ktr({"print", file, "--printer", "Label"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string port = portPath();
    run = Ktr({"dump", port});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("  n  copies 3\n"), std::string::npos) << run.out;
    // 100 mm / 25.4 x 600 is 2362.2 and 150 mm / 25.4 x 600 is 3543.3, which gives 2362 x 3543
    // dots.
    EXPECT_NE(run.out.find("paper 2362 x 3543"), std::string::npos) << "100 x 150 mm at 600 dpi\n" << run.out;
}

// -o prints through a temporary printer with the factory settings: the
// same bytes as a freshly installed printer of the store.
TEST_F(PrintTool, OutputFileHoldsWhatAnInstalledPrinterGets) {
    const auto a = WriteImage("a.png", Cells(200, 120, 6, 1));
    const auto b = WriteImage("b.png", Cells(90, 300, 4, 2, 4));
    const auto out = (folder_ / "job.prn").string();
    auto run = Ktr({"print", a, b, "-o", out, "--black", "--copies", "2", "--bits"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("page 2/2: " + b), std::string::npos) << run.out;
    // The size in the report is checked against the file itself, so the tool has to count exactly
    // the bytes it wrote.
    const std::string stream = ktr::test::ReadFileText(out);
    EXPECT_NE(run.out.find("printed 2 pages as job 1 (600 dpi, black, 1-bit bands, lines layout, 256 lines per "
                           "band), " +
                           std::to_string(stream.size()) + " bytes to " + out),
              std::string::npos)
        << run.out;
    run = Ktr({"print", a, b, "--printer", "Label", "--black", "--copies", "2", "--bits"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Whole streams are compared, so nothing that differs between two runs, such as a time or the
    // output path, may enter the job.
    EXPECT_EQ(ktr::test::ReadFileText(portPath()), stream);
    // Nothing of the temporary printer stays in the store.
    EXPECT_EQ(port::ListPrinters()->size(), 1u);
}

// Exit code 2 means that the command line itself is wrong, while a well-formed request that fails
// exits with 1. A refused line prints nothing on standard output and points to the help on
// standard error.
TEST_F(PrintTool, CommandLinesItCannotUnderstandExitWithTwo) {
    const auto image = WriteImage("a.png", Cells(8, 8, 2, 1));
    // The line with just an image belongs here because this store has no default printer; with one
    // set, the same line prints. An empty printer name is a usage error too, unlike an unknown
    // name, which exits with 1.
    const std::vector<std::vector<std::string>> lines = {
        {"print"},
        {"print", image},
        {"print", image, "--printer", "Label", "-o", "x.prn"},
        {"print", image, "--printer", ""},
        {"print", image, "--printer", "Label", "--resolution", "300"},
        {"print", image, "--printer", "Label", "--layout", "diagonal"},
        {"print", image, "--printer", "Label", "--orientation", "upside"},
        {"print", image, "--printer", "Label", "--bits", "--colour"},
        {"print", image, "--printer", "Label", "--copies", "0"},
        {"print", image, "--printer", "Label", "--band-lines", "5000"},
        {"dump"},
        {"preview", "x.prn"},
        {"preview", "x.prn", "-o", "p.png", "--page", "0"},
    };
    for (const auto& args : lines) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        const auto run = Ktr(args);
        EXPECT_EQ(run.code, 2) << shown << run.err;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_NE(run.err.find("(see 'ktr "), std::string::npos) << shown << run.err;
    }
    // One check after the loop covers the whole table, since a job sent by any of its lines would
    // have left the port's file behind.
    EXPECT_FALSE(std::filesystem::exists(portPath()));
    for (const char* command : {"print", "dump", "preview"}) EXPECT_EQ(Ktr({command, "--help"}).code, 0);
}

// These command lines are well formed and fail on what they refer to, a file, a printer, a paper
// or a medium, so they exit with 1 rather than 2.
TEST_F(PrintTool, FailuresSayWhyInOneLineAndPrintNothing) {
    const auto good = WriteImage("good.png", Cells(8, 8, 2, 1));
    std::ofstream(folder_ / "bad.png") << "not an image";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The first two cases put a good page before the bad one. The port's file must still not
    // appear, so a job that fails on page 2 may not leave page 1 at the printer.
    const std::vector<Case> cases = {
        {{"print", good, (folder_ / "missing.png").string(), "--printer", "Label"}, "page 2: cannot open"},
        {{"print", good, (folder_ / "bad.png").string(), "--printer", "Label"}, "not a PNG, JPEG, PNM or PDF file"},
        {{"print", good, "--printer", "Nobody"}, "Nobody"},
        {{"print", good, "--printer", "Label", "--paper", "999"}, "paper '999' is not one of the printer's"},
        {{"print", good, "--printer", "Label", "--paper", "x"}, "(see 'ktr paper list PRINTER')"},
        {{"print", good, "--printer", "Label", "--media", "Velvet"}, "media 'Velvet' is not one of the printer's"},
    };
    for (const auto& c : cases) {
        const auto run = Ktr(c.args);
        EXPECT_EQ(run.code, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The first newline has to be the last character, which makes the message exactly one
        // line. Empty output would pass this comparison as well, npos being 0 - 1, but the check
        // before it has already failed then.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(portPath())) << c.message;
    }
}

// One printed job serves the whole test: it is listed, summarised and drawn, and then its stream
// is cut at several places to see how dump and preview deal with a damaged file.
TEST_F(PrintTool, DumpAndPreviewReadTheJobBack) {
    const auto image = WriteImage("a.png", Cells(120, 80, 8, 3));
    ASSERT_EQ(Ktr({"print", image, "--printer", "Label", "--paper", "300", "--actual-size"}).code, 0);

    auto run = Ktr({"dump", portPath()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("00000000  K  job start: kind 0, version 1\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("  u  band format: planes CMYK"), std::string::npos);
    EXPECT_NE(run.out.find("phase 2 (job end)"), std::string::npos);

    run = Ktr({"dump", portPath(), "--summary"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("page 1: 1110 x 638 dots at 600 dpi, 638 lines of 1152 dots fed", 0), 0u) << run.out;

    const auto png = (folder_ / "page.png").string();
    run = Ktr({"preview", portPath(), "-o", png, "--dots"});
    ASSERT_EQ(run.code, 0) << run.err;
    port::Image picture;
    std::string error;
    ASSERT_TRUE(port::DecodeImageFile(png, picture, error)) << error;
    // The dot map is as wide as the lines fed, 1152 dots, not as wide as the page's 1110.
    EXPECT_EQ(picture.width, 1152u);
    EXPECT_EQ(picture.height, 638u);
    // Every black cell of the image is drawn black and every white one
    // white (at the cell's centre; the image lies at the top left).
    const port::Image cells = Cells(120, 80, 8, 3);
    int black = 0, white = 0;
    // Cells are 8 pixels wide, so starting at 4 and stepping by 8 hits the middle of each of the
    // 15 x 10 cells and keeps clear of their edges.
    for (std::uint32_t y = 4; y < 80; y += 8) {
        for (std::uint32_t x = 4; x < 120; x += 8) {
            const Rgb given = PixelOf(cells, x, y);
            const Rgb drawn = PixelOf(picture, x, y);
            const int sum = given.r + given.g + given.b;
            // A sum of 0 is possible only for pure black and 765 only for pure white, so comparing
            // sums compares these colours exactly. Cells of other colours are skipped.
            if (sum != 0 && sum != 3 * 255) continue;
            (sum == 0 ? black : white) += 1;
            EXPECT_EQ(drawn.r + drawn.g + drawn.b, sum) << "cell at " << x << ", " << y;
        }
    }
    // Without these two checks a picture that had no black or no white cells would pass the loop
    // without testing that colour.
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);

    // A page past the end is known only after reading the stream, so it exits with 1; --page 0 is
    // refused as a usage error with 2.
    run = Ktr({"preview", portPath(), "-o", png, "--page", "2"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("has 1 page, not 2"), std::string::npos) << run.err;

    const std::string stream = ktr::test::ReadFileText(portPath());
    const auto cut = folder_ / "cut.prn";
    // Cut inside the page's records: both name the offset of the record cut short.
    std::ofstream(cut, std::ios::binary) << stream.substr(0, stream.size() / 2);
    run = Ktr({"dump", cut.string()});
    EXPECT_EQ(run.code, 1);
    // The text ': offset ' is 9 characters long, so the number starts at at + 9 and runs to the
    // next space. With the colon at 10 and the offset 1234, the space is at 23 and the 23 - 10 - 2
    // = 11 characters from 12 on are 'offset 1234'. The preview of the same file must name the
    // same offset.
    const auto at = run.err.find(": offset ");
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string offset = run.err.substr(at + 2, run.err.find(' ', at + 9) - at - 2);
    EXPECT_FALSE(run.out.empty()); // the records before the fault are listed
    run = Ktr({"preview", cut.string(), "-o", png});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(offset), std::string::npos) << run.err;

    // Cut just before the job end, or a job start alone: the pages read are
    // shown, and the command fails.
    struct Unfinished {
        const char* what;
        std::string bytes;
        const char* message;
        // Whether a whole page comes before the cut, and so whether a summary line and a picture
        // are expected despite the exit code 1.
        bool page;
    };
    // The last 8 bytes of the stream hold the job end and the first 8 the job start, so one case
    // keeps the complete page and the other has none.
    const Unfinished unfinished[] = {
        {"no job end", stream.substr(0, stream.size() - 8), "without its job end", true},
        {"job start alone", stream.substr(0, 8), "after the job start (no job end)", false},
    };
    for (const auto& u : unfinished) {
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << u.bytes;
        // The preview of the whole job has already written this file, and so may the case before;
        // left in place, it would hide that preview drew nothing.
        std::filesystem::remove(png);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"dump", cut.string()},
                                                     std::vector<std::string>{"dump", cut.string(), "--summary"},
                                                     std::vector<std::string>{"preview", cut.string(), "-o", png}}) {
            run = Ktr(args);
            EXPECT_EQ(run.code, 1) << u.what << ": " << args[0];
            EXPECT_NE(run.err.find(u.message), std::string::npos) << u.what << ": " << run.err;
        }
        EXPECT_EQ(std::filesystem::exists(png), u.page) << u.what;
        // The summary is run again because run now holds the result of the preview, the last
        // command of the loop.
        run = Ktr({"dump", cut.string(), "--summary"});
        EXPECT_EQ(run.out.rfind("page 1:", 0) == 0, u.page) << u.what << ": " << run.out;
    }
}

TEST_F(PrintTool, JobsAreListedKeptAndCancelled) {
    const auto image = WriteImage("a.png", Cells(40, 30, 5, 1));
    // Without --port every job keeps its own file beside the store.
    ASSERT_EQ(Ktr({"printer", "add", "Keep", "-q"}).code, 0);
    auto run = Ktr({"print", image, image, "--printer", "Keep"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto first = folder_ / "output" / "Keep" / "job-1.prn";
    EXPECT_NE(run.out.find("printed 2 pages as job 1 on 'Keep' ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" bytes to " + first.string() + " (port FILE:) in "), std::string::npos) << run.out;
    run = Ktr({"print", image, "--printer", "Keep"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto second = folder_ / "output" / "Keep" / "job-2.prn";
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));

    run = Ktr({"jobs", "Keep"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Splits the table at its newlines. The loop ends when the position after the last newline
    // reaches the size, so the closing newline adds no empty entry: a heading and two jobs give
    // three lines.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t at = 0; at < text.size();) {
            const auto end = text.find('\n', at);
            out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    };
    auto table = lines(run.out);
    ASSERT_EQ(table.size(), 3u) << run.out;
    EXPECT_EQ(table[0].rfind("ID  PRINTER  DOCUMENTS     STATE    PAGES  BYTES", 0), 0u) << table[0];
    // The expected text contains the padding of the table. The documents column is as wide as its
    // longest cell, the 12 characters of 'a.png, a.png', plus two spaces, so other image names
    // would need other spacing here and in the heading.
    EXPECT_EQ(
        table[1].rfind(
            "1   Keep     a.png, a.png  printed  2/2    " + std::to_string(std::filesystem::file_size(first)) + " ", 0),
        0u)
        << table[1];
    // The output path is the last column, so the end of the row is compared with it.
    EXPECT_EQ(table[1].substr(table[1].size() - first.string().size()), first.string());
    EXPECT_EQ(table[2].substr(table[2].size() - second.string().size()), second.string());

    // An ended job cannot be cancelled; one being spooled can, by number.
    run = Ktr({"cancel", "Keep", "1"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("job 1 of 'Keep' has ended (printed)"), std::string::npos) << run.err;
    // A number that no job has is a failure, exit 1, while a word in place of the number is a
    // usage error, exit 2.
    EXPECT_EQ(Ktr({"cancel", "Keep", "99"}).code, 1);
    EXPECT_EQ(Ktr({"cancel", "Keep", "one"}).code, 2);
    // The job is started in the test's own process and left open, so that it is still being
    // spooled while a separate run of the tool cancels it. A tool run that prints has ended its
    // job by the time it returns.
    auto printer = port::OpenPrinter(u"Keep", port::PrinterAccess::Use);
    const auto id = port::StartDocument(printer, u"long job", u"RAW");
    ASSERT_NE(id, 0u) << port::LastError();
    run = Ktr({"cancel", "Keep", std::to_string(id)});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "cancelled job " + std::to_string(id) + " of 'Keep'\n");
    // The process that started the job still ends the document and closes the printer after the
    // cancel, and ending it must succeed. No output file may be left for the job afterwards.
    EXPECT_TRUE(port::EndDocument(printer));
    port::ClosePrinter(printer);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "output" / "Keep" / ("job-" + std::to_string(id) + ".prn")));
    run = Ktr({"jobs"});
    EXPECT_NE(run.out.find("long job      cancelled  0/0"), std::string::npos) << run.out;
    // A cancelled job lists no output: it has none.
    const auto row = run.out.substr(run.out.find("long job"));
    // The row runs from the document name to the end of the text; the two characters before its
    // first newline are the last column, where a dash stands for no output.
    EXPECT_EQ(row.substr(row.find('\n') - 2, 2), " -") << row;
}

// Builds a store with a job in each of several states, a printed one on both printers, a failed
// one and an open one on Keep, and then checks the filters, cancel --all and the purge against it
// in that order.
TEST_F(PrintTool, JobsAreFilteredByPrinterAndStatePurgedAndCancelledAll) {
    const auto image = WriteImage("a.png", Cells(40, 30, 5, 1));
    std::ofstream(folder_ / "bad.png") << "not an image";
    ASSERT_EQ(Ktr({"printer", "add", "Keep", "-q"}).code, 0);
    ASSERT_EQ(Ktr({"print", image, "--printer", "Keep"}).code, 0);
    ASSERT_EQ(Ktr({"print", image, "--printer", "Label"}).code, 0);
    // The second file stops the job at page 2. The job stays in the list as failed, with both
    // documents named, which the filters below rely on.
    auto run = Ktr({"print", image, (folder_ / "bad.png").string(), "--printer", "Keep"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("failed: page 2: "), std::string::npos) << run.err;
    // Kept open until after cancel --all, because the job counts as printing only while its
    // document has not ended.
    auto printer = port::OpenPrinter(u"Keep", port::PrinterAccess::Use);
    const auto open = port::StartDocument(printer, u"open job", u"RAW");
    ASSERT_NE(open, 0u) << port::LastError();

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> documents; // of the rows listed, in order
    };
    const Case cases[] = {
        {{"jobs", "--all"}, {"a.png", "a.png, bad.png", "open job", "a.png"}}, // printers by name, jobs by number
        {{"jobs", "Keep"}, {"a.png", "a.png, bad.png", "open job"}},
        // Keep, the first printer 'ktr printer add' added, is the default.
        {{"jobs"}, {"a.png", "a.png, bad.png", "open job"}},
        {{"jobs", "-d", "Label"}, {"a.png"}},
        {{"jobs", "--all", "--state", "printed"}, {"a.png", "a.png"}},
        {{"jobs", "Keep", "--state", "failed"}, {"a.png, bad.png"}},
        {{"jobs", "--all", "--state", "printing"}, {"open job"}},
        {{"jobs", "--all", "--state", "waiting"}, {}},
    };
    for (const auto& c : cases) {
        run = Ktr(c.args);
        ASSERT_EQ(run.code, 0) << run.err;
        std::vector<std::string> documents;
        std::istringstream lines(run.out);
        std::string line;
        std::getline(lines, line); // the heading, or "no jobs"
        // Matches two or more spaces, the gap between columns. The single spaces in 'open job' or
        // 'a.png, bad.png' do not split a cell.
        const std::regex gap("  +");
        while (std::getline(lines, line)) {
            // The -1 selects the text between the gaps instead of the gaps themselves. Cell 2 is
            // then the documents column, after the job number and the printer.
            const std::vector<std::string> cells(std::sregex_token_iterator(line.begin(), line.end(), gap, -1),
                                                 std::sregex_token_iterator());
            ASSERT_GT(cells.size(), 2u) << line;
            documents.push_back(cells[2]);
        }
        // For a filter that matches nothing the output is one line, already taken as the heading,
        // so the list stays empty as the case expects.
        EXPECT_EQ(documents, c.documents) << run.out;
    }
    run = Ktr({"jobs", "Keep", "--state", "failed"});
    EXPECT_NE(run.out.find("not a PNG, JPEG, PNM or PDF file"), std::string::npos) << run.out;
    // The state is called printing on the command line; an unknown word is a usage error and not
    // an empty list.
    EXPECT_EQ(Ktr({"jobs", "--state", "spooling"}).code, 2);

    // --all cancels what is printing or waiting, and only that.
    run = Ktr({"cancel", "--all", "Keep"});
    EXPECT_EQ(run.code, 0) << run.err;
    // The whole output is compared, so a line about the printed or the failed job of the same
    // printer would fail the test.
    EXPECT_EQ(run.out, "cancelled job " + std::to_string(open) + " of 'Keep'\n");
    EXPECT_TRUE(port::EndDocument(printer));
    port::ClosePrinter(printer);

    // Purging one printer's jobs leaves the other's, and removes the files
    // the store kept for them.
    const auto kept = folder_ / "output" / "Keep" / "job-1.prn";
    EXPECT_TRUE(std::filesystem::exists(kept));
    run = Ktr({"jobs", "Keep", "--purge"});
    EXPECT_EQ(run.code, 0) << run.err;
    // The three are the printed job, the failed one and the one just cancelled: all of these
    // states count as finished.
    EXPECT_EQ(run.out, "removed 3 finished jobs\n");
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_EQ(Ktr({"jobs", "Keep"}).out, "no jobs\n");
    run = Ktr({"jobs", "--all"});
    EXPECT_NE(run.out.find("Label"), std::string::npos) << run.out;
    // Label's file belongs to its port and its job was not purged, so the file stays.
    EXPECT_TRUE(std::filesystem::exists(portPath()));
}

// Takes the paper's name from the tool's own list rather than fixing it here, and then checks that
// number, name and name in another letter case lead to the same job.
TEST_F(PrintTool, PapersAndMediaAreChosenByNumberOrName) {
    auto run = Ktr({"paper", "list", "Label"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("NUMBER  NAME", 0), 0u) << run.out;
    // The row of paper 300 names it; its size is in mm and inches.
    const auto row = run.out.find("\n300 ");
    ASSERT_NE(row, std::string::npos) << run.out;
    const auto line = run.out.substr(row + 1, run.out.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find(" mm  "), std::string::npos) << line;
    EXPECT_NE(line.find(" in  "), std::string::npos) << line;
    // Skips the three digits of the number and the padding after them. The name then ends at the
    // first double space, so a name with single spaces in it stays whole.
    std::string name = line.substr(line.find_first_not_of(' ', 3));
    name = name.substr(0, name.find("  "));
    run = Ktr({"media", "list", "Label"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\n258     Glossy paper label  258\n"), std::string::npos) << run.out;

    const auto image = WriteImage("a.png", Cells(40, 30, 5, 1));
    std::vector<std::string> outputs;
    for (const auto& choice : std::vector<std::pair<std::string, std::string>>{
             {"300", "258"}, {name, "Glossy paper label"}, {name, "glossy PAPER label"}}) {
        run = Ktr({"print", image, "--printer", "Label", "--paper", choice.first, "--media", choice.second});
        ASSERT_EQ(run.code, 0) << choice.first << ": " << run.err;
        outputs.push_back(ktr::test::ReadFileText(portPath()));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[0], outputs[2]);
    // The counter-check: were --paper and --media ignored, the three outputs would be equal as
    // well, but they would also equal this print with the printer's own settings.
    run = Ktr({"print", image, "--printer", "Label"});
    EXPECT_NE(ktr::test::ReadFileText(portPath()), outputs[0]) << "paper 300 is not the default";
}

// At the factory duty a solid black area carries a dot in about 46 % of its
// cells; the label view shows it solid, the dot map shows the pattern.
TEST_F(PrintTool, PreviewShowsSolidBlackSolidAndTheDotMapOnRequest) {
    const auto image = WriteImage("black.png", Plain(600, 300, 0));
    const auto out = (folder_ / "black.prn").string();
    // Through the package's own colour engine, whose duties lay the pattern.
    setenv("KTR_DRIVER_DIR", ktr::test::BinDirText().c_str(), 1);
    ASSERT_EQ(Ktr({"print", image, "-o", out, "--actual-size"}).code, 0);
    // Draws the job as the label view or as the dot map and returns the share of purely black
    // pixels in it, from 0 to 1.
    const auto share = [&](bool dots) {
        const auto png = (folder_ / (dots ? "dots.png" : "label.png")).string();
        std::vector<std::string> args = {"preview", out, "-o", png};
        if (dots) args.push_back("--dots");
        const auto run = Ktr(args);
        EXPECT_EQ(run.code, 0) << run.err;
        port::Image picture;
        std::string error;
        EXPECT_TRUE(port::DecodeImageFile(png, picture, error)) << error;
        // Inside the area, away from its edges.
        std::size_t blackCells = 0, all = 0;
        // Leaves out two pixels at each edge, which makes 596 x 296 pixels when the picture is
        // large enough. The bounds on the picture's own size keep the loop inside a smaller one.
        for (std::uint32_t y = 2; y + 2 < 300 && y < picture.height; ++y) {
            for (std::uint32_t x = 2; x + 2 < 600 && x < picture.width; ++x, ++all) {
                const Rgb p = PixelOf(picture, x, y);
                blackCells += p.r == 0 && p.g == 0 && p.b == 0;
            }
        }
        // If no pixel was looked at the share is 0, which fails both expectations below instead of
        // dividing by zero.
        return all == 0 ? 0.0 : static_cast<double>(blackCells) / static_cast<double>(all);
    };
    // Exact equality is fine for this floating-point value: when each pixel is black a number is
    // divided by itself.
    EXPECT_EQ(share(false), 1.0);
    const double dots = share(true);
    EXPECT_GT(dots, 0.40);
    EXPECT_LT(dots, 0.50);
}

// A PDF label prints as the same page made as a picture: 72 × 36 points at
// 600 dpi are 600 × 300 dots, a black and a red box on dot boundaries.
TEST_F(PrintTool, PdfPagesPrintLikeTheSamePictures) {
    port::Image picture = Plain(600, 300, 255);
    // PDF measures from the bottom and the picture from the top. The box '12 18 24 12' spans 12 to
    // 36 points across and 6 to 18 points from the top of the 36-point page; at 600 / 72 dots a
    // point that is 100 to 300 by 50 to 150.
    PaintBox(picture, 100, 50, 300, 150, {0, 0, 0});
    PaintBox(picture, 350, 150, 550, 250, {255, 0, 0});
    const auto png = WriteImage("label.png", picture);
    const auto pdf = (folder_ / "label.pdf").string();
    // The second page is solid blue, so choosing the wrong page cannot pass for the first one.
    std::ofstream(pdf, std::ios::binary) << MakePdf(
        {"0 0 0 rg 12 18 24 12 re f 1 0 0 rg 42 6 24 12 re f", "0 0 1 rg 0 0 72 36 re f"}, 72, 36);

    const std::vector<std::string> options = {"--printer", "Label", "--paper", "300", "--actual-size"};
    // Appends the same printer options to each set of arguments, so that only the source of the
    // page differs. The input is the file for standard input, used with the argument '-'. The
    // pages are read at once, before the next job replaces the port's file.
    const auto print = [&](std::vector<std::string> args, const std::filesystem::path& input = {}) {
        args.insert(args.begin(), "print");
        args.insert(args.end(), options.begin(), options.end());
        const auto run = ktr::test::RunKtr(folder_, args, input);
        EXPECT_EQ(run.code, 0) << run.err;
        return Pages(Bytes(ktr::test::ReadFileText(portPath())));
    };
    const auto fromPicture = print({png});
    ASSERT_EQ(fromPicture.size(), 1u);
    // A failed ASSERT leaves only this lambda, so the remaining sources are still compared. The
    // plane counts are checked before the loop indexes both pages with the same number.
    const auto same = [&](const std::vector<stream::PageBitmaps>& pages, const char* what) {
        ASSERT_EQ(pages.size(), 1u) << what;
        ASSERT_EQ(pages[0].planes.size(), fromPicture[0].planes.size()) << what;
        for (std::size_t p = 0; p < pages[0].planes.size(); ++p) {
            EXPECT_TRUE(pages[0].planes[p].bits == fromPicture[0].planes[p].bits) << what << ", plane " << p;
        }
    };
    same(print({pdf, "--pages", "1"}), "PDF page 1");
    same(print({"-", "--pages", "1"}, pdf), "PDF from standard input");
    same(print({"-"}, png), "picture from standard input");

    auto run = Ktr({"print", pdf, "--printer", "Label"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("page 2/2: " + pdf + " page 2, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("printed 2 pages"), std::string::npos) << run.out;
    // The range 3-4 is well formed and fails only against this document of two pages, exit 1. The
    // descending range 2-1 is wrong for any document, exit 2.
    run = Ktr({"print", pdf, "--printer", "Label", "--pages", "3-4"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("has 2 pages: --pages selects none of them"), std::string::npos) << run.err;
    EXPECT_EQ(Ktr({"print", pdf, "--printer", "Label", "--pages", "2-1"}).code, 2);
    std::ofstream(folder_ / "broken.pdf") << "%PDF-1.4 and nothing else";
    run = Ktr({"print", (folder_ / "broken.pdf").string(), "--printer", "Label"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("broken.pdf: "), std::string::npos) << run.err;
}

// A PDF page drawn band by band: at Render's resolution and size it is
// Render's picture (a tall page of several bands, and the same page cut to
// a part of it), except that Poppler may place a slanted edge one pixel
// apart in a band from where it puts it drawing the whole page: a pixel
// that differs has the colour of one of its neighbours there. Drawn at
// another size, the page is scaled to it, a box on whole pixels there
// landing on exactly its pixels.
TEST_F(PrintTool, PdfPagesDrawnBandByBandAreTheWholePicture) {
    // 36 x 360 points: at 1200 dpi 600 x 6000 pixels, four bands.
    const std::string text = MakePdf({"0 0 0 rg 3 300 12 24 re f 1 0 0 rg 18 6 15 330 re f "
                                      "0 0 1 rg 0.5 0 0 0.5 9 150 cm 0 0 m 30 60 l 0 120 l f"},
                                     36, 360);
    std::string error;
    // Load is given a pointer into text, which is declared earlier in the test and therefore
    // outlives the document.
    const auto pdf = port::PdfDocument::Load({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
    ASSERT_NE(pdf, nullptr) << error;
    port::Image whole;
    ASSERT_TRUE(pdf->Render(0, 1200, whole, error)) << error;
    double width = 0, height = 0;
    ASSERT_TRUE(pdf->PageSize(0, width, height, error)) << error;
    // Makes sure that the first size asked for below really is the size of the whole picture, so
    // that its rows can be compared pixel by pixel.
    ASSERT_EQ(port::PageDots(width, 1200), whole.width);
    ASSERT_EQ(port::PageDots(height, 1200), whole.height);
    // Pixels are three bytes each with no padding between rows: at width 600, x 2 and y 1 give
    // byte (600 + 2) x 3 = 1806. The row is widened to size_t before it is multiplied.
    const auto wholePixel = [&](std::uint32_t x, std::uint32_t y) {
        return whole.pixels.data() + (std::size_t{y} * whole.width + x) * 3;
    };
    // The second size, 500 x 3007, is asked for at the same 1200 dpi, so it is the top left part
    // of the page and not a smaller drawing of it.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{whole.width, whole.height},
                                                             {whole.width - 100, whole.height / 2 + 7}};
    for (const auto& [w, h] : sizes) {
        const auto rows = pdf->RenderRows(0, 1200, 1200, w, h, error);
        ASSERT_NE(rows, nullptr) << error;
        ASSERT_EQ(rows->width(), w);
        ASSERT_EQ(rows->height(), h);
        std::vector<std::uint8_t> row(rows->rowBytes());
        std::size_t same = 0, edge = 0, other = 0;
        for (std::uint32_t y = 0; y < h; ++y) {
            ASSERT_TRUE(rows->Row(y, row.data(), error)) << error;
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t* p = row.data() + 3 * x;
                // Tells whether the current pixel has the colour of the whole picture at a place.
                // Signed 64-bit coordinates let a neighbour lie at -1 or past the far edge, and
                // the bounds are tested before the conversion back to unsigned.
                const auto is = [&](std::int64_t wx, std::int64_t wy) {
                    return wx >= 0 && wy >= 0 && wx < whole.width && wy < whole.height &&
                           std::equal(p, p + 3, wholePixel(std::uint32_t(wx), std::uint32_t(wy)));
                };
                if (is(x, y)) {
                    ++same;
                    continue;
                }
                bool neighbour = false;
                // Looks at the 3 x 3 pixels around the place. The middle one is known to differ,
                // so only a neighbour can match.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) neighbour = neighbour || is(x + dx, std::int64_t{y} + dy);
                ++(neighbour ? edge : other);
            }
        }
        EXPECT_EQ(other, 0u) << w << " x " << h;
        EXPECT_LT(edge, std::size_t{h}) << w << " x " << h; // at most one pixel a row
        // At 600 x 6000 this asks for more than 3,594,000 of the 3,600,000 pixels to be identical.
        EXPECT_GT(same, std::size_t{w} * h - h);
    }
    // At 100 x 1000 pixels the black box (3..15 x 36..60 points from the
    // top) covers columns 8..41 and rows 100..166 (2.777... pixels a point,
    // box edges at 8.33, 41.67, 100 and 166.67).
    const auto scaled = pdf->RenderRows(0, 100 * 72.0 / width, 1000 * 72.0 / height, 100, 1000, error);
    ASSERT_NE(scaled, nullptr) << error;
    std::vector<std::uint8_t> row(scaled->rowBytes());
    // Starts at row 95 without reading those before it, so rows can be drawn from the middle of a
    // page. Five rows on either side of the box are checked for white.
    for (std::uint32_t y = 95; y < 172; ++y) {
        ASSERT_TRUE(scaled->Row(y, row.data(), error)) << error;
        const bool inRows = y >= 100 && y < 167;
        // One byte of the pixel is enough to tell black from white here. Row 166 is covered only
        // to 166.67 and must still be fully black.
        EXPECT_EQ(row[3 * 20], inRows ? 0 : 255) << "row " << y;
        // Columns 5 and 43 lie outside the box and 9 and 40 inside it, none of them being a column
        // that a box edge crosses.
        if (y == 130) {
            EXPECT_EQ(row[3 * 5], 255);
            EXPECT_EQ(row[3 * 9], 0);
            EXPECT_EQ(row[3 * 40], 0);
            EXPECT_EQ(row[3 * 43], 255);
        }
    }
    // A width one above the limit is refused with a null result.
    EXPECT_EQ(pdf->RenderRows(0, 1200, 1200, port::kMaxImageSide + 1, 10, error), nullptr);
}

// A PDF page fitted to the label is drawn at the size it prints rather
// than drawn at the job's resolution and scaled: 72 x 36 points fitted to
// paper 300 at 600 dpi (1110 x 638 dots) are 1110 x 555 dots, the page
// the same as a picture of that size with the boxes on whole dots (1110 /
// 72 dots a point: 14.4 points are 222 dots).
TEST_F(PrintTool, FittedPdfPagesAreDrawnAtTheSizeTheyPrint) {
    // The width decides the fit: 1110 / 72 is 15.42 dots a point and 638 / 36 is 17.72, so the
    // smaller factor applies and the height becomes 36 x 15.42 = 555.
    port::Image picture = Plain(1110, 555, 255);
    PaintBox(picture, 222, 222, 555, 444, {0, 0, 0});   // 14.4..36 x 7.2..21.6 points from the bottom
    PaintBox(picture, 666, 111, 999, 333, {0, 0, 255}); // 43.2..64.8 x 14.4..28.8
    const auto png = WriteImage("fitted.png", picture);
    const auto pdf = (folder_ / "fitted.pdf").string();
    std::ofstream(pdf, std::ios::binary) << MakePdf(
        {"0 0 0 rg 14.4 7.2 21.6 14.4 re f 0 0 1 rg 43.2 14.4 21.6 14.4 re f"}, 72, 36);
    const auto print = [&](const std::string& input) {
        // Without --actual-size both inputs are fitted to the paper. The picture already has the
        // fitted size, so its pixels serve as the expected dots.
        const auto run = ktr::test::RunKtr(folder_, {"print", input, "--printer", "Label", "--paper", "300"});
        EXPECT_EQ(run.code, 0) << run.err;
        return Pages(Bytes(ktr::test::ReadFileText(portPath())));
    };
    const auto fromPicture = print(png);
    const auto fromPdf = print(pdf);
    ASSERT_EQ(fromPicture.size(), 1u);
    ASSERT_EQ(fromPdf.size(), 1u);
    ASSERT_EQ(fromPdf[0].planes.size(), fromPicture[0].planes.size());
    for (std::size_t p = 0; p < fromPdf[0].planes.size(); ++p)
        EXPECT_TRUE(fromPdf[0].planes[p].bits == fromPicture[0].planes[p].bits) << "plane " << p;
}

// A killed 'ktr print -o' leaves its temporary store folder; the next run
// removes it, and leaves the folders of running processes alone.
TEST_F(PrintTool, TemporaryStoresOfKilledRunsAreRemoved) {
    const auto temp = folder_ / "tmp";
    std::filesystem::create_directory(temp);
    // Yields a process number that is known to have ended. The child leaves with _exit, so it runs
    // no exit handlers and does not flush output buffers copied from the test.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    int status = 0;
    // Until it is waited for, an ended child still holds its process number and could be taken for
    // a running process.
    waitpid(gone, &status, 0);
    const auto stale = temp / ("ktr-print-" + std::to_string(gone) + "-1");
    // Carries the number of the test itself, which is certain to be running while the tool decides
    // what to remove.
    const auto live = temp / ("ktr-print-" + std::to_string(getpid()) + "-1");
    // The inner folder makes the stale store non-empty, so removing it has to take its contents
    // along.
    std::filesystem::create_directories(stale / "output");
    std::filesystem::create_directory(live);
    const auto image = WriteImage("a.png", Cells(8, 8, 2, 1));
    // Points the tool at a temporary folder of the test's own, where the two prepared folders are
    // the sole entries before the run.
    setenv("TMPDIR", temp.c_str(), 1);
    const auto run = Ktr({"print", image, "-o", (folder_ / "o.prn").string()});
    unsetenv("TMPDIR");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
    // Its own folder went with it.
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp)) ++left;
    EXPECT_EQ(left, 1u);
}

// Follows the order in which a printer is found when none is named: KTR_PRINTER first, then the
// store's default, and otherwise a usage error that tells how to set one.
TEST_F(PrintTool, ThePrinterMayBeLeftOutOnceThereIsADefault) {
    const auto image = WriteImage("a.png", Cells(40, 30, 5, 1));
    auto run = Ktr({"print", image});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("ktr printer default NAME"), std::string::npos) << run.err;
    ASSERT_EQ(Ktr({"printer", "default", "Label", "-q"}).code, 0);
    EXPECT_EQ(Ktr({"printer", "default"}).out, "Label\n");
    run = Ktr({"print", image});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(" on 'Label' ("), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::exists(portPath()));
    // KTR_PRINTER names the printer for this shell, before the default.
    setenv("KTR_PRINTER", "Elsewhere", 1);
    run = Ktr({"print", image});
    unsetenv("KTR_PRINTER");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("'Elsewhere'"), std::string::npos) << run.err;
}

TEST_F(PrintTool, StreamsThatAreNoStreamsAreRefused) {
    // Opening the stream is enough to create the file, and nothing is written to it.
    std::ofstream(folder_ / "empty.prn").flush();
    for (const auto& c : std::vector<std::pair<std::filesystem::path, std::string>>{
             {folder_, " is a folder, not a printer command stream"},
             {folder_ / "empty.prn", " is empty: it holds no printer commands"}}) {
        for (const auto& args :
             std::vector<std::vector<std::string>>{{"dump", c.first.string()},
                                                   {"dump", c.first.string(), "--summary"},
                                                   {"preview", c.first.string(), "-o", (folder_ / "p.png").string()}}) {
            const auto run = Ktr(args);
            EXPECT_EQ(run.code, 1) << args[0];
            // The whole of standard error is compared: the command's name, the path and the
            // reason, and nothing after them. All three ways of reading a stream must refuse it in
            // the same words.
            EXPECT_EQ(run.err, "ktr " + args[0] + ": " + c.first.string() + c.second + "\n");
        }
    }
}

} // namespace
} // namespace ktr::render::test
