// Starting programs: fork twice and exec, so that the started program is
// nobody's child in the host process (no zombie is left for a process that
// never waits), and its start failure still reaches the caller through a
// close-on-exec pipe.
#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/last_error.h"
#include "platform/posix/write_all.h"
#include "platform/text.h"

extern char** environ;

namespace ktr::port {

using namespace posix;

std::u16string ProgramFileName(std::u16string_view baseName) { return std::u16string(baseName); }

namespace {

bool IsPlainName(std::u16string_view name) {
    return !name.empty() && name != u"." && name != u".." && name.find(u'/') == std::u16string_view::npos &&
           name.find(u'\\') == std::u16string_view::npos && name.find(u'\0') == std::u16string_view::npos;
}

// Writes the whole errno value, retrying on interruption; async-signal-safe.
void ReportErrno(int fd, int error) { posix::WriteAll(fd, &error, sizeof error); }

} // namespace

bool StartProgram(std::u16string_view directory, std::u16string_view baseName, std::string_view argument) {
    if (directory.empty()) return Fail("no folder given to start " + Quoted(baseName) + " from");
    if (!IsPlainName(baseName)) return Fail("program name " + Quoted(baseName) + " is not a plain name");
    if (argument.find('\0') != std::string_view::npos) return Fail("program argument holds a NUL character");

    // Everything the children need is prepared here: after fork only
    // async-signal-safe calls are made.
    std::string path = ToUtf8(directory);
    if (path.back() != '/') path += '/';
    path += ToUtf8(ProgramFileName(baseName));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
        return Fail("cannot start " + path + ": " + std::strerror(errno ? errno : ENOEXEC));
    }
    std::string arg(argument);
    char* argv[] = {path.data(), arg.data(), nullptr};

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return Fail(std::string("cannot start a program: ") + std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return Fail(std::string("cannot start a program: ") + std::strerror(error));
    }
    if (child == 0) {
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            ReportErrno(report[1], errno);
            ::_exit(127);
        }
        if (grandchild == 0) {
            ::setsid();
            ::execve(path.c_str(), argv, environ);
            ReportErrno(report[1], errno);
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // The pipe closes without data once the program runs.
    int error = 0;
    std::size_t got = 0;
    while (got < sizeof error) {
        const ssize_t n = ::read(report[0], reinterpret_cast<char*>(&error) + got, sizeof error - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(report[0]);
    if (got == sizeof error) return Fail("cannot start " + path + ": " + std::strerror(error));
    if (got != 0) return Fail("cannot start " + path);
    return true;
}

} // namespace ktr::port
