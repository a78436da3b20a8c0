/*
 * These tests save choices and window positions through the exported functions and read them back,
 * with XDG_CONFIG_HOME pointed at a scratch folder so that the user's own settings stay out of it.
 * The second test spoils the saved files on disk to check how loading treats foreign content.
 */
#include "outside/an/monitor_choices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "outside/an/zrt45an.h"

namespace ktr::an {
namespace {

class MonitorChoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("ktr-an-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The same seed and test name give the same path, so leftovers of an interrupted run are
        // cleared before the test starts.
        std::filesystem::remove_all(folder_);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(MonitorChoicesTest, ChoicesAndPositionAreKeptPerPrinter) {
    EXPECT_FALSE(LoadChoices(u"Label"));
    const WakeUpChoices tray{kDisplayTrayOnly, kAutoStartOn};
    ASSERT_EQ(SetWakeUpModeRegistratop(u"Label", &tray), 1);
    const WindowPoint point{10, 20, 410, 320};
    ASSERT_EQ(SetWindowPoint(u"Label", 3, &point, sizeof point), 1);
    // A size other than the 16 bytes of a WindowPoint must be refused.
    EXPECT_EQ(SetWindowPoint(u"Label", 3, &point, 8), 0);

    WakeUpChoices got{};
    ASSERT_EQ(GetWakeUpModeRegistratop(u"Label", &got), 1);
    EXPECT_EQ(got.displayMode, kDisplayTrayOnly);
    EXPECT_EQ(got.autoStart, kAutoStartOn);
    WindowPoint back{};
    ASSERT_EQ(GetWindowPoint(u"Label", &back, sizeof back), 1);
    EXPECT_EQ(back.right, 410);
    EXPECT_EQ(GetWakeUpModeRegistratop(u"Label;other\\name", &got), 0) << "another printer has nothing saved";
}

TEST_F(MonitorChoicesTest, AFileThatIsNotOursReadsAsNothingSaved) {
    ASSERT_TRUE(SaveChoices(u"Label", {kDisplayAlways, kAutoStartOff}));
    // Overwriting whatever files the save made keeps the test independent of how they are named.
    for (const auto& entry : std::filesystem::directory_iterator(ChoicesFolder())) {
        std::ofstream(entry.path(), std::ios::trunc) << "choices 1 2\n";
    }
    EXPECT_FALSE(LoadChoices(u"Label"));
}

} // namespace
} // namespace ktr::an
