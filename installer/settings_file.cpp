/*
 * Turns settings text into a Settings record, judges its names and derives the install, start menu
 * and desktop folders from them. ParseSettings gathers the values and accepts whatever it finds;
 * CheckNames then has to pass before MakeLayout or InFolder is used, because those two join the
 * parts without looking for "..". MessageText is applied separately, to the MSG values when they
 * are shown. The functions share no state.
 */
#include "installer/settings_file.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/text.h"

namespace ktr::installer {

namespace {

// The result is a view into the caller's text and lives no longer than it. '\r' counts as blank
// because ReadSettingsFile reads in binary, which leaves one at the end of each CRLF line.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Changes ASCII letters alone, whatever the locale, so the bytes of a multi-byte UTF-8 character
// stay as they are. Used on sections and keys, it makes their look-up ignore case.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// A path part the settings name: one or more folder names, each plain.
bool IsSafeRelative(std::string_view value, bool plainName) {
    // Empty passes here; the second loop of CheckNames decides which names may not be missing.
    if (value.empty()) return true;
    if (value.find(':') != std::string_view::npos) return false; // a drive or a stream
    if (value.front() == '\\' || value.front() == '/') return false;
    std::size_t start = 0;
    // "<=" lets the loop see the empty part after a closing separator: for "a\" the second round
    // starts at 2, the size, finds an empty part and refuses.
    while (start <= value.size()) {
        const std::size_t end = value.find_first_of("\\/", start);
        const std::string_view part = value.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) break;
        // Reached when a separator was found, so a file name such as "a/b" is refused although
        // both its parts are harmless as folder names.
        if (plainName) return false;
        start = end + 1;
    }
    return true;
}

} // namespace

Settings ParseSettings(std::string_view text) {
    // Keyed by section and key together, since FILE1 and FILE2 occur both in FILE_NAME and in
    // SH_NAME.
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::string section;
    std::istringstream lines{std::string(text)};
    std::string raw;
    while (std::getline(lines, raw)) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // For "[INFO]" the bracket is at 5, so 4 characters are taken. Without a "]" the rest
            // of the line is the name.
            section = Upper(Trim(line.substr(1, close == std::string_view::npos ? close : close - 1)));
            continue;
        }
        // The first "=" parts key from value, so further ones belong to the value.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const auto key = std::make_pair(section, Upper(Trim(line.substr(0, equals))));
        if (values.contains(key)) continue; // the first one counts
        std::string value(Trim(line.substr(equals + 1)));
        // The size test keeps a single quote mark from counting as both ends. Blanks inside the
        // quotes survive, as trimming came before.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // Counts bytes, after the quotes are gone: a quoted value of 261 bytes with its marks just
        // fits.
        if (value.size() > kMaxValueChars) value.resize(kMaxValueChars);
        values[key] = value;
    }
    // Section and key must be given in upper case, the form they are stored in.
    const auto get = [&](const char* s, const char* k) {
        const auto it = values.find({s, k});
        return it == values.end() ? std::string() : it->second;
    };
    Settings out;
    out.companyName = get("INFO", "COMPANYNAME");
    out.printer = get("PRINTER_NAME", "PRINTER");
    out.install = get("DIR_NAME", "INSTALL");
    out.startMenu = get("DIR_NAME", "STARTMENU");
    out.desktop = get("DIR_NAME", "DESKTOP");
    out.installPoint = get("DIR_NAME", "INSTALLPOINT");
    out.exe = get("FILE_NAME", "EXE");
    out.ini = get("FILE_NAME", "INI");
    out.file1 = get("FILE_NAME", "FILE1");
    out.file2 = get("FILE_NAME", "FILE2");
    out.uninstallShortcut = get("SH_NAME", "SH_UNINST_MANUAL");
    out.file1Shortcut = get("SH_NAME", "FILE1");
    out.file2Shortcut = get("SH_NAME", "FILE2");
    out.msgDesktopShortcuts = get("MSG", "MSG_DKS");
    out.msgStartInstall = get("MSG", "MSG_START_INST");
    out.msgStartUninstall = get("MSG", "MSG_START_UNINST");
    out.msgStartUninstall2 = get("MSG", "MSG_START_UNINST2");
    out.msgFinishInstall = get("MSG", "MSG_FINISH_INST");
    out.msgFinishUninstall = get("MSG", "MSG_FINISH_UNINST");
    out.msgUninstallError = get("MSG", "MSG_UNINST_ERROR");
    out.msgNotFoundFiles = get("MSG", "MSG_NOT_FOUND_FILES");
    out.msgAuthority = get("MSG", "MSG_AUTHORITY");
    out.msgReboot = get("MSG", "MSG_REBOOT");
    return out;
}

