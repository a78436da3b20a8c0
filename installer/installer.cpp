/*
 * Installs and removes a set of files with their shortcuts, choosing the part to play from the
 * command line. RunInstaller reads the settings beside the program, rejects bad names and hands
 * over to a Run object, whose Start checks the system before it picks a role. Removal passes
 * through several processes: the installed copy asks, copies itself and the settings to the
 * temporary folder and starts that copy with another switch, and the copy does the deleting. The
 * path helpers above Run do the file work for each role. Problems are shown through Host, and the
 * result is 0 either way.
 */
#include "installer/installer.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "platform/text.h"

namespace ktr::installer {

namespace fs = std::filesystem;

namespace {

// A plain file name from the settings (CheckNames has made sure it is one).
fs::path Name(const std::string& value) { return fs::path(FromUtf8(value)); }

// Folds only A to Z: 'Q' becomes 'q', but an accented capital stays as it is and must match
// exactly.
char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Whether `entry` ends with `path`, letters compared without case (the
// restart list's entries carry a prefix such as "\??\").
bool EndsWith(const fs::path& entry, const fs::path& path) {
    const std::u16string e = entry.u16string();
    const std::u16string p = path.u16string();
    return !p.empty() && e.size() >= p.size() &&
           std::equal(p.begin(), p.end(), e.end() - static_cast<std::ptrdiff_t>(p.size()),
                      [](char16_t a, char16_t b) { return Folded(a) == Folded(b); });
}

// Makes `file` writable (the normal attributes) and deletes it; true when
// it is gone.
bool ResetAndDelete(const fs::path& file) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as a
    // file to delete.
    if (!fs::exists(fs::symlink_status(file, error))) return true;
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, error);
    // Overwrites any error left by the permission change, so the result depends on the removal
    // alone.
    fs::remove(file, error);
    return !error;
}

bool CopyOver(const fs::path& source, const fs::path& target) {
    std::error_code error;
    if (fs::equivalent(source, target, error)) return true; // already there: deleting it would lose it
    // copy_file has no overwrite option here and fails on an existing target, so the old file has
    // to go first, even a read-only one.
    if (!ResetAndDelete(target)) return false;
    return fs::copy_file(source, target, error) && !error;
}

// Whether `folder` lies below `base` (not `base` itself).
bool IsBelow(const fs::path& folder, const fs::path& base) {
    // The comparison is by text after "." and ".." are folded away; links are not resolved and
    // neither folder need exist.
    const fs::path f = folder.lexically_normal();
    const fs::path b = base.lexically_normal();
    auto fi = f.begin();
    // Goes element by element, not by characters: "/pfx/A" is not below "/pf", because "pfx"
    // differs from "pf".
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++fi) {
        if (bi->empty() && std::next(bi) == b.end()) break; // a trailing separator
        if (fi == f.end() || *fi != *bi) return false;
    }
    // `folder` must have a real element left over. "/pf" and "/pf/" are both not below "/pf";
    // "/pf/A" is.
    return fi != f.end() && !fi->empty();
}

// Removes `folder` and then each folder above it while they are empty,
// never `base` or anything above it.
void RemoveEmptyFolders(fs::path folder, const fs::path& base) {
    std::error_code error;
    // With base "/pf" and folder "/pf/A/B", B goes, then A, and the loop ends at "/pf". A folder
    // that still holds something, or is already missing, ends the climb there.
    while (IsBelow(folder, base)) {
        if (!fs::is_directory(folder, error) || !fs::is_empty(folder, error)) return;
        if (!fs::remove(folder, error)) return;
        folder = folder.parent_path();
    }
}

// One run of the installer. It keeps references to the host and the settings, so both must outlive
// it.
class Run {
public:
    Run(Host& host, const Settings& settings, const fs::path& program)
        : host_(host),
          s_(settings),
          program_(program),
          here_(program.parent_path()),
          layout_(MakeLayout(settings, host.SystemFolders())),
          installedExe_(layout_.installFolder / Name(s_.exe)),
          installedIni_(layout_.installFolder / Name(s_.ini)) {}

