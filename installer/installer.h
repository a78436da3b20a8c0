// The installer's three roles: install (or, when installed, hand over to
// the installed copy), hand over to a temporary copy ("/startmenu",
// "/installed"), and uninstall from that copy ("/temp"). Everything outside
// the files themselves goes through Host: the person, the system's
// folders, shortcuts and programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/settings_file.h"

namespace ktr::installer {

inline constexpr char kSwitchStartMenu[] = "/startmenu";
inline constexpr char kSwitchTemp[] = "/temp";
inline constexpr char kSwitchInstalled[] = "/installed";

// The program's own texts (its string table: 1 and 110).
inline constexpr char kTextSettingsNotFound[] = "Setting files cannot be found.";
inline constexpr char kCaptionError[] = "Error";

enum class Role { Install, StartMenu, Temp, Installed };
// Each switch is looked for anywhere in the command line, in this order:
// "/startmenu", "/temp", "/installed".
Role RoleOf(std::string_view commandLine);

// A process found holding a file: its id, its program's file name and
// the arguments it was started with.
struct FileUser {
    std::uint32_t processId = 0;
    std::string program;
    std::vector<std::string> arguments;
};

// One line naming it for the person: "In use by process 812 (ZRT45SM) for
// printer 'Shop' on port socket://10.0.0.5:9100." - the printer and port
// when its last argument is the status monitor's line, printer;port;mode;
// (read from the right, so that the printer's name may hold a semicolon).
std::string DescribeFileUser(const FileUser& user);

class Host {
public:
    virtual ~Host() = default;
    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Message boxes; text and caption are UTF-8.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    virtual void ShowInformation(const std::string& text, const std::string& caption) = 0;
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;

    virtual bool HasAdministratorRights() = 0;
    // nullopt when the list cannot be read.
    virtual std::optional<std::vector<std::filesystem::path>> PendingRestartRenames() = 0;

    // The system's folders; TemporaryFolder for the hand-over copy.
    virtual Folders SystemFolders() = 0;
    virtual std::filesystem::path TemporaryFolder() = 0;
    virtual std::filesystem::path ProgramPath() = 0;

    // A shortcut's file name on this platform, and writing one.
    virtual std::filesystem::path ShortcutFileName(const std::string& name) = 0;
    virtual bool CreateShortcut(const std::filesystem::path& file, const std::filesystem::path& target,
                                const std::filesystem::path& workingFolder, std::string_view argument) = 0;
    virtual void RefreshDesktop() = 0;

    virtual bool FileInUse(const std::filesystem::path& file) = 0;
    // The running process that has `file` as its program or holds it open;
    // nullopt when none is known.
    virtual std::optional<FileUser> FindFileUser(const std::filesystem::path& file) = 0;
    virtual bool StartProgram(const std::filesystem::path& program, std::string_view switchText) = 0;
    virtual void DeleteAtRestart(const std::filesystem::path& file) = 0;
};

// Runs the role the command line selects with the settings file beside the
// running program. Every outcome is shown to the person; the exit code is
// always 0.
int RunInstaller(Host& host, std::string_view commandLine);

} // namespace ktr::installer
