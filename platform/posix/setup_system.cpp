// A self-installing program on this machine: its path from /proc, a copy
// started by fork and exec with the standard handles inherited, deletion
// at once (a running program's file may be removed here), rights as write
// access to the program folder, no restart list, files in use as files
// another process holds locked, and questions on the terminal.
#include "platform/setup_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/message_box.h"
#include "platform/posix/write_all.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace ktr::port {

namespace {

using posix::WriteAll;

// One line of standard input, read a byte at a time so that nothing past
// it is taken from a started copy that shares the input.
std::optional<std::string> ReadLine() {
    std::string line;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
        if (c == '\n') return line;
        line += c;
    }
}

} // namespace

std::u16string RunningProgramPath() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::u16string() : self.u16string();
}

bool StartProgramWithSwitch(std::u16string_view program, std::string_view switchText) {
    std::string path = ToUtf8(program);
    std::string argument(switchText);
    if (path.empty() || path.front() != '/' || argument.find('\0') != std::string::npos) return false;
    std::string folder = std::filesystem::path(path).parent_path().string();
    char* argv[] = {path.data(), argument.data(), nullptr};

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // The started copy is nobody's child here: the middle process ends
        // at once, so no zombie waits for a parent that has gone on.
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            if (::chdir(folder.c_str()) == 0) ::execv(path.c_str(), argv);
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 127 : 0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool DeleteAtRestart(std::u16string_view file) {
    std::error_code error;
    return std::filesystem::remove(std::filesystem::path(std::u16string(file)), error) && !error;
}

bool HasAdministratorRights() {
    // The nearest folder of the program folder that exists must be
    // writable: that is where the installer makes its folders.
    std::filesystem::path folder(ShellFolderPath(ShellFolder::ProgramFiles));
    if (folder.empty()) return false;
    std::error_code error;
    while (!std::filesystem::exists(folder, error) && folder.has_parent_path() && folder != folder.parent_path())
        folder = folder.parent_path();
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::vector<std::u16string>> PendingRestartRenames() {
    // Nothing here waits for a restart to be renamed.
    return std::vector<std::u16string>{};
}

bool FileInUse(std::u16string_view file) {
    const std::string path = ToUtf8(file);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked || FindFileUser(file).has_value();
}

std::optional<ProcessHoldingFile> FindFileUser(std::u16string_view file) {
    // Each process this user may look into (every one, for root): its
    // program, then its open files. This process is left out.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::path(file), error);
    if (error) return std::nullopt;
    const std::string self = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string id = entry.path().filename().string();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos || id == self) continue;
        std::error_code unreadable;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", unreadable);
        if (unreadable) continue;
        bool holds = exe == target;
        for (auto fd = std::filesystem::directory_iterator(entry.path() / "fd", unreadable);
             !holds && !unreadable && fd != std::filesystem::directory_iterator(); fd.increment(unreadable)) {
            std::error_code gone;
            holds = std::filesystem::read_symlink(fd->path(), gone) == target;
        }
        if (!holds) continue;
        ProcessHoldingFile out;
        out.processId = static_cast<std::uint32_t>(std::stoul(id));
        out.program = exe.filename().u16string();
        std::ifstream line(entry.path() / "cmdline", std::ios::binary);
        std::vector<std::string> words;
        for (std::string word; std::getline(line, word, '\0');) words.push_back(word);
        if (!words.empty()) out.arguments.assign(words.begin() + 1, words.end());
        return out;
    }
    return std::nullopt;
}

std::int32_t AskPerson(std::u16string_view text, std::u16string_view caption, std::uint32_t style) {
    std::string shown = "[" + ToUtf8(caption) + "] " + ToUtf8(text);
    if (shown.empty() || shown.back() != '\n') shown += '\n';
    const bool question = (style & kStyleButtons) == kStyleYesNo;
    if (!question) {
        WriteAll((style & 0xF0) == kStyleError ? STDERR_FILENO : STDOUT_FILENO, shown);
        return kChoseOk;
    }
    WriteAll(STDOUT_FILENO, shown + "(y/n) ");
    const std::optional<std::string> line = ReadLine();
    WriteAll(STDOUT_FILENO, "\n");
    return line && !line->empty() && (line->front() == 'y' || line->front() == 'Y') ? kChoseYes : kChoseNo;
}

} // namespace ktr::port
