// The socket port: a document goes to a printer's raw TCP port (or a local
// stream socket) as it is written. Each document is one connection. When
// the document ends, the spooler closes its side and waits for the printer
// to close its own, so a printer that drops the connection or dies in the
// middle of the job fails the job instead of losing it silently.
//
// While the printer takes no data (stopped: out of paper, cover open) or
// cannot be reached, the writer asks its wait hook about every quarter
// second whether to wait on; without a hook every wait has its own bound.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/posix/last_error.h"
#include "platform/posix/ports.h"
#include "platform/posix/socket_client.h"

namespace ktr::port::posix {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kConnectTimeoutMs = 5000;
constexpr milliseconds kWaitStep{250};
// How long the printer may take no data in the middle of a document, and
// how long it may take to finish taking it in at its end.
constexpr milliseconds kWriteBound{30000};
constexpr milliseconds kFinishBound{60000};

milliseconds Since(Clock::time_point start) { return std::chrono::duration_cast<milliseconds>(Clock::now() - start); }

// Asks the hook; false (port failure set) when the wait ends here.
bool WaitOn(const PortWaitHook& hook, const PortWait& wait, const std::string& ownWords) {
    std::string reason;
    PortFault fault = PortFault::None;
    if (hook) {
        fault = hook(wait, reason);
    } else if (wait.waited >= wait.bound) {
        fault = PortFault::NoAnswer;
    }
    if (fault == PortFault::None) return true;
    return FailPort(fault, reason.empty() ? ownWords : reason);
}

bool ConnectionLost(int error) {
    return error == EPIPE || error == ECONNRESET || error == ECONNABORTED || error == ENOTCONN;
}

class SocketPortWriter final : public PortWriter {
public:
    SocketPortWriter(int fd, std::string address, PortWaitHook wait)
        : fd_(fd), address_(std::move(address)), wait_(std::move(wait)) {}
    ~SocketPortWriter() override { Abandon(); }

    bool Write(std::span<const std::uint8_t> bytes) override {
        if (fd_ < 0) return Fail("the connection to " + address_ + " is closed");
        auto since = Clock::now();
        while (!bytes.empty()) {
            pollfd p{fd_, POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(kWaitStep.count()));
            if (ready < 0 && errno != EINTR) return Lost(errno);
            if (ready <= 0) {
                if (!WaitOn(wait_, {true, Since(since), kWriteBound},
                            "the printer at " + address_ + " took no data for " +
                                std::to_string(Since(since).count() / 1000) + " s")) {
                    Abandon();
                    return false;
                }
                continue;
            }
            const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                return Lost(errno);
            }
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            since = Clock::now();
        }
        return true;
    }

    bool Finish() override {
        if (fd_ < 0) return Fail("the connection to " + address_ + " is closed");
        ::shutdown(fd_, SHUT_WR);
        std::uint8_t sink[4096];
        auto since = Clock::now();
        for (;;) {
            std::string error;
            const long n = ReceiveSome(fd_, sink, static_cast<int>(kWaitStep.count()), error);
            if (n == 0) break;
            if (n > 0) { // the printer's replies are not the spooler's business
                since = Clock::now();
                continue;
            }
            if (n == -2) {
                if (!WaitOn(wait_, {true, Since(since), kFinishBound},
                            "the printer at " + address_ + " did not take in the document within " +
                                std::to_string(kFinishBound.count() / 1000) + " s")) {
                    Abandon();
                    return false;
                }
                continue;
            }
            return Lost(errno);
        }
        ::close(fd_);
        fd_ = -1;
        // Closed after taking the document, or gone with it: the hook may tell.
        if (wait_) {
            std::string reason;
            if (const auto fault = wait_({true, Since(since), kFinishBound, true}, reason); fault != PortFault::None)
                return FailPort(fault,
                                reason.empty() ? "the printer at " + address_ + " did not finish the job" : reason);
        }
        return true;
    }

    void Abandon() override {
        if (fd_ < 0) return;
        ::close(fd_);
        fd_ = -1;
    }

private:
    bool Lost(int error) {
        Abandon();
        if (ConnectionLost(error))
            return FailPort(PortFault::ConnectionClosed, "the printer at " + address_ + " closed the connection");
        return FailPort(PortFault::ConnectionClosed,
                        "the connection to the printer at " + address_ + " failed: " + ErrnoText(error));
    }

    int fd_;
    std::string address_;
    PortWaitHook wait_;
};

} // namespace

bool IsSocketPort(std::string_view port) { return IsSocketPortName(port); }

std::unique_ptr<PortWriter> OpenSocketPort(const PortTarget& target) {
    SocketAddress address;
    std::string error;
    if (!ParseSocketPort(target.port, address, error)) {
        Fail("port " + Quoted(target.port) + ": " + error);
        return nullptr;
    }
    const std::string where = "socket://" + address.Text();
    // A printer that is off or not yet on the network: tried again while
    // the wait hook lets it (without one, once).
    const auto start = Clock::now();
    for (;;) {
        const auto attempt = Clock::now();
        const int fd = ConnectSocket(address, kConnectTimeoutMs, error);
        if (fd >= 0) return std::make_unique<SocketPortWriter>(fd, where, target.wait);
        // A name that cannot be looked up will not come right by waiting.
        if (error.rfind("cannot find", 0) == 0) {
            FailPort(PortFault::NoAnswer, "printer " + Quoted(target.printerName) + ": " + error);
            return nullptr;
        }
        if (!WaitOn(target.wait, {false, Since(start), milliseconds(0)},
                    "the printer at " + where + " did not answer")) {
            return nullptr;
        }
        const auto step = kWaitStep - Since(attempt);
        if (step.count() > 0) std::this_thread::sleep_for(step);
    }
}

} // namespace ktr::port::posix
