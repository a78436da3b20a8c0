#include "tests/support/stand_in_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace ktr::test {

StandInProgram::StandInProgram(const std::filesystem::path& folder, const std::string& fileName,
                               const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    const std::filesystem::path program = folder / fileName;
    std::error_code error;
    std::filesystem::copy_file("/bin/sh", program, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return;
    std::filesystem::permissions(program, std::filesystem::perms::owner_all, error);

    // Everything the child needs is made before fork. The shell waits in a
    // loop of its own (a lone command would take its place by exec); the
    // arguments follow its $0.
    std::vector<std::string> args = {program.string(), "-c", "while :; do sleep 1; done", fileName};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& over : environment) replaced |= over.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) return;
    if (child == 0) {
        ::setpgid(0, 0);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(child, child);
    pid_ = child;
    // Seen running under its own name: /proc shows the copy once exec is done.
    const auto exe = "/proc/" + std::to_string(child) + "/exe";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(exe, unreadable).filename() == fileName) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(-child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    pid_ = -1;
}

StandInProgram::~StandInProgram() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL); // the shell and its sleep
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
}

} // namespace ktr::test
