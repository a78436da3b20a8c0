// Libraries, programs, the last error and failure texts on Windows.
#include "platform/win32/windows_api.h" // first: see there

#include <vector>

#include "platform/error_code.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/win32/wide.h"

namespace ktr::port {

namespace win32 {
namespace {
// Success never clears this, so it means something only after a call has reported failure.
thread_local std::string lastError;
}

// Reads the system's last error itself, so it belongs straight after the failing call. Returning
// false lets a bool function end in "call || Fail(text)". With error 5, "cannot end the page"
// becomes "cannot end the page (error 5)".
bool Fail(std::string_view what) {
    lastError = std::string(what) + " (error " + std::to_string(::GetLastError()) + ")";
    return false;
}
} // namespace win32

using namespace win32;

std::string LastError() { return lastError; }

void SetLastErrorCode(std::uint32_t code) { ::SetLastError(code); }
std::uint32_t LastErrorCode() { return ::GetLastError(); }

namespace {
bool IsPlainName(std::u16string_view name) {
    // A separator or a colon would let the name lead out of the folder or to another drive: "..\x"
    // and "C:x" are refused, "x.y" passes.
    return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"/\\:") == std::u16string_view::npos;
}
std::u16string InFolder(std::u16string_view directory, std::u16string_view file) {
    std::u16string path(directory);
    // The separator is added only where it is missing; an empty directory gives the bare file
    // name.
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
    return path + std::u16string(file);
}
} // namespace

std::u16string LibraryFileName(std::u16string_view baseName) { return std::u16string(baseName) + u".dll"; }
std::u16string ProgramFileName(std::u16string_view baseName) { return std::u16string(baseName) + u".exe"; }

LibraryHandle LoadLibraryFrom(std::u16string_view directory, std::u16string_view baseName) {
    if (directory.empty() || !IsPlainName(baseName)) {
        Fail("library name " + ToUtf8(baseName) + " is not a plain name in a folder");
        return nullptr;
    }
    // LOAD_WITH_ALTERED_SEARCH_PATH is defined for full paths only, so directory must be absolute.
    const std::u16string path = InFolder(directory, LibraryFileName(baseName));
    // Only that file: no search of other folders for it or its imports'
    // replacements.
    HMODULE module = ::LoadLibraryExW(W(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) Fail("cannot load " + ToUtf8(path));
    return module;
}

void* FindEntryPoint(LibraryHandle library, const char* name) {
    if (!library || !name) return nullptr;
    auto entry = ::GetProcAddress(static_cast<HMODULE>(library), name);
    if (!entry) Fail(std::string("no entry point ") + name);
    return reinterpret_cast<void*>(entry);
}

bool FreeLibrary(LibraryHandle library) { return library && ::FreeLibrary(static_cast<HMODULE>(library)); }

bool StartProgram(std::u16string_view directory, std::u16string_view baseName, std::string_view argument) {
    if (!IsPlainName(baseName)) return Fail("program name is not a plain name");
    const std::u16string path = InFolder(directory, ProgramFileName(baseName));
    // The argument is quoted as one; a quote inside it cannot end it.
    std::u16string arg = FromUtf8(argument);
    if (arg.find(u'"') != std::u16string::npos) return Fail("the argument holds a quote");
    std::u16string commandLine = u"\"" + path + u"\" \"" + arg + u"\"";
    // CreateProcessW may write to the command line, so it gets a writable copy with its own
    // terminating zero.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Passing the path apart from the command line fixes which file runs, even if the path holds
    // spaces. The result says only that the program started: both handles are closed and nothing
    // waits for it.
    if (!::CreateProcessW(W(path), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return Fail("cannot start " + ToUtf8(path));
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

} // namespace ktr::port
