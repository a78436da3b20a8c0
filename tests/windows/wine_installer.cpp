// The installer step of the test host (Windows only): installer.exe from a
// media folder installs, hands a later run over to the installed copy, and
// uninstalls through the uninstall shortcut's command and the temporary
// copy. Every message box is answered with window messages as a person
// would click it; the shell links are read back through IShellLinkW.
#include "platform/win32/windows_api.h" // first: see there

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/installer.h"
#include "installer/settings_file.h"
#include "platform/setup_system.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace {

using namespace ktr;
namespace fs = std::filesystem;

// This limit applies to each wait on its own, not to the whole scenario: a box appearing, a box
// closing, a process ending and the settings file vanishing may each take up to 30 seconds.
constexpr DWORD kBoxWaitMs = 30000;

// Hands `ok` back so that steps can be chained with && and the first failure skips the rest. The
// text in `what` is built before the call, even when the check passes.
bool Check(bool ok, const std::string& what) {
    if (!ok) std::fprintf(stderr, "ktr_wine_host installer: %s\n", what.c_str());
    return ok;
}

// wchar_t is 16 bits wide on Windows, so the UTF-16 units can be read in place. The pointer is
// valid only while `text` lives and is unchanged.
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// EnumChildWindows calls this for each child; `collected` carries the address of the caller's
// u16string. The texts are joined in enumeration order without a separator.
BOOL CALLBACK CollectText(HWND child, LPARAM collected) {
    wchar_t name[32] = {};
    ::GetClassNameW(child, name, 32);
    // Only static controls hold the message; without this test the button captions would end up in
    // the text too.
    if (::lstrcmpiW(name, L"Static") == 0) {
        wchar_t text[1024] = {};
        ::GetWindowTextW(child, text, 1024);
        *reinterpret_cast<std::u16string*>(collected) += reinterpret_cast<const char16_t*>(text);
    }
    return TRUE;
}

// Waits for the message box with `caption`, checks that it shows `message`
// (a MSG value of the settings file) and presses `button`.
bool AnswerBox(const std::string& caption, const std::string& message, int button) {
    const std::u16string wideCaption = FromUtf8(caption);
    std::string expected = installer::MessageText(message);
    // Only the first line is compared: "Install?\nYes or No" becomes "Install?". Without a
    // newline, find returns npos and substr keeps the whole text.
    expected = expected.substr(0, expected.find('\n'));
    HWND box = nullptr;
    for (DWORD waited = 0; !box && waited < kBoxWaitMs; waited += 100) {
        // Looks through top-level windows by dialog class and caption, not by process, so it also
        // finds a box shown by a copy that this program did not start itself.
        box = ::FindWindowW(L"#32770", W(wideCaption));
        if (!box) ::Sleep(100);
    }
    if (!Check(box != nullptr, "no message box \"" + expected + "\" appeared")) return false;
    std::u16string text;
    ::EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
    std::string shown = ToUtf8(text);
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    // Puts the text on one output line: "A\r\nB" prints as "A /B". The comparison below uses the
    // untouched `text`.
    for (char& c : shown) c = c == '\n' ? '/' : c == '\r' ? ' ' : c;
    std::printf("  box: %s -> %s\n", shown.c_str(), button == IDYES ? "Yes" : button == IDNO ? "No" : "OK");
    if (!Check(ToUtf8(text).find(expected) != std::string::npos,
               "the box shows \"" + ToUtf8(text) + "\", not \"" + expected + "\""))
        return false;
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    // PostMessageW returns before the click is handled. Every box of the scenario has the same
    // caption, so the old one must be gone before the next search, or that search could find it
    // again.
    for (DWORD waited = 0; ::IsWindow(box) && waited < kBoxWaitMs; waited += 50) ::Sleep(50);
    return Check(!::IsWindow(box), "the message box stayed");
}

// Returns the process handle, which the caller owns and passes to Ended, or null when the start
// fails.
HANDLE Start(const fs::path& program, const std::wstring& arguments) {
    std::wstring line = L"\"" + program.wstring() + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // CreateProcessW may write into its command line, so it gets a writable, zero-terminated copy.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::wstring folder = program.parent_path().wstring();
    if (!::CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &process))
        return nullptr;
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

// Takes over the handle and closes it whether or not the process ended, so it must not be used
// afterwards. A null handle counts as not ended, and a timeout leaves the process running.
bool Ended(HANDLE process) {
    const bool ended = process && ::WaitForSingleObject(process, kBoxWaitMs) == WAIT_OBJECT_0;
    if (process) ::CloseHandle(process);
    return Check(ended, "the installer did not end");
}

struct Link {
    std::wstring target, arguments, folder;
};

// The shell link's target, arguments and working folder; nullopt-like
// empty target when it cannot be read.
Link ReadLink(const fs::path& file) {
    Link out;
    IShellLinkW* link = nullptr;
    // Needs COM initialised on this thread, which RunInstallerScenario does before its first link
    // is read.
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return out;
    IPersistFile* persist = nullptr;
    wchar_t text[MAX_PATH * 2] = {};
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
        // Each field is filled only when its own call succeeds and otherwise stays empty.
        // SLGP_RAWPATH returns the path as stored, with any environment variables unexpanded.
        if (SUCCEEDED(link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) out.target = text;
        if (SUCCEEDED(link->GetArguments(text, MAX_PATH * 2))) out.arguments = text;
        if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH * 2))) out.folder = text;
    }
    if (persist) persist->Release();
    link->Release();
    return out;
}