    int Start(std::string_view commandLine) {
        const Folders folders = host_.SystemFolders();
        // An empty path is not absolute either, so a folder the system could not name stops here
        // and does not turn into one relative to the current folder.
        for (const fs::path& folder : {BaseFolder(), folders.programs, folders.desktop}) {
            if (!folder.is_absolute()) return Failed("the system's folders cannot be found");
        }
        if (!host_.HasAdministratorRights()) return Error(s_.msgAuthority);
        const auto pending = host_.PendingRestartRenames();
        // An unreadable list is treated like a pending change: the person is asked to restart.
        if (!pending) return Error(s_.msgReboot);
        // A rename or deletion still waiting for the restart would hit freshly installed files of
        // the same name, so every role waits until it is done.
        for (const fs::path& entry : *pending) {
            if (EndsWith(entry, installedExe_) || EndsWith(entry, installedIni_)) return Error(s_.msgReboot);
        }
        switch (RoleOf(commandLine)) {
        case Role::StartMenu: return HandOver(s_.msgStartUninstall);
        case Role::Installed: return HandOver(s_.msgStartUninstall2);
        case Role::Temp: return Uninstall();
        case Role::Install: break;
        }
        std::error_code error;
        // Both files must be present to count as installed. With only one of them, the run falls
        // through to Install, which replaces what is there.
        if (fs::is_regular_file(installedExe_, error) && fs::is_regular_file(installedIni_, error)) {
            if (!host_.StartProgram(installedExe_, kSwitchInstalled))
                return Failed("cannot start " + Shown(installedExe_));
            return 0;
        }
        return Install();
    }

private:
    // Returns the exit code, so that callers can show the message and leave in one statement.
    int Error(const std::string& message) {
        host_.ShowError(MessageText(message), s_.printer);
        return 0;
    }
    // A failure the settings file has no message for.
    int Failed(const std::string& what) {
        host_.ShowError(what, s_.printer);
        return 0;
    }
    fs::path BaseFolder() {
        return s_.installPoint.empty() ? host_.SystemFolders().windowsDriveRoot : host_.SystemFolders().programFiles;
    }
    static std::string Shown(const fs::path& path) { return ToUtf8(path.u16string()); }

    // The optional files that the settings name. The pointers lead into `s_` and stay valid as
    // long as the settings do.
    std::vector<const std::string*> Payload() const {
        std::vector<const std::string*> names;
        for (const std::string* name : {&s_.file1, &s_.file2}) {
            if (!name->empty()) names.push_back(name);
        }
        return names;
    }

    bool Shortcut(const fs::path& folder, const std::string& name, const fs::path& target, std::string_view argument) {
        return host_.CreateShortcut(folder / host_.ShortcutFileName(name), target, layout_.installFolder, argument);
    }

