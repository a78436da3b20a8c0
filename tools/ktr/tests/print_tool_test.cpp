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
    // Every black cell of the image is drawn black and every white one
    // white (at the cell's centre; the image lies at the top left).
    const port::Image cells = Cells(120, 80, 8, 3);
    int black = 0, white = 0;
    for (std::uint32_t y = 4; y < 80; y += 8) {
        for (std::uint32_t x = 4; x < 120; x += 8) {
            const Rgb given = PixelOf(cells, x, y);
            const Rgb drawn = PixelOf(picture, x, y);
            const int sum = given.r + given.g + given.b;
            if (sum != 0 && sum != 3 * 255) continue;
            (sum == 0 ? black : white) += 1;
            EXPECT_EQ(drawn.r + drawn.g + drawn.b, sum) << "cell at " << x << ", " << y;
        }
    }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);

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

    // Cut just before the job end, or a job start alone: the pages read are
    // shown, and the command fails.
    struct Unfinished {
        const char* what;
        std::string bytes;
        const char* message;
        bool page;
    };
    const Unfinished unfinished[] = {
        {"no job end", stream.substr(0, stream.size() - 8), "without its job end", true},
        {"job start alone", stream.substr(0, 8), "after the job start (no job end)", false},
    };
    for (const auto& u : unfinished) {
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << u.bytes;
        std::filesystem::remove(png);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"dump", cut.string()},
                                                     std::vector<std::string>{"dump", cut.string(), "--summary"},
                                                     std::vector<std::string>{"preview", cut.string(), "-o", png}}) {
            run = Ktr(args);
            EXPECT_EQ(run.code, 1) << u.what << ": " << args[0];
            EXPECT_NE(run.err.find(u.message), std::string::npos) << u.what << ": " << run.err;
        }
        EXPECT_EQ(std::filesystem::exists(png), u.page) << u.what;
        run = Ktr({"dump", cut.string(), "--summary"});
        EXPECT_EQ(run.out.rfind("page 1:", 0) == 0, u.page) << u.what << ": " << run.out;
    }
}

} // namespace
} // namespace ktr::render::test
