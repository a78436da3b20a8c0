// The shell port on this machine: XDG folders and .desktop entries.
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/run_ktr.h" // ReadFileText

namespace ktr::port {
namespace {

namespace fs = std::filesystem;

TEST(ShellPort, XdgFolders) {
    ::setenv("HOME", "/home/p", 1);
    ::setenv("XDG_DATA_HOME", "/data", 1);
    ::setenv("XDG_CONFIG_HOME", "/config", 1);
    ::setenv("XDG_DESKTOP_DIR", "$HOME/Schreibtisch", 1);
    ::setenv("TMPDIR", "relative", 1);
    EXPECT_EQ(ShellFolderPath(ShellFolder::ProgramFiles), u"/data");
    EXPECT_EQ(ShellFolderPath(ShellFolder::SystemDriveRoot), u"/home/p");
    EXPECT_EQ(ShellFolderPath(ShellFolder::CommonPrograms), u"/data/applications");
    // No shell expands the value set above, so ShellFolderPath itself has to replace $HOME with
    // /home/p.
    EXPECT_EQ(ShellFolderPath(ShellFolder::CommonDesktop), u"/home/p/Schreibtisch");
    EXPECT_EQ(ShellFolderPath(ShellFolder::UserStartup), u"/config/autostart");
    EXPECT_EQ(ShellFolderPath(ShellFolder::Temporary), u"/tmp") << "only an absolute TMPDIR counts";
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DESKTOP_DIR");
    ::unsetenv("TMPDIR");
    // With XDG_DATA_HOME and XDG_DESKTOP_DIR gone, both folders fall back to places under HOME.
    EXPECT_EQ(ShellFolderPath(ShellFolder::CommonPrograms), u"/home/p/.local/share/applications");
    EXPECT_EQ(ShellFolderPath(ShellFolder::CommonDesktop), u"/home/p/Desktop");
}

TEST(ShellPort, DesktopEntryQuotesTargetAndArguments) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("shell-port-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / fs::path(ShortcutFileName(u"Status Monitor"));
    EXPECT_EQ(file.filename(), "Status Monitor.desktop");
    ASSERT_TRUE(CreateShortcut(file.u16string(),
                               {u"/opt/My $Apps/monitor", u"/opt/My $Apps", {u"/startmenu", u"100% \"label\""}}))
        << ShellError();
    // Two layers of escaping meet in the Exec line. Inside the quotes a dollar or quote mark gets
    // a backslash, and that backslash is then doubled, so the file holds two backslashes before
    // $Apps. A percent sign becomes two. Path takes no quoting, so its dollar stays bare.
    EXPECT_EQ(test::ReadFileText(file),
              "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Status Monitor\n"
              "Exec=\"/opt/My \\\\$Apps/monitor\" \"/startmenu\" \"100%% \\\\\"label\\\\\"\"\n"
              "Path=/opt/My $Apps\nTerminal=false\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IXUSR, 0u);
    // The folder exists here, so it is the .lnk ending that makes the call fail; the next call has
    // the right ending but no folder.
    EXPECT_FALSE(CreateShortcut((folder / "x.lnk").u16string(), {u"/bin/true", u"", {}}));
    EXPECT_FALSE(CreateShortcut((folder / "no-folder/x.desktop").u16string(), {u"/bin/true", u"", {}}));
    fs::remove_all(folder);
}

} // namespace
} // namespace ktr::port