std::optional<Settings> ReadSettingsFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // An empty file still opens; it yields a record of empty fields, which CheckNames refuses for
    // its missing COMPANYNAME.
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseSettings(text.str());
}

// "missing\nfiles" is cut into "missing" and "nfiles", the second loses its "n", and both get a
// line break. An empty value still gives one line break, so the result is never empty.
std::string MessageText(std::string_view value) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = value.find('\\', start);
        std::string_view piece = value.substr(start, slash == std::string_view::npos ? slash : slash - start);
        // Only a piece after a backslash: a text that itself begins with
        // "n" keeps its first letter.
        if (start > 0 && !piece.empty() && piece.front() == 'n') piece.remove_prefix(1);
        out.append(piece);
        out.push_back('\n');
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

std::string CheckNames(const Settings& s) {
    struct Name {
        const char* key;
        const std::string& value;
        bool plain;
    };
    // The order of this list decides which fault is told when there are several. The SH_NAME
    // prefix tells the shortcut keys from the file keys of the same name.
    for (const Name& n :
         {Name{"COMPANYNAME", s.companyName, false}, Name{"PRINTER", s.printer, false},
          Name{"INSTALL", s.install, false}, Name{"STARTMENU", s.startMenu, false}, Name{"DESKTOP", s.desktop, false},
          Name{"EXE", s.exe, true}, Name{"INI", s.ini, true}, Name{"FILE1", s.file1, true},
          Name{"FILE2", s.file2, true}, Name{"SH_UNINST_MANUAL", s.uninstallShortcut, true},
          Name{"SH_NAME FILE1", s.file1Shortcut, true}, Name{"SH_NAME FILE2", s.file2Shortcut, true}}) {
        // A name becomes a path: bytes that are no text (an encoded
        // surrogate, an overlong form) are refused before anything is made.
        if (!IsValidUtf8(n.value)) return std::string("the settings file's ") + n.key + " is not valid UTF-8 text";
        // Comes after the UTF-8 check because this message quotes the value, which must be text by
        // then.
        if (!IsSafeRelative(n.value, n.plain)) {
            return std::string("the settings file's ") + n.key + " \"" + n.value +
                   "\" would leave the folder it belongs in";
        }
    }
    // The folder levels INSTALL, STARTMENU and DESKTOP may be empty, as may FILE1, FILE2 and the
    // shortcut names; these four may not.
    for (const Name& n : {Name{"COMPANYNAME", s.companyName, false}, Name{"PRINTER", s.printer, false},
                          Name{"EXE", s.exe, true}, Name{"INI", s.ini, true}}) {
        if (n.value.empty()) return std::string("the settings file names no ") + n.key;
    }
    return {};
}

std::filesystem::path InFolder(const std::filesystem::path& folder, std::string_view relative) {
    std::filesystem::path out = folder;
    std::size_t start = 0;
    while (start < relative.size()) {
        // With no separator left, min turns npos into the size, so the last part is taken and the
        // next start ends the loop. Parts are joined singly because "/=" with an absolute path
        // would replace the folder.
        const std::size_t end = std::min(relative.find_first_of("\\/", start), relative.size());
        if (end > start) out /= std::filesystem::path(FromUtf8(relative.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

// Each folder builds on the one before: with INSTALLPOINT=1 and INSTALL=Monitor, the files go to
// programFiles/COMPANYNAME/PRINTER/Monitor. An empty level adds nothing, so installFolder can
// equal productFolder, and desktopFolder can be the system's desktop itself. Code that removes
// folders must allow for both.
Layout MakeLayout(const Settings& s, const Folders& f) {
    Layout l;
    // What the value says is not looked at: even INSTALLPOINT=0 selects programFiles.
    const std::filesystem::path base = s.installPoint.empty() ? f.windowsDriveRoot : f.programFiles;
    l.companyFolder = InFolder(base, s.companyName);
    l.productFolder = InFolder(l.companyFolder, s.printer);
    l.installFolder = InFolder(l.productFolder, s.install);
    l.startMenuProductFolder = InFolder(f.programs, s.printer);
    l.startMenuFolder = InFolder(l.startMenuProductFolder, s.startMenu);
    l.desktopFolder = InFolder(f.desktop, s.desktop);
    return l;
}

std::string DesktopShortcutName(const Settings& s, std::string_view shortcut) {
    return s.printer + " " + std::string(shortcut);
}

} // namespace ktr::installer
