// The print path's streams byte for byte: small pages of the benchmark's
// flat and photo content, through the colour engine with the factory
// settings, must give the streams recorded before the path was made
// faster, whichever of its loops the processor (or KTR_CPU) chooses; and
// the widening of colour lines into bands, whose loops differ by path too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "cc/mcc4.h"
#include "cc/vector_clones.h"
#include "outside/render/band_source.h"
#include "outside/render/bench/label_rows.h"
#include "outside/render/tests/render_fixture.h"
#include "platform/library.h"
#include "platform/text.h"
#include "tests/support/bin_dir.h"

namespace ktr::render::test {
namespace {

constexpr std::uint32_t kPaper302 = 302;

port::Image Drawn(Content content) {
    LabelRows rows(content, kDigestWidth, kDigestLines);
    port::Image image{kDigestWidth, kDigestLines, 3, std::vector<std::uint8_t>(rows.rowBytes() * kDigestLines)};
    std::string error;
    for (std::uint32_t y = 0; y < kDigestLines; ++y) rows.Row(y, image.pixels.data() + y * rows.rowBytes(), error);
    return image;
}

using PrintStreamTest = RenderFixture;

TEST_F(PrintStreamTest, SmallPagesKeepTheRecordedStreams) {
    const std::filesystem::path bin = ktr::test::BinDir();
    if (!std::filesystem::exists(bin / ToUtf8(port::LibraryFileName(kMcc4LibraryName)))) {
        GTEST_SKIP() << "the colour engine is not built";
    }
    setenv("KTR_DRIVER_DIR", bin.c_str(), 1);
    PrintRequest request;
    request.resolution = 1200;
    request.oneBitBands = false;
    request.paper = kPaper302;
    const DevMode dm = JobDevMode(request);
    JobOptions options;
    options.placement = Placement::ActualSize;
    const Content contents[2] = {Content::Flat, Content::Photo};
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::uint8_t> stream = Print({Drawn(contents[i])}, dm, options);
        EXPECT_EQ(Fnv1a(stream.data(), stream.size()), kDigests[i])
            << (i == 0 ? "flat" : "photo") << " page, loops for " << cc::InstructionSetName(cc::ActiveInstructionSet());
    }
}

// Every width up to a few steps of the widest loop and beyond, so that each
// loop's last step and the pixels after it are met: each pixel's three
// bytes, then the ignored 0xFF.
TEST(BandBuilder, ColourLinesOfEveryWidthKeepEachPixel) {
    for (std::uint32_t width = 1; width <= 70; ++width) {
        BandBuilder band(BandShape{BandLayout::Lines, false, 4, width, 2});
        std::vector<std::uint8_t> rgb(3 * std::size_t{width});
        for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 37 + width);
        band.Begin(2);
        band.PutLine(1, rgb.data());
        const std::uint8_t* row = band.data() + 4 * std::size_t{width};
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t want[4] = {rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], 0xFF};
            for (int b = 0; b < 4; ++b)
                ASSERT_EQ(row[4 * x + b], want[b])
                    << "width " << width << ", pixel " << x << ", byte " << b << ", loops for "
                    << cc::InstructionSetName(cc::ActiveInstructionSet());
        }
    }
}

} // namespace
} // namespace ktr::render::test
