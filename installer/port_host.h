// The installer's Host on the platform's ports: message boxes (questions on
// the terminal on this machine), the shell's folders and shortcuts, and
// the running program and its copies.
#pragma once

#include "installer/installer.h"

namespace ktr::installer {

class PortHost final : public Host {
public:
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShowInformation(const std::string& text, const std::string& caption) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    bool HasAdministratorRights() override;
    std::optional<std::vector<std::filesystem::path>> PendingRestartRenames() override;
    Folders SystemFolders() override;
    std::filesystem::path TemporaryFolder() override;
    std::filesystem::path ProgramPath() override;
    std::filesystem::path ShortcutFileName(const std::string& name) override;
    bool CreateShortcut(const std::filesystem::path& file, const std::filesystem::path& target,
                        const std::filesystem::path& workingFolder, std::string_view argument) override;
    void RefreshDesktop() override;
    bool FileInUse(const std::filesystem::path& file) override;
    std::optional<FileUser> FindFileUser(const std::filesystem::path& file) override;
    bool StartProgram(const std::filesystem::path& program, std::string_view switchText) override;
    void DeleteAtRestart(const std::filesystem::path& file) override;
};

} // namespace ktr::installer
