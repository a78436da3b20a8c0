/*
 * Runs `ktr printer simulate` as a child process and learns its address from what it writes to
 * standard error. Start forks and reads a pipe until the listening line is complete, then leaves a
 * detached thread draining the rest. Stop and Kill end the child, and pid_ ties them together: it
 * is positive while there is a child to end and reap, and -1 afterwards.
 */
#include "outside/printer/tests/simulator_process.h"
#include "tests/support/bin_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace ktr::printer::test {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(10);
constexpr auto kStopLimit = std::chrono::seconds(10);
constexpr std::string_view kListening = "listening on ";

std::string KtrPath() { return (ktr::test::BinDir() / "ktr").string(); }

// Polls every 20 ms instead of blocking. On false the child has not been reaped, so pid_ is still
// valid for Kill.
bool WaitExit(pid_t pid, int& status) {
    const auto until = std::chrono::steady_clock::now() + kStopLimit;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

// Stop is also false after a non-zero exit, but pid_ is -1 by then and Kill does nothing.
SimulatorProcess::~SimulatorProcess() {
    if (pid_ > 0 && !Stop()) Kill();
    if (stderrFd_ >= 0) ::close(stderrFd_);
}

bool SimulatorProcess::Start(const std::filesystem::path& state, const std::filesystem::path& output,
                             std::string& error) {
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the simulator; the copy dup2 makes as
    // descriptor 2 stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    // These strings must outlive argv, which points into them.
    const std::string ktr = KtrPath();
    const std::string stateText = state.string(), outputText = output.string();
    std::vector<const char*> argv = {ktr.c_str(), "printer",         "simulate", "--listen",         "127.0.0.1:0",
                                     "--state",   stateText.c_str(), "--output", outputText.c_str(), nullptr};
    pid_ = ::fork();
    if (pid_ < 0) {
        error = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        ::dup2(pipeFds[1], 2);
        ::execv(ktr.c_str(), const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    stderrFd_ = pipeFds[0];
    std::string seen;
    const auto until = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{stderrFd_, POLLIN, 0};
        // Short waits let the loop check its deadline even when the child is silent.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        const auto n = ::read(stderrFd_, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
        const auto at = seen.find(kListening);
        const auto end = at == std::string::npos ? at : seen.find('\n', at);
        if (end != std::string::npos) {
            address_ = seen.substr(at + kListening.size(), end - at - kListening.size());
            // The log keeps coming; nobody reads it, so it must not fill the pipe.
            ::fcntl(stderrFd_, F_SETFL, O_NONBLOCK);
            // The thread owns a duplicate descriptor and touches no member, so it may outlive this
            // object. It ends when the pipe closes.
            std::thread([fd = ::dup(stderrFd_)] {
                char sink[4096];
                for (;;) {
                    pollfd q{fd, POLLIN, 0};
                    if (::poll(&q, 1, 1000) < 0) break;
                    const auto r = ::read(fd, sink, sizeof sink);
                    if (r == 0 || (r < 0 && errno != EAGAIN)) break;
                }
                ::close(fd);
            }).detach();
            return true;
        }
    }
    error = "the simulator did not start: " + seen;
    Kill();
    return false;
}

bool SimulatorProcess::Stop() {
    if (pid_ <= 0) return true;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const bool exited = WaitExit(pid_, status);
    // pid_ is kept on a timeout so that Kill can still end the child.
    if (!exited) return false;
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SimulatorProcess::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

} // namespace ktr::printer::test
