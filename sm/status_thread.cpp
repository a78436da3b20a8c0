/*
 * Polls the printer's state on a worker thread and posts what it finds to the window. Each round
 * first forwards waiting mailslot messages, then asks the status service through a pipe or, where
 * no service applies, reads the port through the port library. The mutex guards the running,
 * suspended and pending-request fields. The pipe and the failed-read flag are used by the worker
 * without it, so Stop joins the thread before closing the pipe.
 */
#include "sm/status_thread.h"

#include <future>
#include <vector>

#include "platform/service_status.h"
#include "platform/text.h"
#include "sm/monitor_messages.h"
#include "sm/monitor_start.h"
#include "sm/service_exchange.h"

namespace ktr::sm {

namespace {

constexpr std::int32_t kPortModeMonitor = 2;
constexpr std::int32_t kPortFlags = 1;
constexpr std::int32_t kReadFailed = -1;
constexpr std::int32_t kReadDone = 1;
constexpr std::uint32_t kPipeReplyTimeoutMs = 10000;

} // namespace

StatusThread::StatusThread(StatusThreadSetup setup) : setup_(std::move(setup)) {}

StatusThread::~StatusThread() { Stop(); }

bool StatusThread::Start() {
    std::lock_guard lock(mutex_);
    if (running_) return true;
    // Set before the thread exists, because Run leaves its loop when it finds this false.
    running_ = true;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        running_ = false;
        return false;
    }
    return true;
}

void StatusThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    wake_.notify_all();
    // A round in progress runs to its end first, so this can last as long as a pipe exchange or a
    // slow port read.
    if (thread_.joinable()) thread_.join();
    if (pipe_) {
        port::ClosePipe(pipe_);
        pipe_ = nullptr;
    }
}

// Holds back later rounds; one already under way still finishes and posts.
void StatusThread::Suspend() {
    std::lock_guard lock(mutex_);
    suspended_ = true;
}

void StatusThread::Resume() {
    {
        std::lock_guard lock(mutex_);
        suspended_ = false;
    }
    wake_.notify_all();
}

// One request is held at a time: a second call before the first is answered replaces it.
void StatusThread::SetPendingRequest(std::int32_t kind) {
    std::lock_guard lock(mutex_);
    pending_ = kind;
}

void StatusThread::Post(std::uint32_t message, std::uintptr_t wParam, std::span<const std::uint8_t> data) {
    port::PostWindowMessage(setup_.window, message, wParam, data);
}

void StatusThread::Run() {
    std::unique_lock lock(mutex_);
    while (running_) {
        if (!suspended_) {
            // Round runs unlocked, since AskService takes the mutex itself and callers should not
            // be held up by slow printer traffic.
            lock.unlock();
            Round();
            lock.lock();
        }
        // Waiting gives up the mutex, and Stop cuts the period short.
        wake_.wait_for(lock, setup_.period, [&] { return !running_; });
    }
}

void StatusThread::Round() {
    DrainMailslot();
    port::PrinterInfo2 info;
    const bool known = port::GetPrinterInfo(setup_.printerHandle, info);
    // A printer with a server name goes to that server's service, whatever runs locally. Otherwise
    // a running local service is preferred to the port.
    if ((known && !info.serverName.empty()) || port::IsServiceRunning(port::kStatusServiceName)) {
        AskService(known ? info.serverName : std::u16string());
    } else {
        ReadPort();
    }
}

void StatusThread::DrainMailslot() {
    std::vector<std::uint8_t> message;
    while (setup_.mailslot && port::ReadMailslotMessage(setup_.mailslot, message, 0) == port::MailslotRead::Message) {
        Post(kMsgJobNotice, message.size(), message);
    }
    if (!setup_.windowMailslot) return;
    std::uint32_t number = 0, wParam = 0;
    while (port::ReadMailslotMessage(setup_.windowMailslot, message, 0) == port::MailslotRead::Message) {
        // Messages that do not decode, or carry another number, are read and dropped.
        if (DecodeWindowMessage(message, number, wParam) && number == kMsgSecondStart) Post(number, wParam);
    }
}

void StatusThread::AskService(const std::u16string& server) {
    std::int32_t kind = kRequestStatus;
    {
        std::lock_guard lock(mutex_);
        if (pending_) kind = *pending_;
    }
    // The pipe stays open between rounds, so only a new connection gets the long request.
    const bool first = pipe_ == nullptr;
    if (first) pipe_ = port::ConnectPipe(ServicePipeName(server));
    std::vector<std::uint8_t> reply;
    const std::vector<std::uint8_t> request =
        first ? FirstRequest(kind, setup_.caller, setup_.printer, setup_.port) : NextRequest(kind);
    if (!pipe_ || !port::TransactPipe(pipe_, request, reply, kServiceReplyMaxBytes, kPipeReplyTimeoutMs)) {
        // The next round opens the pipe again.
        if (pipe_) port::ClosePipe(pipe_);
        pipe_ = nullptr;
        Post(kMsgStateCode, kStateOk);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Cleared only after a successful exchange, so a failed one is retried with the same kind.
        // The comparison keeps a different kind that was set while the exchange ran.
        if (pending_ == kind) pending_.reset();
    }
    const ServiceReply answer = ReadServiceReply(reply);
    if (const auto* status = std::get_if<std::span<const std::uint8_t>>(&answer)) {
        Post(kMsgStatusBytes, status->size(), *status);
    } else {
        Post(kMsgStateCode, std::get<std::uint8_t>(answer));
    }
}

void StatusThread::ReadPort() {
    const PortLibrary& pc = setup_.portLibrary;
    if (!pc.complete()) return;
    void* handle = nullptr;
    const std::string printer = ToUtf8(setup_.printer), portName = ToUtf8(setup_.port);
    const std::int32_t opened = pc.open(printer.c_str(), portName.c_str(), kPortModeMonitor, kPortFlags, &handle);
    if (opened <= 0) {
        // Turns a failed open's result into a state code: -2 is posted as 2, and 0 as 0. Widening
        // first keeps the negation from overflowing.
        Post(kMsgStateCode, static_cast<std::uintptr_t>(-static_cast<std::int64_t>(opened)));
        lastReadFailed_ = true;
        return;
    }
    struct Read {
        std::int32_t result = kReadFailed;
        std::vector<std::uint8_t> bytes;
    };
    // Reading on a second thread lets this one time it. The get below waits for the result, so the
    // handle stays open until the read has ended.
    auto read = std::async(std::launch::async, [&pc, handle] {
        Read r;
        r.bytes.resize(kStatusReadBytes);
        std::uint32_t count = 0;
        r.result = pc.read(handle, r.bytes.data(), kStatusReadBytes, &count);
        r.bytes.resize(std::min<std::uint32_t>(count, kStatusReadBytes));
        return r;
    });
    // The notice is sent at most once per read, and not at all when the previous open or read
    // failed.
    if (read.wait_for(setup_.slowRead) != std::future_status::ready && !lastReadFailed_) Post(kMsgSlowRead, 0);
    const Read r = read.get();
    if (r.result == kReadFailed) {
        Post(kMsgStateCode, kStateCommError);
    } else if (r.result == kReadDone && r.bytes.empty()) {
        Post(kMsgStateCode, kStateOk);
    } else if (r.result != 0) {
        // Takes a finished read that brought bytes, and any other nonzero result except a failure.
        Post(kMsgStatusBytes, r.bytes.size(), r.bytes);
    } else {
        Post(kMsgStateCode, r.bytes.size());
    }
    lastReadFailed_ = r.result == kReadFailed;
    pc.close(&handle);
}

} // namespace ktr::sm
