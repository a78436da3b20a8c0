// The socket port: a document goes to a printer's raw TCP port (or a local
// stream socket) as it is written. Each document is one connection. When
// the document ends, the spooler closes its side and waits for the printer
// to close its own, so a printer that drops the connection or dies in the
// middle of the job fails the job instead of losing it silently. Every wait
// has a time bound.
#include <sys/socket.h>
#include <unistd.h>

#include "platform/posix/last_error.h"
#include "platform/posix/ports.h"
#include "platform/posix/socket_client.h"

namespace ktr::port::posix {

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr int kWriteTimeoutMs = 30000;
// How long the printer may take to finish taking in a document.
constexpr int kFinishTimeoutMs = 60000;

class SocketPortWriter final : public PortWriter {
public:
    SocketPortWriter(int fd, std::string address) : fd_(fd), address_(std::move(address)) {}
    ~SocketPortWriter() override { Abandon(); }

    bool Write(std::span<const std::uint8_t> bytes) override {
        if (fd_ < 0) return Fail("the connection to " + address_ + " is closed");
        std::string error;
        if (SendAll(fd_, bytes, kWriteTimeoutMs, error)) return true;
        Abandon();
        return Fail(address_ + ": " + error);
    }

    bool Finish() override {
        if (fd_ < 0) return Fail("the connection to " + address_ + " is closed");
        ::shutdown(fd_, SHUT_WR);
        std::uint8_t sink[4096];
        for (;;) {
            std::string error;
            const long n = ReceiveSome(fd_, sink, kFinishTimeoutMs, error);
            if (n == 0) break;
            if (n > 0) continue; // the printer's replies are not the spooler's business
            Abandon();
            if (n == -2) return Fail(address_ + ": the printer did not take in the document within the time limit");
            return Fail(address_ + ": " + error);
        }
        ::close(fd_);
        fd_ = -1;
        return true;
    }

    void Abandon() override {
        if (fd_ < 0) return;
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    std::string address_;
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
    const int fd = ConnectSocket(address, kConnectTimeoutMs, error);
    if (fd < 0) {
        Fail("printer " + Quoted(target.printerName) + ": " + error);
        return nullptr;
    }
    return std::make_unique<SocketPortWriter>(fd, address.Text());
}

} // namespace ktr::port::posix
