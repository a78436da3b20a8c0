/*
 * Carries the installer's requests over to the platform functions and converts the types on the
 * way. Text passes from UTF-8 through FromUtf8 and paths go over as UTF-16, while folder names
 * that come back become filesystem paths. The class keeps no data between calls. Where the
 * platform has no answer, its empty optional is handed on as nullopt, so the installer can tell
 * that apart from an empty result.
 */
#include "installer/port_host.h"

#include "platform/message_box.h"
#include "platform/setup_system.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace ktr::installer {

namespace fs = std::filesystem;

bool PortHost::AskYesNo(const std::string& text, const std::string& caption) {
    return port::AskPerson(FromUtf8(text), FromUtf8(caption), port::kStyleYesNo) == port::kChoseYes;
}

void PortHost::ShowInformation(const std::string& text, const std::string& caption) {
    port::AskPerson(FromUtf8(text), FromUtf8(caption), port::kStyleOk | port::kStyleInformation);
}

void PortHost::ShowError(const std::string& text, const std::string& caption) {
    port::AskPerson(FromUtf8(text), FromUtf8(caption), port::kStyleOk | port::kStyleError);
}

bool PortHost::HasAdministratorRights() { return port::HasAdministratorRights(); }

std::optional<std::vector<fs::path>> PortHost::PendingRestartRenames() {
    const auto pending = port::PendingRestartRenames();
    // Nullopt must not turn into an empty list: an empty list means that no renames wait, while
    // the tests have the installer refuse with its restart message on nullopt.
    if (!pending) return std::nullopt;
    return std::vector<fs::path>(pending->begin(), pending->end());
}

Folders PortHost::SystemFolders() {
    // The paths fill Folders by position, so their order must follow its members: a swapped pair
    // still compiles but sends files to the wrong folder.
    return Folders{fs::path(port::ShellFolderPath(port::ShellFolder::ProgramFiles)),
                   fs::path(port::ShellFolderPath(port::ShellFolder::SystemDriveRoot)),
                   fs::path(port::ShellFolderPath(port::ShellFolder::CommonPrograms)),
                   fs::path(port::ShellFolderPath(port::ShellFolder::CommonDesktop))};
}

fs::path PortHost::TemporaryFolder() { return fs::path(port::ShellFolderPath(port::ShellFolder::Temporary)); }

fs::path PortHost::ProgramPath() { return fs::path(port::RunningProgramPath()); }

fs::path PortHost::ShortcutFileName(const std::string& name) {
    return fs::path(port::ShortcutFileName(FromUtf8(name)));
}

bool PortHost::CreateShortcut(const fs::path& file, const fs::path& target, const fs::path& workingFolder,
                              std::string_view argument) {
    port::Shortcut shortcut{target.u16string(), workingFolder.u16string(), {}};
    // An empty argument adds nothing; pushed anyway, it would stand as an empty string among the
    // target's arguments.
    if (!argument.empty()) shortcut.arguments.push_back(FromUtf8(argument));
    return port::CreateShortcut(file.u16string(), shortcut);
}

void PortHost::RefreshDesktop() { port::RefreshDesktop(); }

bool PortHost::FileInUse(const fs::path& file) { return port::FileInUse(file.u16string()); }

std::optional<FileUser> PortHost::FindFileUser(const fs::path& file) {
    const auto user = port::FindFileUser(file.u16string());
    if (!user) return std::nullopt;
    return FileUser{user->processId, ToUtf8(user->program), user->arguments};
}

bool PortHost::StartProgram(const fs::path& program, std::string_view switchText) {
    return port::StartProgramWithSwitch(program.u16string(), switchText);
}

void PortHost::DeleteAtRestart(const fs::path& file) { port::DeleteAtRestart(file.u16string()); }

} // namespace ktr::installer
