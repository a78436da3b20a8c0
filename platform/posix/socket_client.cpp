/*
 * Opens stream connections to a local socket path or a host and port, and moves bytes over them
 * with bounded waits. Sockets are connected in non-blocking mode so that poll can limit the wait,
 * then handed back blocking. Sending and receiving therefore poll first and pass MSG_DONTWAIT. The
 * caller owns the returned descriptor and ends it with CloseSocket.
 */
#include "platform/socket_client.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/posix/last_error.h"

namespace ktr::port {

using posix::ErrnoText;

namespace {

// True means poll reported something, which may be an error or a hang-up; the call that follows
// finds out which. An interrupted wait starts over with the full timeout.
bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

// Finishes a non-blocking connect within the time bound.
bool FinishConnect(int fd, const sockaddr* address, socklen_t length, int timeoutMs, std::string& error) {
    if (::connect(fd, address, length) == 0) return true;
    if (errno != EINPROGRESS && errno != EAGAIN) {
        error = ErrnoText(errno);
        return false;
    }
    if (!WaitFor(fd, POLLOUT, timeoutMs)) {
        error = "no answer within " + std::to_string(timeoutMs) + " ms";
        return false;
    }
    // A refused connect also makes the socket writable, so the real outcome has to be fetched from
    // SO_ERROR.
    int status = 0;
    socklen_t size = sizeof status;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) != 0 || status != 0) {
        error = ErrnoText(status ? status : errno);
        return false;
    }
    return true;
}

} // namespace

static_assert(kSocketPathLimit == sizeof(sockaddr_un::sun_path));

int ConnectSocket(const SocketAddress& address, int timeoutMs, std::string& error) {
    if (!address.path.empty()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            error = "cannot create a socket: " + ErrnoText(errno);
            return -1;
        }
        sockaddr_un un{};
        un.sun_family = AF_UNIX;
        // Precondition: the path and its terminating zero fit in sun_path, so the path has at most
        // kSocketPathLimit - 1 characters.
        std::memcpy(un.sun_path, address.path.c_str(), address.path.size() + 1);
        std::string why;
        if (!FinishConnect(fd, reinterpret_cast<const sockaddr*>(&un), sizeof un, timeoutMs, why)) {
            ::close(fd);
            error = "cannot connect to " + address.path + ": " + why;
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(address.port);
    if (const int rc = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = "cannot find " + address.host + ": " + ::gai_strerror(rc);
        return -1;
    }
    std::string why = "no address";
    int fd = -1;
    // Addresses are tried in the resolver's order until one connects. The timeout applies to each
    // attempt: three silent addresses at 5000 ms take about 15 seconds. After a failure, why holds
    // the reason of the latest failed connect.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (!FinishConnect(fd, a->ai_addr, a->ai_addrlen, timeoutMs, why)) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        error = "cannot connect to " + address.Text() + ": " + why;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The time limit restarts after each accepted piece, so it bounds a stall and not the whole
// transfer. On failure, part of the data may already have been sent.
bool SendAll(int fd, std::span<const std::uint8_t> bytes, int timeoutMs, std::string& error) {
    while (!bytes.empty()) {
        if (!WaitFor(fd, POLLOUT, timeoutMs)) {
            error = "the printer took no data for " + std::to_string(timeoutMs) + " ms";
            return false;
        }
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process. A short count is normal; the loop sends the rest.
        const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            error = "the connection to the printer failed: " + ErrnoText(errno);
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Returns the byte count, 0 when the peer has closed its side, -2 when nothing could be read in
// time, and -1 on failure. Only -1 sets error. An empty out would also give 0, so callers need a
// buffer with room.
long ReceiveSome(int fd, std::span<std::uint8_t> out, int timeoutMs, std::string& error) {
    if (!WaitFor(fd, POLLIN, timeoutMs)) return -2;
    for (;;) {
        const auto n = ::recv(fd, out.data(), out.size(), MSG_DONTWAIT);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
        error = "the connection to the printer failed: " + ErrnoText(errno);
        return -1;
    }
}

void CloseSocket(int fd) { ::close(fd); }

} // namespace ktr::port
