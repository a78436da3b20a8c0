// XDG autostart entries: a small desktop entry whose Exec line starts the
// program with its one argument, each quoted so that neither the desktop's
// field codes nor its argument splitting can change them.
#include "platform/autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/posix/last_error.h"
#include "platform/text.h"

namespace ktr::port {

using namespace posix;

namespace {

constexpr char kEntryExtension[] = ".desktop";

// A variable that is unset or not an absolute path is passed over for the next one; an empty
// result means there is no usable folder.
std::filesystem::path AutoStartFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return std::filesystem::path(config) / "autostart";
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::filesystem::path(home) / ".config" / "autostart";
    }
    return {};
}

// The entry is a file of lines, so a line break inside a value would start a new key.
bool HasControl(std::string_view text) {
    for (const char c : text) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// One argument of the Exec key: quoted, with the characters the quoting
// reserves escaped and '%' doubled; then the value's own escaping of '\'.
std::string ExecArgument(std::string_view text) {
    // Two passes, in this order, because the second must also double the backslashes the first one
    // adds: '$' becomes \$ and then \\$, and a single backslash ends up as four.
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

} // namespace

// Creating, deleting and testing an entry all get the path here, so one name leads to one file.
// Separators are replaced to keep the file directly in the folder: "a/b" gives "a_b.desktop".
// Empty means no path can be made.
std::u16string AutoStartEntryPath(std::u16string_view name) {
    const auto folder = AutoStartFolder();
    if (folder.empty() || name.empty()) return {};
    std::u16string file(name);
    for (char16_t& c : file) {
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7F) c = u'_';
    }
    if (file == u"." || file == u"..") file = u"_";
    std::u16string path = FromUtf8(folder.string()) + u"/" + file + FromUtf8(kEntryExtension);
    if (path.size() >= kAutoStartPathLimit) return {};
    return path;
}

bool CreateAutoStart(std::u16string_view name, std::u16string_view program, std::string_view argument) {
    const std::u16string path = AutoStartEntryPath(name);
    if (path.empty()) return Fail("no start-up entry can be made for " + Quoted(name));
    if (program.empty() || program.size() >= kAutoStartPathLimit) return Fail("the program's path is too long");
    const std::string programText = ToUtf8(program), nameText = ToUtf8(name);
    // Checked before anything touches the disk, so refused text leaves no folder or file behind.
    if (HasControl(programText) || HasControl(argument) || HasControl(nameText)) {
        return Fail("a start-up entry cannot hold control characters");
    }
    const std::filesystem::path file(ToUtf8(path));
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return Fail("cannot make " + file.parent_path().string() + ": " + ec.message());
    // Written in the target's own folder, so the rename stays within one file system and replaces
    // an older entry in a single step.
    const std::filesystem::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=" << nameText << "\n"
            << "Exec=" << ExecArgument(programText) << ' ' << ExecArgument(argument) << "\n"
            << "Terminal=false\n"
            << "X-GNOME-Autostart-enabled=true\n";
        // Forces the buffered text out, so a failed write is noticed before the old entry is
        // replaced. The block then closes the file ahead of the rename.
        if (!out.flush()) return Fail("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return Fail("cannot write " + file.string());
    }
    return true;
}

bool DeleteAutoStart(std::u16string_view name) {
    const std::u16string path = AutoStartEntryPath(name);
    if (path.empty()) return Fail("no start-up entry for " + Quoted(name));
    std::error_code ec;
    // A file that is not there is no error for remove, so deleting a missing entry succeeds.
    std::filesystem::remove(std::filesystem::path(ToUtf8(path)), ec);
    if (ec) return Fail("cannot delete the start-up entry: " + ec.message());
    return true;
}

bool AutoStartExists(std::u16string_view name) {
    const std::u16string path = AutoStartEntryPath(name);
    std::error_code ec;
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // entry.
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(ToUtf8(path)), ec);
}

} // namespace ktr::port
