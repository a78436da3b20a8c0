// The printer's command executor on its own, without a connection: what it
// lays out and logs, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gd/stream/tests/stream_builder.h"
#include "outside/printer/command_executor.h"

namespace ktr::printer {
namespace {

using stream::test::StreamBuilder;

// Gives each test an emptied folder named after it, so tests do not share files. output_ is built
// on an empty path, so the test that reads the log makes its own JobOutput on folder_.
class Executor : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("ktr-executor-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // One job through a fresh connection to the same printer.
    bool Print(const StreamBuilder& job, std::string& error) {
        // The executor lives for one call while device_ and output_ stay, so what a job leaves in
        // the printer meets the next one. Closed follows even when Feed fails.
        CommandExecutor executor(device_, output_);
        std::vector<std::uint8_t> replies;
        const bool ok = executor.Feed(job.bytes, replies, error);
        executor.Closed();
        return ok;
    }

    // Empty when there is no jobs.log.
    std::string Log() const {
        std::ifstream in(folder_ / "jobs.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
    DeviceModel device_{std::filesystem::path()};
    JobOutput output_{std::filesystem::path(), true};
};

// A page of 4 lines of 8 bytes, 32 bytes in all: 0xFF sets 8 dots in each, 256 together, and 0x01
// sets one, 32 together.
StreamBuilder KOnlyJob(std::uint8_t fill) {
    StreamBuilder b;
    b.JobStart().PrintSetup(1).PageSetup(64, 4).Copies(1).BandFormat("K", 4 * 8);
    b.Raster(std::vector<std::uint8_t>(4 * 8, fill)).End(0, 1).End(0, 2);
    return b;
}

TEST_F(Executor, AJobAfterADensePageCountsOnlyItsOwnDots) {
    // The page memory is the printer's and is reused from job to job.
    JobOutput logged{folder_, true};
    std::string error;
    {
        CommandExecutor executor(device_, logged);
        std::vector<std::uint8_t> replies;
        ASSERT_TRUE(executor.Feed(KOnlyJob(0xFF).bytes, replies, error)) << error;
        ASSERT_TRUE(executor.Feed(KOnlyJob(0x01).bytes, replies, error)) << error;
        // Skips all four lines and sends no raster, so dots left over from job 2 would be counted
        // here as K 32 instead of 0.
        StreamBuilder blank;
        blank.JobStart().PrintSetup(1).PageSetup(64, 4).Copies(1).BandFormat("K", 4 * 8).SkipLines(4);
        blank.End(0, 1).End(0, 2);
        ASSERT_TRUE(executor.Feed(blank.bytes, replies, error)) << error;
    }
    const std::string log = Log();
    // The comma ends the number, so K 32 cannot match K 320.
    EXPECT_NE(log.find("job 1 (print): 1 page, dots C 0 M 0 Y 0 K 256,"), std::string::npos) << log;
    EXPECT_NE(log.find("job 2 (print): 1 page, dots C 0 M 0 Y 0 K 32,"), std::string::npos) << log;
    EXPECT_NE(log.find("job 3 (print): 1 page, dots C 0 M 0 Y 0 K 0,"), std::string::npos) << log;
}

TEST_F(Executor, APageWiderThanTheHeadIsNotLaidOut) {
    StreamBuilder wide;
    // One dot more than the head. 648 bytes a line hold 5184 dots, so the raster row itself has
    // room for 5125.
    wide.JobStart().PrintSetup(1).PageSetup(5125, 4).Copies(1).BandFormat("K", 4 * 648).SkipLines(4);
    wide.End(0, 1).End(0, 2);
    std::string error;
    EXPECT_FALSE(Print(wide, error));
    EXPECT_NE(error.find("5125 dots wide; the head has 5124"), std::string::npos) << error;
    // The refused page must leave the printer able to take a job.
    EXPECT_TRUE(Print(KOnlyJob(0xFF), error)) << error;
}

} // namespace
} // namespace ktr::printer
