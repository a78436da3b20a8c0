// The installer's settings file ("setting.ini" beside the program): every
// key it reads, the message texts, and the folders they make. Values are
// 8-bit text, at most 259 characters each; a missing key reads as empty.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ktr::installer {

inline constexpr char kSettingsFileName[] = "setting.ini";
inline constexpr std::size_t kMaxValueChars = 259;

struct Settings {
    std::string companyName;                  // INFO COMPANYNAME
    std::string printer;                      // PRINTER_NAME PRINTER
    std::string install;                      // DIR_NAME INSTALL
    std::string startMenu;                    // DIR_NAME STARTMENU
    std::string desktop;                      // DIR_NAME DESKTOP
    std::string installPoint;                 // DIR_NAME INSTALLPOINT
    std::string exe;                          // FILE_NAME EXE
    std::string ini;                          // FILE_NAME INI
    std::string file1, file2;                 // FILE_NAME FILE1, FILE2
    std::string uninstallShortcut;            // SH_NAME SH_UNINST_MANUAL
    std::string file1Shortcut, file2Shortcut; // SH_NAME FILE1, FILE2
    std::string msgDesktopShortcuts, msgStartInstall, msgStartUninstall, msgStartUninstall2, msgFinishInstall,
        msgFinishUninstall, msgUninstallError, msgNotFoundFiles, msgAuthority, msgReboot; // MSG
};

// Reads the file's text in the private-profile form ([SECTION], KEY=VALUE,
// ";" comments). Values are cut to 259 characters.
Settings ParseSettings(std::string_view text);
// nullopt when the file cannot be read.
std::optional<Settings> ReadSettingsFile(const std::filesystem::path& file);

// A MSG value as shown: split at every backslash, a piece after a
// backslash starting with "n" loses it, each piece is followed by a line
// break ("\n" in the file becomes a line break).
std::string MessageText(std::string_view value);

// Why a settings file's names cannot be used; empty when they can. A name
// that would leave its base folder (an absolute path, a drive, "..", an
// empty path part) is refused, and file names must be plain names.
std::string CheckNames(const Settings& settings);

// The folders the settings make, under the system's folders.
struct Folders {
    std::filesystem::path programFiles;     // INSTALLPOINT set
    std::filesystem::path windowsDriveRoot; // INSTALLPOINT empty
    std::filesystem::path programs;         // the all-users programs (start menu) folder
    std::filesystem::path desktop;          // the all-users desktop
};
struct Layout {
    std::filesystem::path companyFolder, productFolder, installFolder;
    std::filesystem::path startMenuProductFolder, startMenuFolder;
    std::filesystem::path desktopFolder;
};
// `relative` (a settings value, its levels parted by "\\" or "/") inside
// `folder`. The value is one CheckNames accepted.
std::filesystem::path InFolder(const std::filesystem::path& folder, std::string_view relative);
Layout MakeLayout(const Settings& settings, const Folders& folders);

// A desktop shortcut's file name: PRINTER, a space, the shortcut's name.
std::string DesktopShortcutName(const Settings& settings, std::string_view shortcut);

} // namespace ktr::installer