    int Install() {
        if (!host_.AskYesNo(MessageText(s_.msgStartInstall), s_.printer)) return 0;
        std::error_code error;
        // Checked before anything is created, so an incomplete source folder leaves the system
        // untouched.
        for (const std::string* name : {&s_.file1, &s_.file2, &s_.ini}) {
            if (!name->empty() && !fs::is_regular_file(here_ / Name(*name), error)) return Error(s_.msgNotFoundFiles);
        }
        fs::create_directories(layout_.installFolder, error);
        if (error) return Failed("cannot create " + Shown(layout_.installFolder));

        // The running program is copied under the name the settings give it, which may differ from
        // its present file name; the uninstall shortcut and the hand-over start it by that name.
        std::vector<std::pair<fs::path, const std::string*>> copies{{program_, &s_.exe},
                                                                    {here_ / Name(s_.ini), &s_.ini}};
        for (const std::string* name : Payload()) copies.emplace_back(here_ / Name(*name), name);
        for (const auto& [source, name] : copies) {
            if (!CopyOver(source, layout_.installFolder / Name(*name)))
                return Failed("cannot copy " + Shown(source) + " to " + Shown(layout_.installFolder));
        }

        fs::create_directories(layout_.startMenuFolder, error);
        if (error) return Failed("cannot create " + Shown(layout_.startMenuFolder));
        // `linked` is tested before each further call, so after the first failure no more
        // shortcuts are tried. An empty shortcut name means none is wanted and counts as success.
        bool linked = s_.uninstallShortcut.empty() ||
                      Shortcut(layout_.startMenuFolder, s_.uninstallShortcut, installedExe_, kSwitchStartMenu);
        const std::pair<const std::string*, const std::string*> payloadLinks[] = {{&s_.file1, &s_.file1Shortcut},
                                                                                  {&s_.file2, &s_.file2Shortcut}};
        for (const auto& [file, link] : payloadLinks) {
            if (file->empty() || link->empty()) continue;
            linked = linked && Shortcut(layout_.startMenuFolder, *link, layout_.installFolder / Name(*file), {});
        }
        if (!linked) return Failed("cannot create the shortcuts in " + Shown(layout_.startMenuFolder));

        if (host_.AskYesNo(MessageText(s_.msgDesktopShortcuts), s_.printer)) {
            if (!s_.desktop.empty()) fs::create_directories(layout_.desktopFolder, error);
            for (const auto& [file, link] : payloadLinks) {
                if (file->empty() || link->empty()) continue;
                linked = linked && Shortcut(layout_.desktopFolder, DesktopShortcutName(s_, *link),
                                            layout_.installFolder / Name(*file), {});
            }
            if (!linked) return Failed("cannot create the shortcuts in " + Shown(layout_.desktopFolder));
        }
        host_.RefreshDesktop();
        host_.ShowInformation(MessageText(s_.msgFinishInstall), s_.printer);
        return 0;
    }

    int HandOver(const std::string& question) {
        if (!host_.AskYesNo(MessageText(question), s_.printer)) return 0;
        const fs::path temporary = host_.TemporaryFolder();
        const fs::path tempIni = temporary / Name(s_.ini);
        const fs::path tempExe = temporary / Name(s_.exe);
        if (temporary.empty() || !CopyOver(here_ / kSettingsFileName, tempIni))
            return Failed("cannot copy the settings file to " + Shown(temporary));
        if (!CopyOver(program_, tempExe)) {
            // Takes back the settings file copied a moment ago, so a failed hand-over leaves no
            // stray half in the temporary folder.
            ResetAndDelete(tempIni);
            return Failed("cannot copy " + Shown(program_) + " to " + Shown(temporary));
        }
        if (!host_.StartProgram(tempExe, kSwitchTemp)) return Failed("cannot start " + Shown(tempExe));
        return 0;
    }

    int Uninstall() {
        // Every installed file is checked before any is removed: one in use
        // leaves the installation whole.
        std::error_code error;
        std::vector<fs::path> files;
        for (const std::string* name : {&s_.ini, &s_.file1, &s_.file2}) {
            if (name->empty()) continue;
            const fs::path file = layout_.installFolder / Name(*name);
            if (!fs::exists(file, error)) continue;
            if (host_.FileInUse(file)) {
                std::string text = MessageText(s_.msgUninstallError);
                if (const auto user = host_.FindFileUser(file)) text += DescribeFileUser(*user) + "\n";
                host_.ShowInformation(text, s_.printer);
                return 0;
            }
            files.push_back(file);
        }
        // The settings file comes first in the list and the program goes after it. Once either is
        // gone, a later start no longer takes this for a complete installation.
        for (const fs::path& file : files) ResetAndDelete(file);
        ResetAndDelete(installedExe_);
        const fs::path base =
            s_.installPoint.empty() ? host_.SystemFolders().windowsDriveRoot : host_.SystemFolders().programFiles;
        // Stops at the first folder that still holds something, so files the person added there
        // keep their folder.
        RemoveEmptyFolders(layout_.installFolder, base);

        for (const std::string* link : {&s_.file1Shortcut, &s_.file2Shortcut, &s_.uninstallShortcut}) {
            if (!link->empty()) ResetAndDelete(layout_.startMenuFolder / host_.ShortcutFileName(*link));
        }
        RemoveEmptyFolders(layout_.startMenuFolder, host_.SystemFolders().programs);

        // Tried even if the person declined desktop shortcuts; a missing file counts as deleted.
        for (const std::string* link : {&s_.file1Shortcut, &s_.file2Shortcut}) {
            if (!link->empty())
                ResetAndDelete(layout_.desktopFolder / host_.ShortcutFileName(DesktopShortcutName(s_, *link)));
        }
        if (!s_.desktop.empty()) RemoveEmptyFolders(layout_.desktopFolder, host_.SystemFolders().desktop);

        host_.RefreshDesktop();
        host_.ShowInformation(MessageText(s_.msgFinishUninstall), s_.printer);
        // Only the temporary copy removes itself and its settings file.
        if (fs::equivalent(here_, host_.TemporaryFolder(), error)) {
            // The settings file can go at once, but the program is still running and Windows does
            // not delete a running program's file, so that is left to the restart.
            ResetAndDelete(here_ / Name(s_.ini));
            host_.DeleteAtRestart(program_);
        }
        return 0;
    }

