// The status monitor's status thread: every second it drains the job-notice
// mailslot and reads the printer's status, through the status service's
// pipe (kept open, reopened after a failure) or straight from the port
// through the port library (the read on a worker, with the 2-second rule).
// It tells the window everything by posted messages, each carrying its own
// copy of the bytes, so that nothing the window reads is overwritten.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/mailslot.h"
#include "platform/named_pipe.h"
#include "platform/posted_message.h"
#include "platform/spooler.h"

namespace ktr::sm {

// Request kinds of the service's pipe.
inline constexpr std::int32_t kRequestStatus = 0;
inline constexpr std::int32_t kRequestCancel = 3;

inline constexpr std::uint32_t kStatusReadBytes = 4096;

// The port library's four functions (ZRT45PC), bound by name.
struct PortLibrary {
    std::int32_t (*open)(const char*, const char*, std::int32_t, std::int32_t, void**) = nullptr;
    std::int32_t (*read)(void*, void*, std::uint32_t, std::uint32_t*) = nullptr;
    std::int32_t (*reset)(void*, std::int32_t) = nullptr;
    std::int32_t (*close)(void**) = nullptr;
    bool complete() const { return open && read && reset && close; }
};

struct StatusThreadSetup {
    std::u16string printer;
    std::u16string port;
    std::string caller; // "computer\user"
    port::PrinterHandle printerHandle = nullptr;
    port::MailslotHandle mailslot = nullptr;       // job notices
    port::MailslotHandle windowMailslot = nullptr; // messages of other starts (WindowMailslotName)
    port::WindowHandle window = nullptr;
    PortLibrary portLibrary;
    std::chrono::milliseconds period{1000};
    std::chrono::milliseconds slowRead{2000};
};

class StatusThread {
public:
    explicit StatusThread(StatusThreadSetup setup);
    ~StatusThread();
    StatusThread(const StatusThread&) = delete;
    StatusThread& operator=(const StatusThread&) = delete;

    bool Start();
    // Stops the rounds and waits until the current one (and its port read)
    // has ended; closes the pipe.
    void Stop();
    // Power events: no rounds while suspended.
    void Suspend();
    void Resume();
    // A request kind (cancel, a printer command) sent with the next pipe
    // request, then cleared.
    void SetPendingRequest(std::int32_t kind);

private:
    void Run();
    void Round();
    void DrainMailslot();
    void AskService(const std::u16string& server);
    void ReadPort();
    void Post(std::uint32_t message, std::uintptr_t wParam, std::span<const std::uint8_t> data = {});

    StatusThreadSetup setup_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
    bool suspended_ = false;
    std::optional<std::int32_t> pending_;
    port::PipeHandle pipe_ = nullptr;
    bool lastReadFailed_ = false;
};

} // namespace ktr::sm
