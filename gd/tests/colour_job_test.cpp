// A colour job through the command library with the real colour engine: the
// planes that reach the printer are exactly what the engine makes of the
// page when it is run directly, line by line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "cc/mcc4.h"
#include "gd/command_context.h"
#include "gd/packbits.h"
#include "gd/tests/print_job_fixture.h"
#include "tests/support/bin_dir.h"
#include "ui/core/printer_settings.h"

namespace ktr::gd::test {
namespace {

constexpr std::uint32_t kWidth = 100;
constexpr std::uint32_t kLines = 24;
constexpr std::uint32_t kBandLines = 8;

// A page without white: hue across, lightness down.
std::uint32_t Pixel(std::uint32_t x, std::uint32_t y) {
    const auto r = static_cast<std::uint8_t>(255 - x * 2);
    const auto g = static_cast<std::uint8_t>(y * 10);
    const auto b = static_cast<std::uint8_t>((x * 7 + y * 3) % 250);
    return r | g << 8 | b << 16;
}

class ColourJobTest : public ::testing::TestWithParam<int> {};

TEST_P(ColourJobTest, PlanesMatchTheEngineRunDirectly) {
    PrintJobFixture job;
    setenv("KTR_DRIVER_DIR", ktr::test::BinDirText().c_str(), 1); // the real engine
    const PrinterSettings settings(job.printer());
    ASSERT_TRUE(settings.WriteDword(pd::APGD_BBLOCKSKIPFLAG, 0));
    DevMode& dm = job.devMode();
    dm.monoBands = 0;
    dm.colourBlock.planeCount = 4;
    dm.colourBlock.halftoneMethod = GetParam();
    dm.currentPaper.topMargin = 0;
    dm.currentPaper.bottomMargin = 0;

    BandSpec spec{.pixels = kWidth, .pageLines = kLines, .bandLines = kBandLines};
    spec.fill = [](std::uint32_t band, std::uint32_t lines, std::uint8_t* bits) {
        for (std::uint32_t j = 0; j < lines; ++j) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const std::uint32_t p = Pixel(x, (band - 1) * kBandLines + j);
                std::memcpy(bits + 4 * (j * kWidth + x), &p, 4);
            }
        }
    };
    Mcc4Params prepared{};
    spec.afterBand = [&](void* context, std::uint32_t band) {
        if (band == 1) prepared = static_cast<CommandContext*>(context)->engineParams;
    };
    const auto records = SplitStream(job.Run(spec));
    ASSERT_FALSE(records.empty());

    // The job's planes, band after band: C, M, Y, K plane-bands of 16-byte lines.
    constexpr std::uint32_t kLineBytes = 16;
    std::vector<std::vector<std::uint8_t>> sent(4);
    std::uint32_t plane = 0;
    for (const auto& r : records) {
        if (r.letter != 'f') continue;
        std::vector<std::uint8_t> band(kLineBytes * kBandLines);
        ASSERT_EQ(PackBitsDecode(r.data, band), static_cast<std::ptrdiff_t>(band.size()));
        sent[plane].insert(sent[plane].end(), band.begin(), band.end());
        plane = (plane + 1) % 4;
    }
    ASSERT_EQ(sent[0].size(), kLineBytes * kLines);

    // The engine on its own, from the record the command library prepared.
    prepared.lineIndex = 0;
    Mcc4Context* engine = MCC4Init(&prepared);
    ASSERT_NE(engine, nullptr);
    constexpr std::uint32_t kPlaneBytes = (kWidth + 7) / 8;
    std::vector<std::uint8_t> line(4 * kWidth), out(4 * kPlaneBytes);
    for (std::uint32_t y = 0; y < kLines; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint32_t p = Pixel(x, y);
            std::memcpy(line.data() + 4 * x, &p, 4);
        }
        std::fill(out.begin(), out.end(), 0);
        ASSERT_EQ(MCC4Execution(engine, line.data(), out.data()), 1);
        ++prepared.lineIndex;
        for (std::uint32_t p = 0; p < 4; ++p) {
            const std::uint8_t* expected = out.data() + p * kPlaneBytes;
            const std::uint8_t* got = sent[p].data() + y * kLineBytes;
            ASSERT_EQ(std::vector<std::uint8_t>(got, got + kPlaneBytes),
                      std::vector<std::uint8_t>(expected, expected + kPlaneBytes))
                << "plane " << p << " line " << y;
            for (std::uint32_t k = kPlaneBytes; k < kLineBytes; ++k) ASSERT_EQ(got[k], 0);
        }
    }
    EXPECT_EQ(MCC4Close(engine), 1);
}

INSTANTIATE_TEST_SUITE_P(Halftoning, ColourJobTest, ::testing::Values(1, 2, 3));

} // namespace
} // namespace ktr::gd::test
