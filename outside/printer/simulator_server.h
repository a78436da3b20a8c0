// The simulated printer as a server: listens on a loopback TCP port (like
// a network printer's raw port) or a local socket, and runs one command
// executor per connection on its own thread. Start and Stop are for tests
// and for `ktr printer simulate`, which runs it in the foreground.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "outside/printer/device_model.h"
#include "outside/printer/page_output.h"

namespace ktr::printer {

inline constexpr std::string_view kDefaultListen = "127.0.0.1:9100";

struct SimulatorOptions {
    std::string listen = std::string(kDefaultListen); // HOST:PORT, port 0 for a free one
    std::string socketPath;                           // a local socket instead
    bool anyAddress = false;                          // allow a non-loopback HOST
    std::filesystem::path stateFolder;
    std::filesystem::path outputFolder;
};

class SimulatorServer {
public:
    explicit SimulatorServer(SimulatorOptions options);
    ~SimulatorServer();
    SimulatorServer(const SimulatorServer&) = delete;
    SimulatorServer& operator=(const SimulatorServer&) = delete;

    bool Start(std::string& error);
    // Closes the listener and every connection and waits for their threads.
    void Stop();

    // "127.0.0.1:PORT" or the socket path, once started.
    const std::string& address() const { return address_; }
    std::uint16_t port() const { return port_; }
    DeviceModel& device() { return device_; }
    JobOutput& output() { return output_; }

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void AcceptLoop();
    void Serve(Connection& connection);
    void Reap(bool all);

    SimulatorOptions options_;
    DeviceModel device_;
    JobOutput output_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::string address_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
};

} // namespace ktr::printer
