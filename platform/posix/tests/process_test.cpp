/*
 * Starts a small shell script through StartProgram and compares what the script recorded with what
 * was passed. The fixture writes the script anew for each test, and Recorded waits for its output,
 * because StartProgram returns before the program has ended. The refusal test tries programs that
 * must not start.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/temp_store.h"

namespace ktr::port {
namespace {

// A program in a temporary folder that writes its arguments, one per line.
class StartProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto script = folder() / "recorder";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is run.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out\"\n";
        ::chmod(script.c_str(), 0755);
    }
    std::filesystem::path folder() const { return store_.folder(); }

    std::string Recorded() {
        const auto out = folder() / "recorder.out";
        // Gives up after 100 waits of 50 ms, about five seconds.
        for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The shell creates the output file before printf fills it, so seeing the file is not
        // enough.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    test::TempStore store_;
};

TEST_F(StartProgramTest, TheArgumentArrivesAsOneUntouchedArgument) {
    const std::string argument = "Label \"A\";port $(touch x) `y` *;lmex;";
    ASSERT_TRUE(StartProgram(folder().u16string(), u"recorder", argument)) << LastError();
    EXPECT_EQ(Recorded(), argument + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder() / "x"));
}

TEST_F(StartProgramTest, MissingOrUnplainProgramsAreNotStarted) {
    EXPECT_FALSE(StartProgram(folder().u16string(), u"missing", "a"));
    EXPECT_FALSE(StartProgram(folder().u16string(), u"../recorder", "a"));
    EXPECT_FALSE(StartProgram(u"", u"recorder", "a"));
    const auto plain = folder() / "plain";
    std::ofstream(plain) << "data";
    ::chmod(plain.c_str(), 0644);
    EXPECT_FALSE(StartProgram(folder().u16string(), u"plain", "a")) << "not executable";
}

} // namespace
} // namespace ktr::port
