/*
 * Makes folders for one process's own use and tells whether such a folder outlived its process,
 * with one version for Windows and one for POSIX systems.
 */
#include "tools/ktr/private_folder.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#endif

namespace ktr::tool {

#if defined(_WIN32)

bool MakePrivateFolder(const std::filesystem::path& folder, bool& exists, std::string& error) {
    std::error_code ec;
    exists = std::filesystem::exists(folder, ec);
    if (!exists && std::filesystem::create_directory(folder, ec)) return true;
    error = exists ? "it exists already" : ec.message();
    return false;
}

std::uint64_t ThisProcessId() { return static_cast<std::uint64_t>(::_getpid()); }

// On Windows no folder is ever reported as a leftover.
bool IsLeftoverOfEndedProcess(const std::filesystem::path&, std::uint64_t) { return false; }

#else

bool MakePrivateFolder(const std::filesystem::path& folder, bool& exists, std::string& error) {
    exists = false;
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    exists = errno == EEXIST;
    error = std::strerror(errno);
    return false;
}

std::uint64_t ThisProcessId() { return static_cast<std::uint64_t>(::getpid()); }

bool IsLeftoverOfEndedProcess(const std::filesystem::path& folder, std::uint64_t pid) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link fails the folder test. Process 0 is ruled
    // out because kill would take it as the caller's whole group.
    if (pid == 0 || ::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return false;
    }
    // Signal 0 only tests for the process. A failure other than ESRCH, such as EPERM, means it
    // still exists.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

#endif

} // namespace ktr::tool
