// Jobs printed through the spooler to a simulated printer on a loopback
// port: the pages it lays down are the pages `ktr preview` draws of the
// same stream, and a printer that drops the connection or dies fails the
// job without a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "outside/printer/page_output.h"
#include "outside/printer/tests/simulator_process.h"
#include "platform/image_codec.h"
#include "platform/spooler.h"
#include "tests/support/run_ktr.h"
#include "tests/support/temp_store.h"

namespace ktr::printer::test {
namespace {

using ktr::test::ReadFileText;
using ktr::test::RunKtr;

// Pixels depend only on x, y and seed, so a rerun prints the same image and two seeds tell two
// pages apart. At x = 0 the first channel is 40 for seed 1 and 80 for seed 2.
port::Image Pattern(std::uint32_t width, std::uint32_t height, int seed) {
    port::Image image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    // One factor is widened to std::size_t first, so the product is not computed in 32 bits.
    image.pixels.resize(std::size_t{width} * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = image.pixels.data() + (std::size_t{y} * width + x) * 3;
            p[0] = static_cast<std::uint8_t>((x * 7 + seed * 40) & 0xFF);
            p[1] = static_cast<std::uint8_t>((y * 5 + x) & 0xFF);
            // Blocks of 16 by 16 pixels, dark along every third diagonal. With seed 1 and y = 0, x
            // = 0 gives (0 + 0 + 1) % 3 = 1, so 255, while x = 32 gives (2 + 0 + 1) % 3 = 0, so 0.
            p[2] = ((x / 16 + y / 16 + static_cast<std::uint32_t>(seed)) % 3 == 0) ? 0 : 255;
        }
    }
    return image;
}

// Gives each test its own store, with a simulator process behind a printer named Label. The
// simulator has to start first, because it picks a free port and its address is known only once
// Start has returned.
class SimulatedPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = store_.folder();
        std::string error;
        ASSERT_TRUE(simulator_.Start(folder_ / "state", folder_ / "pages", error)) << error;
        const auto run = RunKtr(folder_, {"printer", "add", "Label", "--port", "socket://" + simulator_.address()});
        ASSERT_EQ(run.code, 0) << run.err;
    }

    // Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot be used in a
    // function that returns a string. After a failed encoding the path is still returned and the
    // test goes on, already marked as failed.
    std::string WriteImage(const char* name, const port::Image& image) {
        const auto path = (folder_ / name).string();
        std::string error;
        EXPECT_TRUE(port::EncodePng(path, image, error)) << error;
        return path;
    }

    // Members are destroyed in reverse order, so simulator_ ends its process before store_ goes
    // away. Keep store_ declared first.
    ktr::test::TempStore store_;
    std::filesystem::path folder_;
    SimulatorProcess simulator_;
};

// Prints one job twice with the same options, once to the simulator and once to a file, then
// previews the file and compares it with the simulator's pages pixel by pixel.
TEST_F(SimulatedPrinter, PagesEqualThePreviewOfTheSameStream) {
    const auto a = WriteImage("a.png", Pattern(420, 300, 1));
    const auto b = WriteImage("b.png", Pattern(300, 500, 2));
    // Shared by both print runs. An option given to only one of them would make the two streams
    // differ, and the comparison would mean nothing.
    const std::vector<std::string> options = {"--paper", "300", "--cut-control", "1", "--cut-flags", "0x112"};
    std::vector<std::string> print = {"print", a, b, "--printer", "Label"};
    print.insert(print.end(), options.begin(), options.end());
    auto run = RunKtr(folder_, print);
    ASSERT_EQ(run.code, 0) << run.err;

    // The same job to a printer of the same store whose port is a file.
    const auto stream = (folder_ / "job.prn").string();
    run = RunKtr(folder_, {"printer", "add", "File", "--port", stream});
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::string> toFile = {"print", a, b, "--printer", "File"};
    toFile.insert(toFile.end(), options.begin(), options.end());
    run = RunKtr(folder_, toFile);
    ASSERT_EQ(run.code, 0) << run.err;

    // Page numbers count from 1, both for --page and in the simulator's file names. The job number
    // is 1 because this is the first job the fresh simulator gets.
    for (std::uint32_t page = 1; page <= 2; ++page) {
        const auto previewPath = (folder_ / ("preview-" + std::to_string(page) + ".png")).string();
        run = RunKtr(folder_, {"preview", stream, "--dots", "-o", previewPath, "--page", std::to_string(page)});
        ASSERT_EQ(run.code, 0) << run.err;
        port::Image preview, printed;
        std::string error;
        ASSERT_TRUE(port::DecodeImageFile(previewPath, preview, error)) << error;
        const auto printedPath = folder_ / "pages" / JobOutput::PageFileName(1, page);
        ASSERT_TRUE(port::DecodeImageFile(printedPath.string(), printed, error)) << error;
        ASSERT_EQ(printed.width, preview.width);
        // The printed image has a strip of kCutStripRows rows above the page and another below it,
        // which the preview lacks.
        ASSERT_EQ(printed.height, preview.height + 2 * kCutStripRows);
        ASSERT_EQ(printed.channels, preview.channels);
        const std::size_t row = std::size_t{preview.width} * preview.channels;
        // Preview row y is compared with printed row y + kCutStripRows, which skips the strip
        // above the page. Comparing row by row lets a failure name the first line that differs.
        for (std::uint32_t y = 0; y < preview.height; ++y) {
            ASSERT_TRUE(std::equal(preview.pixels.begin() + static_cast<std::ptrdiff_t>(y * row),
                                   preview.pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                                   printed.pixels.begin() + static_cast<std::ptrdiff_t>((y + kCutStripRows) * row)))
                << "page " << page << " line " << y;
        }
        // Cut at every page end: the strip below the page is marked red.
        const std::size_t mark = (std::size_t{printed.height} - kCutStripRows / 2 - 1) * row;
        // The mark is the first pixel of a row about halfway down the lower strip. Only its first
        // two channels are checked.
        EXPECT_EQ(printed.pixels[mark], 255);
        EXPECT_EQ(printed.pixels[mark + 1], 0);
    }
    const auto log = ReadFileText(folder_ / "pages" / "jobs.log");
    EXPECT_NE(log.find("job 1 (print): 2 pages, dots C "), std::string::npos) << log;
    EXPECT_NE(log.find("cuts after 1, after 2"), std::string::npos) << log;
    // Stopping here rather than leaving it to the destructor makes a non-zero exit of the
    // simulator fail the test.
    EXPECT_TRUE(simulator_.Stop());
}

