// The installer program itself on this machine: install, reinstall and
// uninstall through the temporary copy, with the XDG folders of a
// temporary home and the answers typed on standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/bin_dir.h"
#include "tests/support/run_ktr.h" // ReadFileText
#include "tests/support/stand_in_program.h"

namespace {

namespace fs = std::filesystem;

// INSTALL and STARTMENU are empty, so files and start menu entries lie directly in the printer's
// folders. FILE2 is empty too, which leaves one payload file beside the program and its settings.
// The raw string keeps "\n" as two characters, as a settings file holds it.
constexpr char kSettings[] = R"([INFO]
COMPANYNAME=Prismalane
[PRINTER_NAME]
PRINTER=KTR-9100E
[DIR_NAME]
INSTALL=
STARTMENU=
DESKTOP=Labels
INSTALLPOINT=1
[FILE_NAME]
EXE=installer
INI=setting.ini
FILE1=monitor
FILE2=
[SH_NAME]
SH_UNINST_MANUAL=Uninstall
FILE1=Status Monitor
[MSG]
MSG_DKS=Desktop shortcuts?
MSG_START_INST=Install?
MSG_START_UNINST=Uninstall?
MSG_START_UNINST2=Installed already.\nUninstall?
MSG_FINISH_INST=Installed.
MSG_FINISH_UNINST=Uninstalled.
MSG_UNINST_ERROR=A file is in use.
MSG_NOT_FOUND_FILES=Files are missing.
)";

class InstallerProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the path, so leftovers are removed first.
        root_ = fs::temp_directory_path() / ("installer-program-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        for (const char* f : {"home", "data", "desktop", "tmp", "media"}) fs::create_directories(root_ / f);
        fs::copy_file(ktr::test::BinDir() / "installer", root_ / "media/installer");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before an installer reads it.
        std::ofstream(root_ / "media/setting.ini") << kSettings;
        std::ofstream(root_ / "media/monitor") << "#!/bin/sh\n";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs `program` with `argument`, the answers on standard input; the
    // output is read to its end, which comes when the temporary copy too
    // has finished.
    std::string Run(const fs::path& program, const std::string& argument, const std::string& answers) {
        // Answers come from a file so that a question too many meets the end of input instead of
        // waiting for someone to type.
        const fs::path input = root_ / "answers";
        std::ofstream(input) << answers;
        int out[2];
        if (::pipe(out) != 0) return {};
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("HOME", (root_ / "home").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
            ::setenv("XDG_DESKTOP_DIR", (root_ / "desktop").c_str(), 1);
            ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
            // Output and errors go into the same pipe, so the returned text has both.
            const int in = ::open(input.c_str(), O_RDONLY);
            ::dup2(in, 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(out[0]);
            // execv wants writable strings, hence the copy. With an empty argument the null
            // pointer ends the list early and the program sees no argument at all.
            std::string arg = argument;
            char* argv[] = {const_cast<char*>(program.c_str()), arg.empty() ? nullptr : arg.data(), nullptr};
            ::execv(program.c_str(), argv);
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent's write end is closed by now; left open, it would keep read from ever
        // returning 0 and the loop below would hang.
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // This is the status of the started program, not of copies it starts in turn. A failed
        // execv shows up here as 127.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
        return text;
    }
    // Lists folders as well as files, with names relative to root_, so the counts in the tests
    // include both.
    std::set<std::string> Tree(const std::string& under) const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root_ / under))
            names.insert(fs::relative(e.path(), root_).generic_string());
        return names;
    }

    fs::path root_;
};

TEST_F(InstallerProgram, InstallReinstallAndUninstallThroughTheTemporaryCopy) {
    const std::string installed = (root_ / "data/Prismalane/KTR-9100E").string();
    // The first "y" accepts the installation, the second the desktop shortcuts.
    std::string out = Run(root_ / "media/installer", "", "y\ny\n");
    EXPECT_NE(out.find("[KTR-9100E] Install?\n(y/n)"), std::string::npos) << out;
    EXPECT_NE(out.find("[KTR-9100E] Installed.\n"), std::string::npos) << out;
    // Nine entries: four folders, three files and two shortcuts. The later checks for 9 mean that
    // this set is still whole.
    EXPECT_EQ(Tree("data"),
              (std::set<std::string>{"data/Prismalane", "data/Prismalane/KTR-9100E",
                                     "data/Prismalane/KTR-9100E/installer", "data/Prismalane/KTR-9100E/setting.ini",
                                     "data/Prismalane/KTR-9100E/monitor", "data/applications",
                                     "data/applications/KTR-9100E", "data/applications/KTR-9100E/Uninstall.desktop",
                                     "data/applications/KTR-9100E/Status Monitor.desktop"}));
    const std::string uninstall = ktr::test::ReadFileText(root_ / "data/applications/KTR-9100E/Uninstall.desktop");
    // The switch is a quoted argument of its own. The monitor's line below ends right after the
    // program, as its shortcut has no argument.
    EXPECT_NE(uninstall.find("Exec=\"" + installed + "/installer\" \"/startmenu\"\n"), std::string::npos) << uninstall;
    EXPECT_NE(uninstall.find("Path=" + installed + "\n"), std::string::npos) << uninstall;
    const std::string desktop = ktr::test::ReadFileText(root_ / "desktop/Labels/KTR-9100E Status Monitor.desktop");
    EXPECT_NE(desktop.find("Exec=\"" + installed + "/monitor\"\n"), std::string::npos) << desktop;

    // Again from the media: the installed copy asks, and on No nothing changes.
    out = Run(root_ / "media/installer", "", "n\n");
    EXPECT_NE(out.find("[KTR-9100E] Installed already.\nUninstall?\n"), std::string::npos) << out;
    EXPECT_EQ(Tree("data").size(), 9u);

    // A file held by another process stops the uninstall.
    const int held = ::open((root_ / "data/Prismalane/KTR-9100E/monitor").c_str(), O_RDONLY);
    // The lock lasts until the descriptor is closed after the run, which is why the same command
    // can succeed in the next step.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    out = Run(root_ / "data/Prismalane/KTR-9100E/installer", "/startmenu", "y\n");
    ::close(held);
    // A refusal is a normal end too: Run expects exit status 0 here as well.
    EXPECT_NE(out.find("[KTR-9100E] A file is in use.\n"), std::string::npos) << out;
    EXPECT_EQ(Tree("data").size(), 9u);

    // The start menu's uninstall entry: the temporary copy removes it all,
    // then itself.
    out = Run(root_ / "data/Prismalane/KTR-9100E/installer", "/startmenu", "y\n");
    EXPECT_NE(out.find("[KTR-9100E] Uninstalled.\n"), std::string::npos) << out;
    // "data/applications" is the programs folder under which the settings' folders were made, not
    // one of them, so it stays.
    EXPECT_EQ(Tree("data"), std::set<std::string>{"data/applications"});
    EXPECT_TRUE(Tree("desktop").empty());
    // Can be checked at once because Run has waited for the temporary copy to finish.
    EXPECT_TRUE(Tree("tmp").empty());
}

