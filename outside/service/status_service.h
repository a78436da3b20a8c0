// The status-monitor service ("ZRT45 Status Monitor Service"): serves the
// pipe of the driver and the status monitor, and reaches each printer
// through its port. One thread per client connection; a connection keeps
// its printer and its printer link across requests.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "outside/service/service_request.h"
#include "platform/named_pipe.h"

namespace ktr::service {

// A client that sends nothing for this long is let go.
inline constexpr std::uint32_t kIdleClientMs = 60000;

class StatusService {
public:
    explicit StatusService(std::u16string pipeName);
    ~StatusService();
    StatusService(const StatusService&) = delete;
    StatusService& operator=(const StatusService&) = delete;

    bool Start(std::string& error);
    void Stop();

private:
    struct Client {
        port::PipeHandle pipe = nullptr;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void AcceptLoop();
    void Serve(Client& client);
    void Reap(bool all);

    std::u16string pipeName_;
    port::PipeServerHandle server_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Client>> clients_;
};

// Answers one request for a printer whose port is `portName`, reusing or
// opening `link`: the result code and the reply text.
struct Answer {
    std::int32_t result = kResultCommError;
    std::vector<std::uint8_t> text;
};

} // namespace ktr::service
