// A self-installing program on Windows: its module path, a copy started by
// CreateProcessW with inherited handles, deletion at the next restart, the
// rights and restart checks on the machine's registry, the exclusive-open
// test and message boxes.
#include "platform/win32/windows_api.h" // first: see there

#include <algorithm>
#include <vector>

#include "platform/setup_system.h"
#include "platform/text.h"
#include "platform/win32/wide.h"

namespace ktr::port {

using win32::U;
using win32::W;

namespace {

constexpr wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingRenamesValue[] = L"PendingFileRenameOperations";

// Holds a registry key open for the object's lifetime. Callers check opened() before they use
// get(), which is null after a failed open.
class RegistryKey {
public:
    RegistryKey(HKEY root, const wchar_t* name, REGSAM access)
        : opened_(::RegOpenKeyExW(root, name, 0, access, &key_) == ERROR_SUCCESS) {}
    ~RegistryKey() {
        if (opened_) ::RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    bool opened() const { return opened_; }
    HKEY get() const { return key_; }

private:
    // Must stay above opened_, whose initialiser writes this handle: in the other order the null
    // here would overwrite the opened key.
    HKEY key_ = nullptr;
    bool opened_;
};

} // namespace

// The path's length is not known beforehand, so the buffer doubles from 260 characters until the
// path fits. Empty on failure, or when even 33280 characters are too few.
std::u16string RunningProgramPath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A result equal to the buffer's size means the path was cut, so only a smaller one is
        // taken.
        if (n < path.size()) return U(path.data());
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

// True once the process is created; its end is not waited for. A program given without a folder is
// refused, because the folder becomes the working directory.
bool StartProgramWithSwitch(std::u16string_view program, std::string_view switchText) {
    const std::u16string path(program);
    const std::size_t slash = path.find_last_of(u"\\/");
    if (slash == std::u16string::npos) return false;
    // A bare "C:" would mean the current folder of that drive, not its root.
    const std::u16string folder = path.substr(0, slash == 2 ? 3 : slash); // "C:\" keeps its separator
    std::u16string commandLine = u"\"" + path + u"\" " + FromUtf8(switchText);
    // CreateProcessW may write into the command line, so it gets a buffer of its own.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(W(path), line.data(), nullptr, nullptr, TRUE, 0, nullptr, W(folder), &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

// A null destination asks for deletion. Windows records the request in the value that
// PendingRestartRenames reads.
bool DeleteAtRestart(std::u16string_view file) {
    return ::MoveFileExW(W(std::u16string(file)), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

// Tries a full-access open of a machine key and closes it again; nothing is written.
bool HasAdministratorRights() { return RegistryKey(HKEY_LOCAL_MACHINE, L"SYSTEM", KEY_ALL_ACCESS).opened(); }

// Nullopt means the list could not be read, while an empty list means nothing is pending.
std::optional<std::vector<std::u16string>> PendingRestartRenames() {
    const RegistryKey key(HKEY_LOCAL_MACHINE, kSessionManagerKey, KEY_QUERY_VALUE);
    if (!key.opened()) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = ::RegQueryValueExW(key.get(), kPendingRenamesValue, nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::vector<std::u16string>{};
    if (status != ERROR_SUCCESS) return std::nullopt;
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, 0);
    DWORD got = size;
    status =
        ::RegQueryValueExW(key.get(), kPendingRenamesValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
    if (status != ERROR_SUCCESS) return std::nullopt;
    // A list of strings, each ended by a NUL, the list by another.
    std::vector<std::u16string> entries;
    const std::size_t count = std::min<std::size_t>(got / sizeof(wchar_t), data.size() - 1);
    std::size_t start = 0;
    // The step at i == count closes a last string that lacks its NUL. Empty strings give no entry:
    // a deletion, stored as a name and an empty target, yields the name alone.
    for (std::size_t i = 0; i <= count; ++i) {
        if (i < count && data[i] != 0) continue;
        if (i > start) entries.emplace_back(reinterpret_cast<const char16_t*>(data.data() + start), i - start);
        start = i + 1;
    }
    return entries;
}

// Share mode 0 asks for the file alone, so false means that this process could open it with no
// conflicting handle elsewhere at that moment.
bool FileInUse(std::u16string_view file) {
    HANDLE handle =
        ::CreateFileW(W(std::u16string(file)), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return true;
    ::CloseHandle(handle);
    return false;
}

std::optional<ProcessHoldingFile> FindFileUser(std::u16string_view) { return std::nullopt; }

std::int32_t AskPerson(std::u16string_view text, std::u16string_view caption, std::uint32_t style) {
    return ::MessageBoxW(nullptr, W(std::u16string(text)), W(std::u16string(caption)), style);
}

} // namespace ktr::port
