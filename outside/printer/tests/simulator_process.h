// A simulated printer run as its own process (`ktr printer simulate`) on a
// free loopback port, stopped with SIGTERM (or killed) at the end of the test.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <vector>

namespace ktr::printer::test {

class SimulatorProcess {
public:
    SimulatorProcess() = default;
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts it with these folders and waits (at most 10 s) for its address.
    bool Start(const std::filesystem::path& state, const std::filesystem::path& output, std::string& error);
    // SIGTERM; true when it exited with 0 within the time bound.
    bool Stop();
    // SIGKILL, as a crash would end it.
    void Kill();

    const std::string& address() const { return address_; } // 127.0.0.1:PORT

private:
    pid_t pid_ = -1;
    int stderrFd_ = -1;
    std::string address_;
};

} // namespace ktr::printer::test
