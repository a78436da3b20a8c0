// Start-up entries on Windows: a shell link "NAME.lnk" in the user's
// Startup folder that starts the program, in its own folder, with its one
// argument.
#include "platform/win32/windows_api.h" // first: see there

#include "platform/autostart.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/win32/wide.h"

namespace ktr::port {

using namespace win32;

namespace {

// Accepts either separator and drops it: "C:\Tools\a.exe" gives "C:\Tools". A bare file name gives
// an empty folder.
std::u16string FolderOf(std::u16string_view path) {
    const auto slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash));
}

} // namespace

// Creating, deleting and testing an entry all get their path here, so the same name leads to the
// same file. An empty result means no entry is possible. Names that differ only in replaced
// characters share one entry: "a/b" and "a:b" both become "a_b".
std::u16string AutoStartEntryPath(std::u16string_view name) {
    const std::u16string folder = ShellFolderPath(ShellFolder::UserStartup);
    if (folder.empty() || name.empty()) return {};
    std::u16string file(name);
    for (char16_t& c : file) {
        // Replaces separators, which would point outside the Startup folder, and other characters
        // Windows does not allow in file names.
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
            c == u'|' || c < 0x20 || c == 0x7F) {
            c = u'_';
        }
    }
    if (file == u"." || file == u"..") file = u"_";
    std::u16string path = folder + u"\\" + ShortcutFileName(file);
    // The limit covers folder, name and extension together, and a path of exactly that length is
    // refused.
    if (path.size() >= kAutoStartPathLimit) return {};
    return path;
}

bool CreateAutoStart(std::u16string_view name, std::u16string_view program, std::string_view argument) {
    const std::u16string path = AutoStartEntryPath(name);
    if (path.empty()) return Fail("no start-up entry can be made for " + ToUtf8(name));
    if (program.empty() || program.size() >= kAutoStartPathLimit) return Fail("the program's path is too long");
    Shortcut shortcut;
    shortcut.target = program;
    shortcut.workingFolder = FolderOf(program);
    // Passed as a single list element, so an argument with spaces stays one argument.
    shortcut.arguments.push_back(FromUtf8(argument));
    if (!CreateShortcut(path, shortcut)) return Fail("cannot write the start-up entry: " + ShellError());
    return true;
}

bool DeleteAutoStart(std::u16string_view name) {
    const std::u16string path = AutoStartEntryPath(name);
    if (path.empty()) return Fail("no start-up entry for " + ToUtf8(name));
    // An entry that is already gone counts as deleted. GetLastError has to be read straight after
    // the failed call, before another call can change it.
    if (::DeleteFileW(W(path)) || ::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    return Fail("cannot delete the start-up entry " + ToUtf8(path));
}

bool AutoStartExists(std::u16string_view name) {
    const std::u16string path = AutoStartEntryPath(name);
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(W(path));
    // A folder of that name is not an entry, and a failed query counts as absent.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace ktr::port
