// The shell's folders and shortcuts: where programs, the start menu, the
// desktop and the user's start-up entries live, and shortcuts placed in
// them. On Windows these are the system's known folders and shell links
// (".lnk"); on this machine the XDG folders and ".desktop" entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ktr::port {

enum class ShellFolder {
    ProgramFiles,    // where programs are installed
    SystemDriveRoot, // the root of the drive that holds the system
    CommonPrograms,  // the start menu's programs
    CommonDesktop,   // the desktop
    UserStartup,     // programs started when the user logs on
    Temporary,       // the temporary folder
};

// The folder's path; empty when it cannot be found.
std::u16string ShellFolderPath(ShellFolder folder);

// The file name a shortcut called `name` has on this platform.
std::u16string ShortcutFileName(std::u16string_view name);

struct Shortcut {
    std::u16string target;                 // the program or file it starts
    std::u16string workingFolder;          // may be empty
    std::vector<std::u16string> arguments; // each handed over as one argument
};

// Writes the shortcut to `file` (a path ending in ShortcutFileName's
// extension), replacing one that is there. false, with ShellError() set,
// when it cannot be written.
bool CreateShortcut(std::u16string_view file, const Shortcut& shortcut);

// Has the desktop show its files afresh (new and removed shortcuts).
void RefreshDesktop();

// Why this thread's last shell call failed.
std::string ShellError();

} // namespace ktr::port
