// The shell on Windows: the known folders and shell links written through
// the shell's IShellLinkW and IPersistFile objects.
#include "platform/win32/windows_api.h" // first: see there

#include <cstdio>
#include <string>

#include "platform/shell.h"
#include "platform/text.h"
#include "platform/win32/wide.h"

namespace ktr::port {

using win32::U;
using win32::W;

namespace {

// Each thread keeps its own last failure. A success does not clear it, so it has meaning only
// after a call that failed.
thread_local std::string shellError;

bool Fail(const std::string& what, long code) {
    char hex[16];
    // The cast makes a negative HRESULT print as eight digits: E_INVALIDARG gives 0x80070057.
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    shellError = what + " (" + hex + ")";
    return false;
}

std::u16string KnownFolder(int id) {
    wchar_t path[MAX_PATH] = {};
    if (::SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
    return U(path);
}

// Stops at three characters so that a drive root such as "C:\" keeps its separator.
std::u16string WithoutTrailingSeparator(std::u16string path) {
    while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
    return path;
}

// One argument as the C runtime's command-line parser takes it back:
// quoted when it holds a blank or a quote, backslashes before a quote
// doubled.
std::u16string CommandLineArgument(std::u16string_view argument) {
    // An empty argument is quoted too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos)
        return std::u16string(argument);
    std::u16string out = u"\"";
    std::size_t slashes = 0;
    for (const char16_t c : argument) {
        if (c == u'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are held back until the next character shows their meaning. Before a quote,
        // one backslash becomes three: two for itself and one to escape the quote. Before another
        // character they are written unchanged.
        out.append(c == u'"' ? slashes * 2 + 1 : slashes, u'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, u'\\');
    return out + u"\"";
}

// COM on this thread for as long as it lives.
class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        // Only a successful CoInitializeEx, S_FALSE for a repeated one included, must be balanced.
        // It fails when the thread already has another COM model, and then there is nothing to
        // undo.
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// Owns one COM reference and releases it at the end of its scope. Out() does not release a pointer
// already held, so it is to be filled once.
template <typename T>
class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer() {
        if (p_) p_->Release();
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    T* operator->() const { return p_; }
    void** Out() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

} // namespace

std::u16string ShellFolderPath(ShellFolder folder) {
    switch (folder) {
    case ShellFolder::ProgramFiles: return KnownFolder(CSIDL_PROGRAM_FILES);
    case ShellFolder::SystemDriveRoot: {
        wchar_t windows[MAX_PATH] = {};
        const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
        // GetWindowsDirectoryW returns the needed size when the buffer is too small, hence the
        // upper bound. A path without a drive letter has no root to cut out here.
        if (n < 3 || n >= MAX_PATH || windows[1] != L':') return {};
        return U(windows).substr(0, 3); // "C:\"
    }
    case ShellFolder::CommonPrograms: return KnownFolder(CSIDL_COMMON_PROGRAMS);
    case ShellFolder::CommonDesktop: return KnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    case ShellFolder::UserStartup: return KnownFolder(CSIDL_STARTUP);
    case ShellFolder::Temporary: {
        wchar_t path[MAX_PATH + 1] = {};
        const DWORD n = ::GetTempPathW(MAX_PATH + 1, path);
        if (n == 0 || n > MAX_PATH) return {};
        // GetTempPathW ends its path with a backslash, which is dropped here.
        return WithoutTrailingSeparator(U(path));
    }
    }
    return {};
}

std::u16string ShortcutFileName(std::u16string_view name) { return std::u16string(name) + u".lnk"; }

bool CreateShortcut(std::u16string_view file, const Shortcut& shortcut) {
    if (shortcut.target.empty()) return Fail("shortcut " + ToUtf8(file) + " has no target", E_INVALIDARG);
    // Declared before the COM pointers so that it is destroyed after them: they must be released
    // while COM is still up on the thread.
    const ComScope com;
    ComPointer<IShellLinkW> link;
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.Out());
    if (FAILED(result)) return Fail("cannot make a shell link", result);
    std::u16string arguments;
    for (const std::u16string& argument : shortcut.arguments) {
        if (!arguments.empty()) arguments += u' ';
        arguments += CommandLineArgument(argument);
    }
    // Each step runs only if the one before succeeded, so result holds the first failure's code.
    // The file is not written until Save.
    result = link->SetPath(W(shortcut.target));
    if (SUCCEEDED(result)) result = link->SetWorkingDirectory(W(shortcut.workingFolder));
    if (SUCCEEDED(result)) result = link->SetArguments(W(arguments));
    if (FAILED(result)) return Fail("cannot fill the shell link " + ToUtf8(file), result);
    ComPointer<IPersistFile> persist;
    result = link->QueryInterface(IID_IPersistFile, persist.Out());
    if (SUCCEEDED(result)) result = persist->Save(W(std::u16string(file)), TRUE);
    if (FAILED(result)) return Fail("cannot save the shell link " + ToUtf8(file), result);
    return true;
}

void RefreshDesktop() {
    // F5 to the desktop's list view, as a person refreshes it.
    HWND program = ::FindWindowW(L"Progman", nullptr);
    HWND view = program ? ::FindWindowExW(program, nullptr, L"SHELLDLL_DefView", nullptr) : nullptr;
    HWND list = view ? ::FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
    // Posted, not sent, so a busy shell does not hold up the caller. If a window of the chain is
    // not found, nothing happens.
    if (list) ::PostMessageW(list, WM_KEYDOWN, VK_F5, 0);
}

std::string ShellError() { return shellError; }

} // namespace ktr::port
