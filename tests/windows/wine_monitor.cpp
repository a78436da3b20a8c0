// The status monitor step of the test host (Windows only): ZRT45SM.exe and
// its libraries copied into the printer's driver folder and started for a printer on
// a raw socket port, its window (dialog 101) read and pictured, a printer
// fault waited for, the about box (131) opened and pictured, the auto-start
// shell link made and removed from the window's menu commands, the
// notification-area icon and a second start tried, and the monitor closed.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"

// clang-format off
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winspool.h>
// clang-format on

bool SaveWindow(HWND window, const std::string& path); // wine_sheet.cpp

namespace {

using namespace ktr;

// Commands and controls of the monitor's window.
constexpr WORD kStateText = 1030;
constexpr WORD kMenuAbout = 104;
constexpr WORD kMenuAutoStartOff = 40008;
constexpr WORD kMenuAutoStartOn = 40009;
constexpr WORD kMenuDisplayAlways = 40010;
constexpr WORD kMenuDisplayMinimised = 40011;
constexpr WORD kMenuDisplayTray = 40012;
constexpr UINT kMessageClose = 0x8004;
constexpr UINT kMessageTrayIcon = 0x8006;
constexpr UINT kTrayIconId = 129;
constexpr DWORD kWaitMs = 20000;
constexpr DWORD kPollMs = 100;

bool Check(bool condition, const std::string& what) {
    if (!condition) std::fprintf(stderr, "ktr_wine_host monitor: %s\n", what.c_str());
    return condition;
}

struct Search {
    DWORD process;
    HWND except;
    HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->process || window == search->except || !::IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// A visible top-level window of the process other than `except`.
HWND WaitForWindow(DWORD process, HWND except) {
    for (DWORD waited = 0; waited < kWaitMs; waited += kPollMs) {
        Search search{process, except, nullptr};
        ::EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        ::Sleep(kPollMs);
    }
    return nullptr;
}

std::string ItemText(HWND dialog, WORD id) {
    wchar_t text[256] = {};
    ::SendMessageTimeoutW(::GetDlgItem(dialog, id), WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, kWaitMs, nullptr);
    return ToUtf8(reinterpret_cast<const char16_t*>(text));
}

// Waits until the state text is `expected`; the last text seen otherwise.
bool WaitForState(HWND dialog, const std::string& expected, std::string& seen) {
    for (DWORD waited = 0; waited < kWaitMs; waited += kPollMs) {
        seen = ItemText(dialog, kStateText);
        if (seen == expected) return true;
        ::Sleep(kPollMs);
    }
    return false;
}

std::wstring Wide(const std::string& text) {
    const std::u16string wide = FromUtf8(text);
    return {wide.begin(), wide.end()};
}

bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WaitForFile(const std::wstring& path, bool present) {
    for (DWORD waited = 0; waited < kWaitMs; waited += kPollMs) {
        if (FileExists(path) == present) return true;
        ::Sleep(kPollMs);
    }
    return false;
}

template <class Done>
bool WaitUntil(Done done) {
    for (DWORD waited = 0; waited < kWaitMs; waited += kPollMs) {
        if (done()) return true;
        ::Sleep(kPollMs);
    }
    return false;
}

bool IsUp(HWND window) { return ::IsWindowVisible(window) && !::IsIconic(window); }
// Waits until the window is up (shown and not minimised).
bool WaitForUp(HWND window) {
    return WaitUntil([&] { return IsUp(window); });
}

// True while the window has its icon in the notification area: the area
// changes only an icon it holds.
bool HasTrayIcon(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kTrayIconId;
    return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// The notification-area mode: the window hides behind its icon, and a
// double click on the icon (the area's callback, the mouse message in the
// long parameter) brings it back. Without a notification area the window
// must stay on the task bar instead; that is told, not failed.
bool CheckNotificationArea(HWND window, const std::string& shots) {
    ::PostMessageW(window, WM_COMMAND, kMenuDisplayTray, 0);
    if (!WaitUntil([&] { return !::IsWindowVisible(window) || ::IsIconic(window); })) {
        return Check(false, "the window stayed up in the notification-area mode");
    }
    if (::IsWindowVisible(window)) {
        std::printf("monitor: no notification area here; the window stays minimised on the task bar\n");
        ::PostMessageW(window, WM_COMMAND, kMenuDisplayAlways, 0);
        return Check(WaitForUp(window), "the window did not come back from the task bar");
    }
    bool ok = Check(HasTrayIcon(window), "the window hid without an icon in the notification area");
    if (ok) std::printf("monitor: hidden behind its icon in the notification area\n");
    // Where the X desktop has no notification area, Wine shows one as a
    // small window of its own.
    HWND area = ::FindWindowW(L"__winex11_standalone_tray", nullptr);
    if (ok && area && ::IsWindowVisible(area)) {
        ::Sleep(500); // drawn
        ok &= Check(SaveWindow(area, shots + "\\monitor-tray.bmp"), "cannot save a picture");
    }
    // The shell restarted: its new area has no icons until the windows add
    // theirs again.
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof gone;
    gone.hWnd = window;
    gone.uID = kTrayIconId;
    ok &= ok && Check(::Shell_NotifyIconW(NIM_DELETE, &gone) && !HasTrayIcon(window), "cannot take the icon away");
    ::PostMessageW(window, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    ok &= ok && Check(WaitUntil([&] { return HasTrayIcon(window); }), "the icon did not come back into a new area");
    if (ok) std::printf("monitor: the icon came back into a new notification area\n");
    ::PostMessageW(window, kMessageTrayIcon, kTrayIconId, WM_LBUTTONDBLCLK);
    ok &= Check(WaitForUp(window), "a double click on the icon did not bring the window back");
    ok &= Check(!HasTrayIcon(window), "the icon stayed in the notification area");
    if (ok) std::printf("monitor: a double click on the icon brought the window back\n");
    return ok;
}

// A second start for the same printer and port hands over to the running
// monitor, which comes back from the task bar, and ends.
bool CheckSecondStart(HWND window, const std::wstring& program, std::wstring commandLine) {
    ::PostMessageW(window, WM_COMMAND, kMenuDisplayMinimised, 0);
    bool ok = Check(WaitUntil([&] { return ::IsIconic(window) != FALSE; }), "the minimised mode did not minimise");
    STARTUPINFOW startInfo{};
    startInfo.cb = sizeof startInfo;
    PROCESS_INFORMATION second{};
    ok = ok && Check(::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startInfo, &second),
                     "cannot start ZRT45SM.exe a second time");
    if (!ok) return false;
    ::CloseHandle(second.hThread);
    ok &= Check(::WaitForSingleObject(second.hProcess, kWaitMs) == WAIT_OBJECT_0, "the second start did not end");
    if (::WaitForSingleObject(second.hProcess, 0) != WAIT_OBJECT_0) ::TerminateProcess(second.hProcess, 1);
    DWORD code = 1;
    ::GetExitCodeProcess(second.hProcess, &code);
    ::CloseHandle(second.hProcess);
    ok &= Check(WaitForUp(window), "the second start did not bring the running window back");
    ::PostMessageW(window, WM_COMMAND, kMenuDisplayAlways, 0);
    if (ok) std::printf("monitor: a second start ended (code %lu) and brought the window back\n", code);
    return ok;
}

// The target and arguments of a shell link.
bool ReadLink(const std::wstring& file, std::wstring& target, std::wstring& arguments) {
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link)))) {
        return false;
    }
    IPersistFile* persist = nullptr;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)));
    ok = ok && SUCCEEDED(persist->Load(file.c_str(), STGM_READ));
    wchar_t text[MAX_PATH * 2] = {};
    ok = ok && SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, 0));
    target = text;
    ok = ok && SUCCEEDED(link->GetArguments(text, static_cast<int>(std::size(text))));
    arguments = text;
    if (persist) persist->Release();
    link->Release();
    return ok;
}

