// Diagnostic output: the RGB plane dump and the bitmap logs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

#include "cc/dump.h"
#include "cc/tests/engine_fixture.h"

namespace ktr::cc {
namespace {

namespace fs = std::filesystem;

// Runs the engine with its diagnostic flags on and reads back the files it leaves in a temporary
// folder. The fixture creates that folder and names it in the environment before each test, then
// clears both. The plane dump is read while the context is still open, but the bitmap logs exist
// only after the context has closed. BitmapLog is also driven directly, with the variable unset.
class DumpFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("cc_dump_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would bring old log files into
        // the checks.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ::setenv(kDumpDirVariable, folder_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv(kDumpDirVariable);
        fs::remove_all(folder_);
    }
    // A file that cannot be opened reads as an empty vector, so callers check the size before they
    // index.
    std::vector<std::uint8_t> Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path folder_;
};

// Little-endian read of four bytes; b must reach at + 3. The top byte is widened to unsigned
// before its shift, so FD FF FF FF gives 0xFFFFFFFD, which the height check reads as -3.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

TEST_F(DumpFolder, RgbPlanesOfTheLastLine) {
    Mcc4Params p = test::DefaultParams(3);
    p.deviceFlags = kMcc4DeviceDumpRgb;
    auto ctx = test::Open(p);
    ASSERT_TRUE(ctx);
    std::vector<std::uint8_t> out(4, 0);
    // Two lines differing only in v: each file must end up with the three bytes of the second
    // line, 20 in place of 10, and nothing of the first.
    for (const std::uint8_t v : {std::uint8_t{10}, std::uint8_t{20}}) {
        const auto in = test::RgbLine({{v, 1, 2}, {3, v, 4}, {5, 6, v}});
        ASSERT_EQ(MCC4Execution(ctx.get(), in.data(), out.data()), 1);
    }
    EXPECT_EQ(Read(folder_ / "BMPOUT" / "RGBData_R.txt"), (std::vector<std::uint8_t>{20, 3, 5}));
    EXPECT_EQ(Read(folder_ / "BMPOUT" / "RGBData_G.txt"), (std::vector<std::uint8_t>{1, 20, 6}));
    EXPECT_EQ(Read(folder_ / "BMPOUT" / "RGBData_B.txt"), (std::vector<std::uint8_t>{2, 4, 20}));
}

TEST_F(DumpFolder, BitmapLogsAreWrittenAtClose) {
    Mcc4Params p = test::DefaultParams(2);
    p.deviceFlags = kMcc4DeviceLogInput | kMcc4DeviceLogMatched | kMcc4DeviceLogResult;
    for (int page = 0; page < 2; ++page) {
        auto ctx = test::Open(p);
        ASSERT_TRUE(ctx);
        std::vector<std::uint8_t> out(4, 0);
        for (std::uint32_t line = 0; line < 3; ++line) {
            // Execution takes only the context, so the line number reaches it through the record
            // given to Init. That record therefore has to outlive the context, as p does here by
            // standing outside the loop.
            p.lineIndex = line;
            const auto in = test::RgbLine({{255, 0, 0}, {1, 2, 3}});
            ASSERT_EQ(MCC4Execution(ctx.get(), in.data(), out.data()), 1);
        }
        // The caller has already set up the next page when it closes.
        p.lineIndex = 0;
    }
    // Each pass of the loop closes one context, and each close adds one number to the file names:
    // 000, then 001.
    const fs::path logs = folder_ / "LogBmp";
    for (const char* name : {"MccIniRGB000.bmp", "MccIniRGB001.bmp", "MccLutRGB000.bmp", "MccRltCMYK001.bmp"})
        EXPECT_TRUE(fs::exists(logs / name)) << name;
    EXPECT_FALSE(fs::exists(logs / "MccIniRGB002.bmp"));

    const auto bmp = Read(logs / "MccIniRGB000.bmp");
    const std::uint32_t rowBytes = 8; // (3 * 2 + 3) & ~3
    // 62 is the 14-byte file header, the 40-byte info header and two 4-byte colour entries; with
    // three rows the file has 86 bytes. The assertion guards the fixed offsets read below.
    ASSERT_EQ(bmp.size(), 62 + 3 * rowBytes);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32(bmp, 2), 62 + 3 * rowBytes);
    EXPECT_EQ(U32(bmp, 6), 0u);
    EXPECT_EQ(U32(bmp, 10), 62u);
    EXPECT_EQ(U32(bmp, 14), 40u);
    EXPECT_EQ(U32(bmp, 18), 2u);
    EXPECT_EQ(std::int32_t(U32(bmp, 22)), -3) << "rows run top to bottom";
    EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
    EXPECT_EQ(bmp[28] | bmp[29] << 8, 24);
    EXPECT_EQ(U32(bmp, 30), 0u);
    EXPECT_EQ(U32(bmp, 34), 0u);
    EXPECT_EQ(U32(bmp, 38), 2834u);
    EXPECT_EQ(U32(bmp, 42), 2834u);
    EXPECT_EQ(U32(bmp, 46), 0u);
    EXPECT_EQ(U32(bmp, 50), 0u);
    EXPECT_EQ(U32(bmp, 54), 0x00FFFFFFu);
    EXPECT_EQ(U32(bmp, 58), 0u);
    // Row 0: blue, green, red per pixel, then padding.
    EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 62, bmp.begin() + 68),
              (std::vector<std::uint8_t>{0, 0, 255, 3, 2, 1}));

    // The result log shows red ink (magenta + yellow) as red.
    const auto result = Read(logs / "MccRltCMYK000.bmp");
    ASSERT_GE(result.size(), 65u);
    EXPECT_EQ(std::vector<std::uint8_t>(result.begin() + 62, result.begin() + 65),
              (std::vector<std::uint8_t>{0, 0, 255}));
}

TEST(Dump, NothingWithoutAFolder) {
    ::unsetenv(kDumpDirVariable);
    EXPECT_EQ(DiagnosticRoot(), "");
    BitmapLog log;
    log.Start(2);
    const std::uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    // Storing row 7000 first makes the count 7001, since rows are counted up to the highest index
    // stored and not by the number of calls.
    log.StoreRgb(7000, rgb);
    EXPECT_EQ(log.rows(), 7001u) << "grows by chunks past the first 5000 rows";
    log.Write("", kInputLogName);
    EXPECT_EQ(log.rows(), 0u);
}

} // namespace
} // namespace ktr::cc