    Host& host_;
    const Settings& s_;
    fs::path program_, here_;
    // Members are initialised in the order declared here: `layout_` must stay above the two
    // installed paths, which are built from it, and `program_` above `here_`.
    Layout layout_;
    fs::path installedExe_, installedIni_;
};

} // namespace

// No switch is contained in another, so the order matters only when several are present: "/temp
// /startmenu" gives StartMenu.
Role RoleOf(std::string_view commandLine) {
    if (commandLine.find(kSwitchStartMenu) != std::string_view::npos) return Role::StartMenu;
    if (commandLine.find(kSwitchTemp) != std::string_view::npos) return Role::Temp;
    if (commandLine.find(kSwitchInstalled) != std::string_view::npos) return Role::Installed;
    return Role::Install;
}

std::string DescribeFileUser(const FileUser& user) {
    std::string line = "In use by process " + std::to_string(user.processId) + " (" + user.program + ")";
    if (!user.arguments.empty()) {
        std::string_view fields = user.arguments.back();
        // For "Shop;A;LPT1;2;" the closing semicolon is dropped, the last one left (at 11) cuts
        // off the mode, and the last one in "Shop;A;LPT1" (at 6) parts printer "Shop;A" from port
        // "LPT1". Without a semicolon before the mode, `names` is empty and the printer part is
        // left out, as it is when the printer's name is empty.
        if (!fields.empty() && fields.back() == ';') fields.remove_suffix(1);
        const std::size_t modeAt = fields.rfind(';');
        const std::string_view names = fields.substr(0, modeAt == std::string_view::npos ? 0 : modeAt);
        if (const std::size_t portAt = names.rfind(';'); portAt != std::string_view::npos && portAt > 0) {
            line += " for printer '" + std::string(names.substr(0, portAt)) + "' on port " +
                    std::string(names.substr(portAt + 1));
        }
    }
    return line + ".";
}

int RunInstaller(Host& host, std::string_view commandLine) {
    const fs::path program = host.ProgramPath();
    const std::optional<Settings> settings = ReadSettingsFile(program.parent_path() / kSettingsFileName);
    // With an empty program path the settings were looked for in the current folder, so whatever
    // was found there is not used.
    if (program.empty() || !settings) {
        host.ShowError(kTextSettingsNotFound, kCaptionError);
        return 0;
    }
    // A name that would lead out of its folder: nothing is made or removed.
    if (const std::string refused = CheckNames(*settings); !refused.empty()) {
        host.ShowError(refused, settings->printer.empty() ? std::string(kCaptionError) : settings->printer);
        return 0;
    }
    // The names must have passed CheckNames by now, since the constructor already joins them to
    // the system's folders.
    return Run(host, *settings, program).Start(commandLine);
}

} // namespace ktr::installer