// The folder of the printer's driver files, where the driver starts the
// monitor from.
std::wstring DriverFolderOf(const std::wstring& printer) {
    HANDLE handle = nullptr;
    std::wstring name = printer;
    if (!::OpenPrinterW(name.data(), &handle, nullptr)) return {};
    DWORD needed = 0;
    ::GetPrinterDriverW(handle, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    std::wstring folder;
    if (needed != 0 && ::GetPrinterDriverW(handle, nullptr, 2, buffer.data(), needed, &needed)) {
        folder = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data())->pDriverPath;
        folder.resize(folder.find_last_of(L'\\') == std::wstring::npos ? 0 : folder.find_last_of(L'\\'));
    }
    ::ClosePrinter(handle);
    return folder;
}

} // namespace

// FOLDER holds the built package, PORT is the simulated printer's socket
// port, and a file "fault-sent" appears in SHOTS once the stage has put
// the printer into the fault named by FAULT_STATE (the state text it
// brings).
int RunMonitorScenario(const std::string& folder, const std::string& printer, const std::string& port,
                       const std::string& shots, const std::string& faultState) {
    const std::wstring to = DriverFolderOf(Wide(printer));
    if (!Check(!to.empty(), "the printer's driver folder is unknown")) return 1;
    const std::wstring from = Wide(folder);
    for (const wchar_t* file : {L"ZRT45SM.exe", L"ZRT45AN.dll", L"ZRT45PC.dll", L"ZRT45RS.dll", L"ZRT45DI.dll"}) {
        if (!Check(::CopyFileW((from + L"\\" + file).c_str(), (to + L"\\" + file).c_str(), FALSE),
                   "cannot copy the monitor into the driver folder")) {
            return 1;
        }
    }
    wchar_t startup[MAX_PATH] = {};
    if (!Check(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, 0, startup)), "no Startup folder")) {
        return 1;
    }
    const std::wstring link = std::wstring(startup) + L"\\" + Wide(printer) + L".lnk";
    const std::wstring program = to + L"\\ZRT45SM.exe";

    std::wstring commandLine = L"\"" + program + L"\" \"" + Wide(printer + ";" + port + ";drex;") + L"\"";
    STARTUPINFOW startInfo{};
    startInfo.cb = sizeof startInfo;
    PROCESS_INFORMATION process{};
    if (!Check(::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startInfo, &process),
               "cannot start ZRT45SM.exe")) {
        return 1;
    }
    ::CloseHandle(process.hThread);
    bool ok = true;
    HWND window = WaitForWindow(process.dwProcessId, nullptr);
    ok &= Check(window != nullptr, "the monitor's window did not come up");
    std::string state;
    if (ok) {
        wchar_t title[256] = {};
        ::GetWindowTextW(window, title, static_cast<int>(std::size(title)));
        std::printf("monitor: window \"%s\"\n", ToUtf8(reinterpret_cast<const char16_t*>(title)).c_str());
        ok &= Check(WaitForState(window, "State: idle", state), "the state reads \"" + state + "\", not idle");
        std::printf("monitor: %s\n", state.c_str());
        ok &= Check(SaveWindow(window, shots + "\\monitor-idle.bmp"), "cannot save a picture");
    }
    if (ok) {
        // The stage puts the printer into its fault now.
        const std::wstring ready = Wide(shots) + L"\\monitor-ready";
        const std::wstring sent = Wide(shots) + L"\\fault-sent";
        HANDLE file = ::CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
        ok &= Check(WaitForFile(sent, true), "the stage sent no fault");
        ok &= ok && Check(WaitForState(window, faultState, state), "the state reads \"" + state + "\" after the fault");
        std::printf("monitor: %s\n", state.c_str());
        ok &= ok && Check(SaveWindow(window, shots + "\\monitor-fault.bmp"), "cannot save a picture");
    }
    if (ok) {
        ::PostMessageW(window, WM_COMMAND, kMenuAbout, 0);
        HWND about = WaitForWindow(process.dwProcessId, window);
        ok &= Check(about != nullptr, "the about box did not come up");
        if (about) {
            ::Sleep(500); // drawn
            ok &= Check(SaveWindow(about, shots + "\\monitor-about.bmp"), "cannot save a picture");
            ::PostMessageW(about, WM_COMMAND, IDOK, 0);
        }
    }
    if (ok) {
        ::CoInitialize(nullptr);
        ::PostMessageW(window, WM_COMMAND, kMenuAutoStartOn, 0);
        ok &= Check(WaitForFile(link, true), "no auto-start link in the Startup folder");
        std::wstring target, arguments;
        ok &= ok && Check(ReadLink(link, target, arguments), "the auto-start link cannot be read");
        // The one argument, quoted only where it needs to be.
        const std::wstring expected = Wide(printer + ";" + port + ";drex;");
        const bool argumentOk = arguments == expected || arguments == L"\"" + expected + L"\"";
        ok &= ok && Check(_wcsicmp(target.c_str(), program.c_str()) == 0 && argumentOk,
                          "the auto-start link starts " + ToUtf8(std::u16string(target.begin(), target.end())) +
                              " with " + ToUtf8(std::u16string(arguments.begin(), arguments.end())));
        if (ok)
            std::printf("monitor: auto-start link %ls -> %ls %ls\n", link.c_str(), target.c_str(), arguments.c_str());
        ::PostMessageW(window, WM_COMMAND, kMenuAutoStartOff, 0);
        ok &= ok && Check(WaitForFile(link, false), "the auto-start link stayed after auto-start off");
        ::CoUninitialize();
    }
    if (ok) ok &= CheckNotificationArea(window, shots);
    ::Sleep(500); // drawn
    if (ok) ok &= Check(SaveWindow(window, shots + "\\monitor-restored.bmp"), "cannot save a picture");
    if (ok) ok &= CheckSecondStart(window, program, commandLine);
    if (window) ::PostMessageW(window, kMessageClose, 0, 0);
    DWORD code = 1;
    ok &= Check(::WaitForSingleObject(process.hProcess, kWaitMs) == WAIT_OBJECT_0, "the monitor did not close");
    if (::WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 1);
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    ok &= Check(code == 0, "the monitor ended with code " + std::to_string(code));
    if (ok) std::printf("monitor: closed\n");
    return ok ? 0 : 1;
}
