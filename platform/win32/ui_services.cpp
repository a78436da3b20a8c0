// The small user-interface services on Windows: message boxes, file
// dialogs, the clipboard, HTML Help, the screen, the locale, the process
// list and the documents folder.

#include "platform/win32/windows_api.h" // first: see there

#include <algorithm>
#include <vector>

#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "platform/folders.h"
#include "platform/help.h"
#include "platform/locale.h"
#include "platform/message_box.h"
#include "platform/process_list.h"
#include "platform/screen.h"
#include "platform/win32/help_library.h"
#include "platform/win32/win32_dialog.h"

namespace ktr::port {

using namespace win32;

std::int32_t ShowMessageBox(Dialog* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t style) {
    // The views need not end in a zero, which MessageBoxW requires, hence the copies. The result
    // is the id of the chosen button, or 0 on failure.
    std::u16string t(text), c(caption);
    return ::MessageBoxW(WindowOf(owner), W(t), W(c), style);
}

namespace {

std::optional<std::u16string> AskFile(Dialog* owner, const FileRequest& request, bool save) {
    // Filter: "name\0pattern\0\0".
    std::u16string filter = request.filterName + u'\0' + request.filterPattern + u'\0' + u'\0';
    std::vector<wchar_t> file(MAX_PATH * 4, 0);
    // The buffer serves for both input and output. The initial path is cut to 1039 characters in a
    // buffer of 1040, so the last one stays zero and ends the string.
    std::copy_n(request.initialPath.begin(), std::min(request.initialPath.size(), file.size() - 1), file.begin());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = WindowOf(owner);
    ofn.lpstrFilter = W(filter);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = request.title.empty() ? nullptr : W(request.title);
    ofn.lpstrDefExt = request.defaultExtension.empty() ? nullptr : W(request.defaultExtension);
    ofn.Flags = OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn);
    // Cancelling and a dialog that could not open look the same to the caller: no file.
    if (!chosen) return std::nullopt;
    return U(file.data());
}

using HtmlHelpFunction = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);
constexpr UINT kHelpDisplayTopic = 0x0000;

HtmlHelpFunction HtmlHelp() {
    static HtmlHelpFunction function = [] {
        HMODULE hhctrl = LoadHelpLibrary();
        return hhctrl ? reinterpret_cast<HtmlHelpFunction>(
                            reinterpret_cast<void*>(::GetProcAddress(hhctrl, MAKEINTRESOURCEA(kHtmlHelpOrdinal))))
                      : nullptr;
    }();
    return function;
}

} // namespace

std::optional<std::u16string> AskOpenFile(Dialog* owner, const FileRequest& request) {
    return AskFile(owner, request, false);
}
std::optional<std::u16string> AskSaveFile(Dialog* owner, const FileRequest& request) {
    return AskFile(owner, request, true);
}

bool SetClipboardText(std::u16string_view text) {
    if (!::OpenClipboard(nullptr)) return false;
    ::EmptyClipboard();
    // One more character for the zero: 5 characters take 12 bytes.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    bool ok = false;
    if (memory) {
        auto* target = static_cast<char16_t*>(::GlobalLock(memory));
        std::copy(text.begin(), text.end(), target);
        target[text.size()] = 0;
        ::GlobalUnlock(memory);
        ok = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        // After a successful SetClipboardData the system owns the memory, so it is freed only when
        // that call failed.
        if (!ok) ::GlobalFree(memory);
    }
    ::CloseClipboard();
    return ok;
}

std::optional<std::u16string> ClipboardText() {
    if (!::OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::u16string> text;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
            // The memory belongs to the clipboard, so the text is copied before it is unlocked.
            text = U(chars);
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

bool ShowHelpTopic(Dialog* owner, std::u16string_view helpFile, std::u16string_view topic) {
    auto help = HtmlHelp();
    if (!help) return false;
    // The topic is appended as it stands, so it must bring its own separator, as in "a.chm" with
    // "::/b.htm".
    const std::u16string path = std::u16string(helpFile) + std::u16string(topic);
    return help(WindowOf(owner), W(path), kHelpDisplayTopic, 0) != nullptr;
}

std::optional<Resolution> ScreenResolution() {
    HDC screen = ::GetDC(nullptr);
    if (!screen) return std::nullopt;
    Resolution r{::GetDeviceCaps(screen, LOGPIXELSX), ::GetDeviceCaps(screen, LOGPIXELSY)};
    ::ReleaseDC(nullptr, screen);
    return r;
}

Size DefaultIconSize() { return {::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)}; }

char16_t DecimalSeparator() {
    wchar_t formatted[32] = {};
    // Formats a number by the user's settings and looks for a point: "10.00" gives a point,
    // "10,00" a comma. Ten is too small for a grouping sign, which might be a point itself. Any
    // other separator also gives a comma, and a failed call a point.
    if (::GetNumberFormatW(LOCALE_USER_DEFAULT, 0, L"10.0", nullptr, formatted, 32) == 0) return u'.';
    return std::u16string_view(reinterpret_cast<const char16_t*>(formatted)).find(u'.') != std::u16string_view::npos
               ? u'.'
               : u',';
}

// The arguments are not read here: another process's command line is
// not reached through these calls.
std::optional<std::vector<RunningProgram>> RunningPrograms() {
    std::vector<DWORD> ids(4096);
    DWORD bytes = 0;
    if (!::EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return std::nullopt;
    std::vector<RunningProgram> programs;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
        if (!process) continue;
        HMODULE first = nullptr;
        DWORD needed = 0;
        wchar_t name[MAX_PATH] = {};
        if (::EnumProcessModules(process, &first, sizeof first, &needed) &&
            ::GetModuleBaseNameW(process, first, name, MAX_PATH) != 0) {
            programs.push_back({static_cast<std::uint32_t>(ids[i]), U(name), {}});
        }
        ::CloseHandle(process);
    }
    return programs;
}

std::u16string DocumentsFolder() {
    wchar_t path[MAX_PATH] = {};
    // An empty string means that the folder could not be found.
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return U(path);
}

} // namespace ktr::port
