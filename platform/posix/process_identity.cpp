#include "platform/posix/process_identity.h"

#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>

namespace ktr::port::posix {

namespace {

std::string BootId() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// Field 22 of /proc/PID/stat: the start time in clock ticks since boot.
// Empty when the process does not exist (or /proc cannot tell).
std::string StartTime(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return {};
    // The command name (field 2) may hold blanks; fields resume after its ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int n = 3; n <= 22 && fields >> field; ++n) {
        if (n == 22) return field;
    }
    return {};
}

} // namespace

std::string ThisProcess() {
    const auto boot = BootId();
    const auto start = StartTime(::getpid());
    if (boot.empty() || start.empty()) return {};
    return boot + " " + std::to_string(::getpid()) + " " + start;
}

bool ProcessHasEnded(std::string_view name) {
    std::istringstream in{std::string(name)};
    std::string boot, start;
    long long pid = 0;
    if (!(in >> boot >> pid >> start) || pid <= 0) return false;
    const auto currentBoot = BootId();
    if (currentBoot.empty()) return false;
    if (currentBoot != boot) return true;
    if (!ProcessIdIsGone(static_cast<pid_t>(pid))) {
        const auto running = StartTime(static_cast<pid_t>(pid));
        return !running.empty() && running != start;
    }
    return true;
}

bool ProcessIdIsGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace ktr::port::posix
