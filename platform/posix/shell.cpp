// The shell on this machine: the XDG folders (data home for programs, its
// "applications" folder for the start menu, the desktop folder of
// user-dirs.dirs, the autostart folder) and ".desktop" entries as
// shortcuts.
#include "platform/shell.h"

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/text.h"

namespace ktr::port {

namespace {

thread_local std::string shellError;

bool Fail(std::string what) {
    shellError = std::move(what);
    return false;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string Home() { return Environment("HOME"); }

// An XDG base folder: the variable when it holds an absolute path,
// otherwise HOME + the default.
std::string BaseFolder(const char* variable, const char* fallback) {
    std::string value = Environment(variable);
    if (!value.empty() && value.front() == '/') return value;
    const std::string home = Home();
    return home.empty() ? std::string() : home + "/" + fallback;
}

// XDG_DESKTOP_DIR from the environment or user-dirs.dirs ("$HOME/..." or an
// absolute path), else HOME/Desktop.
std::string DesktopFolder() {
    const std::string home = Home();
    const auto expand = [&](std::string value) -> std::string {
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) return home.empty() ? std::string() : home + value.substr(5);
        return value.empty() || value.front() != '/' ? std::string() : value;
    };
    if (std::string value = expand(Environment("XDG_DESKTOP_DIR")); !value.empty()) return value;
    const std::string config = BaseFolder("XDG_CONFIG_HOME", ".config");
    if (!config.empty()) {
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        while (std::getline(dirs, line)) {
            constexpr std::string_view key = "XDG_DESKTOP_DIR=";
            if (line.rfind(key, 0) != 0) continue;
            if (std::string value = expand(line.substr(key.size())); !value.empty()) return value;
        }
    }
    return home.empty() ? std::string() : home + "/Desktop";
}

// A value of a desktop entry: the string escapes of the format.
std::string EntryValue(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// One argument of Exec, quoted: the reserved characters escaped inside the
// quotes and "%" doubled so that it is no field code.
std::string ExecArgument(std::string_view argument) {
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::u16string ShellFolderPath(ShellFolder folder) {
    std::string path;
    switch (folder) {
    case ShellFolder::ProgramFiles: path = BaseFolder("XDG_DATA_HOME", ".local/share"); break;
    case ShellFolder::SystemDriveRoot: path = Home(); break;
    case ShellFolder::CommonPrograms: {
        const std::string data = BaseFolder("XDG_DATA_HOME", ".local/share");
        if (!data.empty()) path = data + "/applications";
        break;
    }
    case ShellFolder::CommonDesktop: path = DesktopFolder(); break;
    case ShellFolder::UserStartup: {
        const std::string config = BaseFolder("XDG_CONFIG_HOME", ".config");
        if (!config.empty()) path = config + "/autostart";
        break;
    }
    case ShellFolder::Temporary: {
        path = Environment("TMPDIR");
        if (path.empty() || path.front() != '/') path = "/tmp";
        break;
    }
    }
    return FromUtf8(path);
}

std::u16string ShortcutFileName(std::u16string_view name) { return std::u16string(name) + u".desktop"; }

bool CreateShortcut(std::u16string_view file, const Shortcut& shortcut) {
    const std::string path = ToUtf8(file);
    constexpr std::string_view extension = ".desktop";
    if (path.size() <= extension.size() ||
        path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
        return Fail("shortcut " + path + " does not end in " + std::string(extension));
    if (shortcut.target.empty()) return Fail("shortcut " + path + " has no target");
    std::string name = path.substr(0, path.size() - extension.size());
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);

    std::string exec = ExecArgument(ToUtf8(shortcut.target));
    for (const std::u16string& argument : shortcut.arguments) exec += " " + ExecArgument(ToUtf8(argument));
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Version=1.0\n"
          << "Name=" << EntryValue(name) << "\n"
          << "Exec=" << EntryValue(exec) << "\n";
    if (!shortcut.workingFolder.empty()) entry << "Path=" << EntryValue(ToUtf8(shortcut.workingFolder)) << "\n";
    entry << "Terminal=false\n";

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Fail("cannot write shortcut " + path);
    out << entry.str();
    out.close();
    if (!out) return Fail("cannot write shortcut " + path);
    // Desktops start only entries marked executable.
    ::chmod(path.c_str(), 0755);
    return true;
}

void RefreshDesktop() {
    // XDG desktops watch their folders themselves.
}

std::string ShellError() { return shellError; }

} // namespace ktr::port
