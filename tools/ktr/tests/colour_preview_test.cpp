// ktr colour-preview run as a person runs it: the engine's preview of a
// picture with the settings given on the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/image_codec.h"
#include "platform/spooler.h"
#include "tests/support/run_ktr.h"
#include "tests/support/temp_store.h"
#include "ui/core/records.h"

namespace ktr::test {
namespace {

// Each test gets its own store_, which serves both as the printers' store and as the folder for
// the input and output pictures.
class ColourPreviewTool : public ::testing::Test {
protected:
    // Writes a picture of 5 x 3 pixels in one colour, 15 pixels of three bytes. A second call in
    // the same test replaces the file.
    std::string Picture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        port::Image image{5, 3, 3, {}};
        for (int i = 0; i < 15; ++i) image.pixels.insert(image.pixels.end(), {r, g, b});
        const auto path = (store_.folder() / "in.png").string();
        std::string error;
        EXPECT_TRUE(port::EncodePng(path, image, error)) << error;
        return path;
    }

    // Reads back what the last run wrote. A file that cannot be decoded is recorded as a failure,
    // but the image is still returned, so callers see whatever was filled in.
    port::Image Result() {
        port::Image image;
        std::string error;
        EXPECT_TRUE(port::DecodeImageFile((store_.folder() / "out.png").string(), image, error)) << error;
        return image;
    }

    std::string out() const { return (store_.folder() / "out.png").string(); }

    TempStore store_;
};

TEST_F(ColourPreviewTool, SettingsReachTheEnginePreview) {
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::uint8_t red, green, blue;
    };
    // The option takes a choice number, not the gamma itself: choice 1 is gamma 1.4, and 255 *
    // (128 / 255)^1.4 is about 97. In the second case the channels differ, which gray input could
    // not give unless the tone was applied.
    const Case cases[] = {
        {"gamma 1.4 maps mid gray 128 to 97", {"--gamma", "1"}, 97, 97, 97},
        {"tone 2 of the gray picture", {"--gamma", "1", "--monochrome", "--tone", "2"}, 127, 67, 67},
    };
    const std::string in = Picture(128, 128, 128);
    for (const auto& c : cases) {
        std::vector<std::string> args{"colour-preview", in, "-o", out()};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const auto run = RunKtr(store_.folder(), args);
        ASSERT_EQ(run.code, 0) << c.what << ": " << run.err;
        const auto image = Result();
        ASSERT_EQ(image.width, 5u);
        ASSERT_EQ(image.height, 3u);
        // Pixel 7 is row 1, column 2, the centre of the 5 x 3 picture; its bytes start at 21.
        EXPECT_EQ(image.pixels[3 * 7], c.red) << c.what;
        EXPECT_EQ(image.pixels[3 * 7 + 1], c.green) << c.what;
        EXPECT_EQ(image.pixels[3 * 7 + 2], c.blue) << c.what;
    }
}

// Shows the order of precedence: a printer's stored settings replace the built-in ones, and an
// option on the command line replaces the printer's.
TEST_F(ColourPreviewTool, APrintersSettingsAreTheStartingPoint) {
    ASSERT_EQ(RunKtr(store_.folder(), {"printer", "add", "Lab"}).code, 0);
    {
        auto printer = port::OpenPrinter(u"Lab", port::PrinterAccess::Administer);
        ASSERT_NE(printer, nullptr);
        port::PrinterInfo2 info;
        ASSERT_TRUE(port::GetPrinterInfo(printer, info));
        // The size must match before the bytes are copied into a DevMode. The record is then
        // written back whole with one field changed, so the rest of it stays as installed.
        ASSERT_EQ(info.devMode.size(), sizeof(DevMode));
        DevMode dm{};
        std::memcpy(&dm, info.devMode.data(), sizeof dm);
        dm.colourBlock.gammaSelect = 1;
        ASSERT_TRUE(port::SetPrinterDevMode(printer, {reinterpret_cast<const std::uint8_t*>(&dm), sizeof dm}));
        port::ClosePrinter(printer);
    }
    const std::string in = Picture(128, 128, 128);
    ASSERT_EQ(RunKtr(store_.folder(), {"colour-preview", in, "-o", out()}).code, 0);
    // Measured by a run without a printer instead of being written down as a number. The second
    // case below expects --gamma 2 to give this same value although Lab is set to 1.
    const std::uint8_t defaults = Result().pixels[0];
    const struct {
        std::vector<std::string> extra;
        std::uint8_t gray;
    } cases[] = {{{}, 97}, {{"--gamma", "2"}, defaults}};
    for (const auto& c : cases) {
        std::vector<std::string> args{"colour-preview", in, "-o", out(), "--printer", "Lab"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto run = RunKtr(store_.folder(), args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(Result().pixels[0], c.gray);
    }
    const auto missing = RunKtr(store_.folder(), {"colour-preview", in, "-o", out(), "--printer", "None"});
    // An unknown printer is a failure of the work, exit code 1, not a command line error, which
    // would be 2.
    EXPECT_EQ(missing.code, 1);
}

TEST_F(ColourPreviewTool, BadInputIsAOneLineError) {
    const std::string in = Picture(10, 20, 30);
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{"colour-preview", in, "-o", out(), "--gamma", "4"}, 2},
        {{"colour-preview", in, "-o", out(), "--cyan", "x"}, 2},
        {{"colour-preview", in}, 2},
        {{"colour-preview", (store_.folder() / "missing.png").string(), "-o", out()}, 1},
    };
    for (const auto& c : cases) {
        const auto run = RunKtr(store_.folder(), c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out()));
    }
}

} // namespace
} // namespace ktr::test