// Covers No to the desktop question, then media that lack the file FILE1 names. The uninstall in
// between gives the second half an empty start.
TEST_F(InstallerProgram, DesktopShortcutsOffAndAMissingPayload) {
    Run(root_ / "media/installer", "", "y\nn\n");
    EXPECT_TRUE(Tree("desktop").empty());
    // The printer's folder and its two shortcuts: No to the desktop question leaves the start menu
    // entries alone.
    EXPECT_EQ(Tree("data/applications").size(), 3u);
    Run(root_ / "data/Prismalane/KTR-9100E/installer", "/startmenu", "y\n");
    EXPECT_EQ(Tree("data"), std::set<std::string>{"data/applications"});

    fs::remove(root_ / "media/monitor");
    const std::string out = Run(root_ / "media/installer", "", "y\ny\n");
    EXPECT_NE(out.find("[KTR-9100E] Files are missing.\n"), std::string::npos) << out;
    // The same tree as after the uninstall, so the missing file was noticed before the first copy
    // was made.
    EXPECT_EQ(Tree("data"), std::set<std::string>{"data/applications"});
}

TEST_F(InstallerProgram, AnEscapingPathIsRefused) {
    std::string settings = kSettings;
    // 10 is the length of "STARTMENU=". From data/applications/KTR-9100E three steps up lead to
    // root_, so the path would end in "home", which is checked below.
    settings.replace(settings.find("STARTMENU="), 10, "STARTMENU=../../../home");
    std::ofstream(root_ / "media/setting.ini") << settings;
    const std::string out = Run(root_ / "media/installer", "", "y\ny\n");
    EXPECT_NE(out.find("STARTMENU \"../../../home\" would leave the folder it belongs in"), std::string::npos) << out;
    // Not even "applications" is there: the names are refused before a folder is made.
    EXPECT_TRUE(Tree("data").empty());
    EXPECT_TRUE(Tree("home").empty());
}

// Bytes that are no text in a name (an encoded lone surrogate) are the
// settings file's fault, told as such: the installer ends normally with
// nothing copied and no shortcut made.
TEST_F(InstallerProgram, ANameThatIsNoTextIsRefused) {
    std::string settings = kSettings;
    settings.replace(settings.find("STARTMENU="), 10, "STARTMENU=Tools \xED\xA0\x80");
    std::ofstream(root_ / "media/setting.ini") << settings;
    const std::string out = Run(root_ / "media/installer", "", "y\ny\n");
    EXPECT_NE(out.find("the settings file's STARTMENU is not valid UTF-8 text"), std::string::npos) << out;
    // The valid start of the name, "Tools ", must not have led to a folder either.
    EXPECT_TRUE(Tree("data").empty());
}

// A running program among the installed files stops the uninstall, and
// the refusal names it: its process, and the printer and port of the
// status monitor's line.
TEST_F(InstallerProgram, ARunningMonitorStopsTheUninstallAndIsNamed) {
    Run(root_ / "media/installer", "", "y\ny\n");
    const fs::path folder = root_ / "data/Prismalane/KTR-9100E";
    // The argument has the form the refusal is read from, with the printer first and the port
    // second. The object lives to the end of the test, so the program is still running during the
    // uninstall.
    const ktr::test::StandInProgram monitor(folder, "monitor", {"KTR-9100E;socket://127.0.0.1:9;lmex;"});
    ASSERT_GT(monitor.pid(), 0);
    const std::string out = Run(folder / "installer", "/startmenu", "y\n");
    // The settings' message comes first, with the line break MessageText adds, and the holder
    // follows on a line of its own.
    EXPECT_NE(out.find("[KTR-9100E] A file is in use.\nIn use by process " + std::to_string(monitor.pid()) +
                       " (monitor) for printer 'KTR-9100E' on port socket://127.0.0.1:9.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Tree("data").size(), 9u);
}

} // namespace