// Target and folder are compared as paths, the arguments as exact text. An unreadable link has an
// empty target and so fails here.
bool CheckLink(const fs::path& file, const fs::path& target, const fs::path& folder, const std::wstring& arguments) {
    const Link link = ReadLink(file);
    std::printf("  link: %s -> %s %s\n", file.string().c_str(), fs::path(link.target).string().c_str(),
                fs::path(link.arguments).string().c_str());
    return Check(fs::path(link.target) == target && fs::path(link.folder) == folder && link.arguments == arguments,
                 "shell link " + file.string() + " does not start " + target.string());
}

// Looks once and does not wait, so the removal must have finished before the call.
bool Gone(const fs::path& path) { return Check(!fs::exists(path), path.string() + " is still there"); }

} // namespace

// Returns 0 when all steps pass and 1 otherwise. The steps build on each other: the second run and
// the uninstall need the copy and the links left by the install.
int RunInstallerScenario(const std::string& mediaFolder) {
    const fs::path media(FromUtf8(mediaFolder));
    const auto settings = installer::ReadSettingsFile(media / installer::kSettingsFileName);
    if (!Check(settings.has_value(), "no settings file in the media folder")) return 1;
    const installer::Settings& s = *settings;
    const installer::Folders folders{fs::path(port::ShellFolderPath(port::ShellFolder::ProgramFiles)),
                                     fs::path(port::ShellFolderPath(port::ShellFolder::SystemDriveRoot)),
                                     fs::path(port::ShellFolderPath(port::ShellFolder::CommonPrograms)),
                                     fs::path(port::ShellFolderPath(port::ShellFolder::CommonDesktop))};
    const installer::Layout layout = installer::MakeLayout(s, folders);
    const fs::path install = layout.installFolder;
    const fs::path installedExe = install / s.exe;
    const auto linkIn = [](const fs::path& folder, const std::string& name) {
        return folder / fs::path(port::ShortcutFileName(FromUtf8(name)));
    };
    const fs::path uninstallLink = linkIn(layout.startMenuFolder, s.uninstallShortcut);
    const fs::path menuLink1 = linkIn(layout.startMenuFolder, s.file1Shortcut);
    const fs::path desktopLink1 = linkIn(layout.desktopFolder, installer::DesktopShortcutName(s, s.file1Shortcut));
    const fs::path temporary(port::ShellFolderPath(port::ShellFolder::Temporary));
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    std::printf("install into %s\n", install.string().c_str());
    HANDLE run = Start(media / s.exe, L"");
    // The order follows the boxes as they come up. This process asks the questions itself, so it
    // can end only after the last one is answered.
    bool ok = Check(run != nullptr, "cannot start the installer") && AnswerBox(s.printer, s.msgStartInstall, IDYES) &&
              AnswerBox(s.printer, s.msgDesktopShortcuts, IDYES) && AnswerBox(s.printer, s.msgFinishInstall, IDOK) &&
              Ended(run);
    for (const std::string& name : {s.exe, s.ini, s.file1, s.file2}) {
        // An empty name in the settings means there is no such file. Without the test, `install /
        // name` would be the folder itself and fail as not a regular file.
        ok = ok && (name.empty() || Check(fs::is_regular_file(install / name), name + " was not installed"));
    }
    ok = ok && CheckLink(uninstallLink, installedExe, install, L"/startmenu") &&
         CheckLink(menuLink1, install / s.file1, install, L"") &&
         CheckLink(desktopLink1, install / s.file1, install, L"");
    if (!ok) return 1;

    std::printf("run again: the installed copy asks\n");
    run = Start(media / s.exe, L"");
    // Here the started program must end first, because the question comes from the installed copy
    // it handed over to. Answering No must leave that copy in place.
    ok = Check(run != nullptr, "cannot start the installer") && Ended(run) &&
         AnswerBox(s.printer, s.msgStartUninstall2, IDNO) && Check(fs::exists(installedExe), "No uninstalled");

    std::printf("uninstall through the start menu's shortcut and the temporary copy\n");
    const Link uninstall = ReadLink(uninstallLink);
    run = Start(uninstall.target, uninstall.arguments);
    // The installed program asks the first question and then ends; the closing message comes from
    // the temporary copy, so it is answered after Ended.
    ok = ok && Check(run != nullptr, "cannot start the uninstall shortcut's program") &&
         AnswerBox(s.printer, s.msgStartUninstall, IDYES) && Ended(run) &&
         AnswerBox(s.printer, s.msgFinishUninstall, IDOK);
    // The temporary copy removes its settings file last of all.
    for (DWORD waited = 0; fs::exists(temporary / s.ini) && waited < kBoxWaitMs; waited += 100) ::Sleep(100);
    ok = ok && Gone(temporary / s.ini) && Gone(layout.companyFolder) && Gone(uninstallLink) && Gone(menuLink1) &&
         Gone(layout.startMenuProductFolder) && Gone(desktopLink1);
    const auto pending = port::PendingRestartRenames();
    bool scheduled = false;
    // An unreadable list counts as empty, so nothing is found and the check below fails.
    for (const std::u16string& entry : pending.value_or(std::vector<std::u16string>{})) {
        const std::string name = ToUtf8(entry);
        scheduled = scheduled || name.find((temporary / s.exe).string()) != std::string::npos;
    }
    ok = ok && Check(scheduled, "the temporary copy is not scheduled for deletion");
    std::printf("%s\n", ok ? "installed and uninstalled" : "failed");
    return ok ? 0 : 1;
}
