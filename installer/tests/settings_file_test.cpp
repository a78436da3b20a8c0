/*
 * Checks the way from the settings text to what the installer works with, without touching the
 * disk. ParseSettings turns the text into Settings, CheckNames returns an empty string or a
 * complaint about the names, MakeLayout joins the names to the system's folders, and MessageText
 * prepares a message for showing. Each test parses the same sample and changes only the fields it
 * is about.
 */
#include "installer/settings_file.h"

#include <gtest/gtest.h>

namespace ktr::installer {
namespace {

constexpr char kSample[] = R"([INFO]
COMPANYNAME=Prismalane
[PRINTER_NAME]
PRINTER=KTR-9100E
[DIR_NAME]
INSTALL=Monitor
STARTMENU=
DESKTOP=Labels
INSTALLPOINT=1
[FILE_NAME]
EXE=installer.exe
INI=setting.ini
FILE1=ZRT45SM.exe
FILE2=
[SH_NAME]
SH_UNINST_MANUAL=Uninstall
FILE1=Status Monitor
; a comment
[MSG]
MSG_START_INST=Install the status monitor?\nThe files go to the program folder.
MSG_NOT_FOUND_FILES=nothing to install
)";

TEST(InstallerSettings, EveryKeyAndTheFoldersTheyMake) {
    const Settings s = ParseSettings(kSample);
    EXPECT_EQ(s.companyName, "Prismalane");
    EXPECT_EQ(s.printer, "KTR-9100E");
    EXPECT_EQ(s.file1, "ZRT45SM.exe");
    EXPECT_EQ(s.file2, "");
    EXPECT_EQ(s.file1Shortcut, "Status Monitor") << "FILE1 of SH_NAME, not of FILE_NAME";
    EXPECT_EQ(s.msgAuthority, "") << "a missing key reads as empty";
    EXPECT_EQ(CheckNames(s), "");

    const Folders f{"/pf", "/c", "/programs", "/desktop"};
    Layout l = MakeLayout(s, f);
    EXPECT_EQ(l.installFolder, "/pf/Prismalane/KTR-9100E/Monitor");
    EXPECT_EQ(l.startMenuFolder, "/programs/KTR-9100E");
    EXPECT_EQ(l.desktopFolder, "/desktop/Labels");
    EXPECT_EQ(DesktopShortcutName(s, s.file1Shortcut), "KTR-9100E Status Monitor");
    // An empty INSTALLPOINT moves the installation from the program folder to the second folder,
    // and an empty INSTALL drops the last level.
    Settings rootInstall = s;
    rootInstall.installPoint.clear();
    rootInstall.install.clear();
    EXPECT_EQ(MakeLayout(rootInstall, f).installFolder, "/c/Prismalane/KTR-9100E") << "the Windows drive's root";

    // Longer values are cut, not refused: 300 characters come back as 259.
    EXPECT_EQ(ParseSettings("[DIR_NAME]\nINSTALL=" + std::string(300, 'x')).install.size(), 259u);
}

TEST(InstallerSettings, MessageTexts) {
    const Settings s = ParseSettings(kSample);
    EXPECT_EQ(MessageText(s.msgStartInstall), "Install the status monitor?\nThe files go to the program folder.\n");
    EXPECT_EQ(MessageText(s.msgNotFoundFiles), "nothing to install\n") << "the first piece keeps its n";
    // The text is a, two backslashes and b. It is split at each backslash into "a", an empty piece
    // and "b", and every piece ends in a line break.
    EXPECT_EQ(MessageText("a\\\\b"), "a\n\nb\n");
}

TEST(InstallerSettings, NamesThatWouldLeaveTheirFolderAreRefused) {
    // The values cover climbing out with "..", absolute paths, drive letters, folders inside a
    // file name and an empty level. "a\..\..\b" goes down one level and up two, so it ends outside
    // although it starts inside.
    for (auto [key, value] : {std::pair{"COMPANYNAME", ".."},
                              {"COMPANYNAME", "C:\\Windows"},
                              {"INSTALL", "a\\..\\..\\b"},
                              {"INSTALL", "/etc"},
                              {"FILE1", "..\\x.exe"},
                              {"FILE1", "sub\\x.exe"},
                              {"EXE", "D:x.exe"},
                              {"DESKTOP", "a\\\\b"}}) {
        Settings s = ParseSettings(kSample);
        // As a std::string the comparisons below compare the text and not the pointers.
        const std::string k = key;
        if (k == "COMPANYNAME") s.companyName = value;
        if (k == "INSTALL") s.install = value;
        if (k == "FILE1") s.file1 = value;
        if (k == "EXE") s.exe = value;
        if (k == "DESKTOP") s.desktop = value;
        EXPECT_NE(CheckNames(s), "") << key << "=" << value;
    }
    Settings s = ParseSettings(kSample);
    s.install = "Monitor\\Bin";
    EXPECT_EQ(CheckNames(s), "") << "a folder of two levels stays inside";
    // The program's own name is required, whereas the sample's empty FILE2 passes.
    s.exe.clear();
    EXPECT_NE(CheckNames(s), "");
}

} // namespace
} // namespace ktr::installer
