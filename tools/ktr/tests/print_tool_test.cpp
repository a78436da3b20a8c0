// ktr print, dump and preview run as a person runs them, against a printer
// of a fresh store: the dots that reach the port, the -o path, the reports,
// and the errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "outside/render/tests/render_fixture.h"
#include "platform/image_codec.h"
#include "tests/support/run_ktr.h"

namespace ktr::render::test {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class PrintTool : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        folder_ = std::filesystem::path(portPath()).parent_path();
    }

    ktr::test::ToolRun Ktr(const std::vector<std::string>& args) { return ktr::test::RunKtr(folder_, args); }

    std::string WriteImage(const char* name, const port::Image& image) {
        const auto path = (folder_ / name).string();
        std::string error;
        EXPECT_TRUE(port::EncodePng(path, image, error)) << error;
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(PrintTool, EveryDotOfTheImageReachesThePort) {
    const port::Image image = Cells(301, 203, 5, 11);
    const auto file = WriteImage("cells.png", image);
    for (const char* layout : {"lines", "columns"}) {
        for (bool colour : {false, true}) {
            std::vector<std::string> args = {"print",         file,       "--printer", "Label",        "--paper", "300",
                                             "--actual-size", "--layout", layout,      "--band-lines", "40"};
            args.push_back(colour ? "--colour" : "--bits");
            const auto run = Ktr(args);
            const std::string what = std::string(layout) + (colour ? ", colour" : ", 1-bit");
            ASSERT_EQ(run.code, 0) << what << ": " << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out.rfind("page 1/1: " + file + ", 1110 x 638 dots, 16 bands", 0), 0u) << run.out;
            EXPECT_NE(run.out.find("printed 1 page as job "), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(" bytes to " + portPath()), std::string::npos) << run.out;

            PrintRequest request;
            request.paper = 300;
            request.oneBitBands = !colour;
            const DevMode dm = JobDevMode(request);
            const auto pages = Pages(Bytes(ktr::test::ReadFileText(portPath())));
            ASSERT_EQ(pages.size(), 1u) << what;
            ExpectPageDots(
                pages[0], dm,
                [&](std::uint32_t x, std::uint32_t y) {
                    return x < image.width && y < image.height ? PixelOf(image, x, y) : Rgb{255, 255, 255};
                },
                what);
        }
    }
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
    const std::string stream = ktr::test::ReadFileText(out);
    EXPECT_NE(run.out.find("printed 2 pages as job 1 (600 dpi, black, 1-bit bands, lines layout, 256 lines per "
                           "band), " +
                           std::to_string(stream.size()) + " bytes to " + out),
              std::string::npos)
        << run.out;
    run = Ktr({"print", a, b, "--printer", "Label", "--black", "--copies", "2", "--bits"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ktr::test::ReadFileText(portPath()), stream);
    // Nothing of the temporary printer stays in the store.
    EXPECT_EQ(port::ListPrinters()->size(), 1u);
}

TEST_F(PrintTool, CommandLinesItCannotUnderstandExitWithTwo) {
    const auto image = WriteImage("a.png", Cells(8, 8, 2, 1));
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
        {"print", image, "--printer", "Label", "--paper", "x"},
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
    EXPECT_FALSE(std::filesystem::exists(portPath()));
    for (const char* command : {"print", "dump", "preview"}) EXPECT_EQ(Ktr({command, "--help"}).code, 0);
}

TEST_F(PrintTool, FailuresSayWhyInOneLineAndPrintNothing) {
    const auto good = WriteImage("good.png", Cells(8, 8, 2, 1));
    std::ofstream(folder_ / "bad.png") << "not an image";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"print", good, (folder_ / "missing.png").string(), "--printer", "Label"}, "page 2: cannot open"},
        {{"print", good, (folder_ / "bad.png").string(), "--printer", "Label"}, "not a PNG, JPEG or PNM image"},
        {{"print", good, "--printer", "Nobody"}, "Nobody"},
        {{"print", good, "--printer", "Label", "--paper", "999"}, "paper 999 is not in the printer's paper table"},
    };
    for (const auto& c : cases) {
        const auto run = Ktr(c.args);
        EXPECT_EQ(run.code, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(portPath())) << c.message;
    }
}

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
    run = Ktr({"preview", portPath(), "-o", png});
    ASSERT_EQ(run.code, 0) << run.err;
    port::Image picture;
    std::string error;
    ASSERT_TRUE(port::DecodeImageFile(png, picture, error)) << error;
    EXPECT_EQ(picture.width, 1152u);
    EXPECT_EQ(picture.height, 638u);
    // A black cell of the image is a black dot, a white one white.
    const Rgb first = PixelOf(Cells(120, 80, 8, 3), 0, 0);
    const Rgb drawn = PixelOf(picture, 0, 0);
    if (first.r == 0 && first.g == 0 && first.b == 0) {
        EXPECT_EQ(drawn.r + drawn.g + drawn.b, 0);
    }
    if (first.r == 255 && first.g == 255 && first.b == 255) {
        EXPECT_EQ(drawn.r + drawn.g + drawn.b, 3 * 255);
    }

    run = Ktr({"preview", portPath(), "-o", png, "--page", "2"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("has 1 page, not 2"), std::string::npos) << run.err;

    const std::string stream = ktr::test::ReadFileText(portPath());
    const auto cut = folder_ / "cut.prn";
    // Cut inside the page's records: both name the offset of the record cut short.
    std::ofstream(cut, std::ios::binary) << stream.substr(0, stream.size() / 2);
    run = Ktr({"dump", cut.string()});
    EXPECT_EQ(run.code, 1);
    const auto at = run.err.find(": offset ");
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string offset = run.err.substr(at + 2, run.err.find(' ', at + 9) - at - 2);
    EXPECT_FALSE(run.out.empty()); // the records before the fault are listed
    run = Ktr({"preview", cut.string(), "-o", png});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(offset), std::string::npos) << run.err;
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
    EXPECT_EQ(table[0].rfind("ID  PRINTER  DOCUMENT  STATE    PAGES  BYTES", 0), 0u) << table[0];
    EXPECT_EQ(
        table[1].rfind(
            "1   Keep     a.png     printed  2      " + std::to_string(std::filesystem::file_size(first)) + " ", 0),
        0u)
        << table[1];
    EXPECT_EQ(table[1].substr(table[1].size() - first.string().size()), first.string());
    EXPECT_EQ(table[2].substr(table[2].size() - second.string().size()), second.string());

    // An ended job cannot be cancelled; one being spooled can, by number.
    run = Ktr({"cancel", "Keep", "1"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("job 1 of 'Keep' has ended (printed)"), std::string::npos) << run.err;
    EXPECT_EQ(Ktr({"cancel", "Keep", "99"}).code, 1);
    EXPECT_EQ(Ktr({"cancel", "Keep", "one"}).code, 2);
    auto printer = port::OpenPrinter(u"Keep", port::PrinterAccess::Use);
    const auto id = port::StartDocument(printer, u"long job", u"RAW");
    ASSERT_NE(id, 0u) << port::LastError();
    run = Ktr({"cancel", "Keep", std::to_string(id)});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "cancelled job " + std::to_string(id) + " of 'Keep'\n");
    EXPECT_TRUE(port::EndDocument(printer));
    port::ClosePrinter(printer);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "output" / "Keep" / ("job-" + std::to_string(id) + ".prn")));
    run = Ktr({"jobs"});
    EXPECT_NE(run.out.find("long job  cancelled  0"), std::string::npos) << run.out;
}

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
            EXPECT_EQ(run.err, "ktr " + args[0] + ": " + c.first.string() + c.second + "\n");
        }
    }
}

} // namespace
} // namespace ktr::render::test
