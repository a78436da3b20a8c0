// The auto-start entry: where it goes, and an Exec line that the desktop
// reads back as exactly the program and its one argument.
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace ktr::port {
namespace {

// Gives each test a config home of its own under the temp folder, so entries never land in the
// user's real autostart folder. The process id and test name keep parallel runs apart.
class AutoStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("ktr-autostart-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a killed run with the same process id may have left. The folder isn't made
        // again here, so CreateAutoStart has to create the whole path itself.
        std::filesystem::remove_all(folder_);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // An entry that can't be opened reads as an empty string, so a search in it fails the test.
    std::string Entry(std::u16string_view name) {
        std::ifstream in(ToUtf8(AutoStartEntryPath(name)));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path folder_;
};

TEST_F(AutoStartTest, AnEntryIsMadeFoundAndDeleted) {
    EXPECT_EQ(AutoStartEntryPath(u"Label"), FromUtf8((folder_ / "autostart" / "Label.desktop").string()));
    EXPECT_EQ(AutoStartEntryPath(u"a/b\\c"), FromUtf8((folder_ / "autostart" / "a_b_c.desktop").string()))
        << "a name cannot leave the folder";
    EXPECT_FALSE(AutoStartExists(u"Label"));
    ASSERT_TRUE(CreateAutoStart(u"Label", u"/opt/ktr/ZRT45SM", "Label;socket://127.0.0.1:9100;drex;"));
    EXPECT_TRUE(AutoStartExists(u"Label"));
    // The line breaks at both ends pin the whole line: nothing may precede the quoted program or
    // follow the argument.
    EXPECT_NE(Entry(u"Label").find("\nExec=\"/opt/ktr/ZRT45SM\" \"Label;socket://127.0.0.1:9100;drex;\"\n"),
              std::string::npos)
        << Entry(u"Label");
    ASSERT_TRUE(DeleteAutoStart(u"Label"));
    EXPECT_FALSE(AutoStartExists(u"Label"));
    EXPECT_TRUE(DeleteAutoStart(u"Label")) << "deleting what is gone succeeds";
}

TEST_F(AutoStartTest, TheExecLineKeepsSpecialCharactersAsTheyAre) {
    // Quoting: '"', '`', '$' and '\' escaped, '%' doubled (field codes),
    // then every '\' of the value doubled.
    ASSERT_TRUE(CreateAutoStart(u"Odd", u"/opt/my ktr/ZRT45SM", "a\"b$c`d\\e%f;p;drex;"));
    // Traced for the backslash: quoting turns one into two, and the value's own escaping turns
    // those into four. The '"' becomes \" and then \\", while '%' only doubles.
    EXPECT_NE(Entry(u"Odd").find("\nExec=\"/opt/my ktr/ZRT45SM\" \"a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f;p;drex;\"\n"),
              std::string::npos)
        << Entry(u"Odd");
    EXPECT_FALSE(CreateAutoStart(u"Line", u"/opt/ZRT45SM", "a\nExec=evil"))
        << "a line break would add a key of its own";
    EXPECT_FALSE(CreateAutoStart(u"Long", u"/" + std::u16string(300, u'x'), "a;b;drex;"))
        << "paths of 260 characters or more are refused";
    // A refused entry must leave no file behind either.
    EXPECT_FALSE(AutoStartExists(u"Line"));
}

} // namespace
} // namespace ktr::port