TEST_F(SimulatedPrinter, DroppedConnectionFailsTheJob) {
    const auto a = WriteImage("a.png", Pattern(200, 200, 3));
    // The fault is used up by one job: nothing clears it, yet the second print below must succeed.
    auto run = RunKtr(folder_, {"printer", "fault", simulator_.address(), "drop"});
    ASSERT_EQ(run.code, 0) << run.err;
    run = RunKtr(folder_, {"print", a, "--printer", "Label"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err, "");
    // The next job goes through again.
    run = RunKtr(folder_, {"print", a, "--printer", "Label"});
    EXPECT_EQ(run.code, 0) << run.err;
}

// A printer that dies in the middle of a document: the writes or the end
// of the document fail within their time bounds, and the job stays in the
// store.
TEST_F(SimulatedPrinter, PrinterKilledInMidJob) {
    // Uses the spooler calls directly instead of running ktr, so that the test decides when each
    // piece is written and can kill the printer between two writes.
    auto* printer = port::OpenPrinter(u"Label", port::PrinterAccess::Use);
    ASSERT_NE(printer, nullptr) << port::LastError();
    const auto job = port::StartDocument(printer, u"cut short", u"RAW");
    ASSERT_NE(job, 0u) << port::LastError();
    const std::uint8_t start[] = {0x1B, 0x4B, 4, 0, 0, 1, 0, 0, 0x1B, 0x62, 4, 0, 1, 1, 0, 0};
    std::uint32_t written = 0;
    ASSERT_TRUE(port::WriteDocument(printer, start, sizeof start, &written));
    // Streamed, not held back until the document ends: the printer has the
    // job open already.
    bool receiving = false;
    // Up to 50 tries with 100 ms between them, about 5 s plus the time the status runs take.
    for (int i = 0; i < 50 && !receiving; ++i) {
        receiving = RunKtr(folder_, {"status", "Label"}).out.find("state: receiving a job") != std::string::npos;
        if (!receiving) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(receiving);
    // Kill returns only after the process has been reaped, so the printer is certainly gone before
    // the next write.
    simulator_.Kill();
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> more(1 << 20, 0);
    bool failed = false;
    // Writes may still succeed for a while, since data can be buffered before the loss is noticed.
    // At most 64 * 4096 = 262144 bytes are tried, and the loop ends at the first failure.
    for (int i = 0; i < 64 && !failed; ++i) failed = !port::WriteDocument(printer, more.data(), 4096, &written);
    // EndDocument is the last chance to report the loss when every write was accepted.
    if (!failed) failed = !port::EndDocument(printer);
    EXPECT_TRUE(failed);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    port::JobInfo info;
    EXPECT_TRUE(port::GetJob(printer, job, info)) << port::LastError();
    EXPECT_EQ(info.documentName, u"cut short");
    port::ClosePrinter(printer);

    // A new job to the dead printer must fail at once with a clear reason, as --wait 0 allows no
    // retry.
    const auto run =
        RunKtr(folder_, {"print", WriteImage("a.png", Pattern(50, 50, 1)), "--printer", "Label", "--wait", "0"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("failed: the printer at socket://" + simulator_.address() +
                           " did not answer; nothing was printed"),
              std::string::npos)
        << run.err;
}

} // namespace
} // namespace ktr::printer::test
