// Connections to a printer's raw port on Winsock: TCP only (a port naming a
// local socket's path is refused), a connect with a time bound, and every
// send and receive waiting with select() for at most its time limit. A
// socket travels as an int: the handles Winsock gives out fit in 32 bits.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <mutex>

#include "platform/socket_client.h"

namespace ktr::port {

namespace {

std::string ErrorText(int code) { return "Winsock error " + std::to_string(code); }

// WSAStartup runs once for the process and its result is kept: after a failure, later calls report
// the same error without trying again.
bool StartWinsock(std::string& error) {
    static std::once_flag once;
    static int started = -1;
    std::call_once(once, [] {
        WSADATA data{};
        started = ::WSAStartup(MAKEWORD(2, 2), &data);
    });
    if (started != 0) error = "cannot start Winsock: " + ErrorText(started);
    return started == 0;
}

// Goes through unsigned because a handle with its top bit set is a negative int, which would be
// sign-extended into a different 64-bit SOCKET.
SOCKET SocketOf(int fd) { return static_cast<SOCKET>(static_cast<unsigned>(fd)); }

// Waits until the socket can be written (or read); false when the time ran
// out or the wait failed.
bool WaitFor(SOCKET s, bool write, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // Winsock reports a failed connect in the exception set, not the write set. Watching it ends
    // the wait at once instead of at the time limit, and the test of `set` then gives false.
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    // Whole seconds and the rest in microseconds: 2500 ms becomes 2 and 500000.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int n = ::select(0, write ? nullptr : &set, write ? &set : nullptr, write ? &failed : nullptr, &limit);
    return n > 0 && FD_ISSET(s, &set);
}

bool SetBlocking(SOCKET s, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(s, static_cast<long>(FIONBIO), &nonBlocking) == 0;
}

} // namespace

// Returns the connected socket, which the caller closes with CloseSocket, or -1 with `error`
// filled in.
int ConnectSocket(const SocketAddress& address, int timeoutMs, std::string& error) {
    if (!address.path.empty()) {
        error = "local sockets are not available on this system: " + address.path;
        return -1;
    }
    if (!StartWinsock(error)) return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(address.port);
    if (const int rc = ::getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = "cannot find " + address.host + ": " + ErrorText(rc);
        return -1;
    }
    std::string why = "no address";
    SOCKET connected = INVALID_SOCKET;
    // Tries the host's addresses, IPv6 or IPv4, in turn until one connects. The time limit holds
    // for each address: two silent ones at 3000 ms take about 6 seconds. `why` keeps the latest
    // recorded reason.
    for (addrinfo* a = found; a && connected == INVALID_SOCKET; a = a->ai_next) {
        const SOCKET s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) continue;
        // A blocking connect would wait for the system's own time limit; a non-blocking one
        // returns WSAEWOULDBLOCK and lets select() bound the wait.
        bool ok = SetBlocking(s, false);
        if (ok && ::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
            const int code = ::WSAGetLastError();
            if (code != WSAEWOULDBLOCK) {
                why = ErrorText(code);
                ok = false;
            } else if (!WaitFor(s, true, timeoutMs)) {
                why = "no answer within " + std::to_string(timeoutMs) + " ms";
                ok = false;
            }
        }
        // Back to blocking mode, in which SendAll and ReceiveSome use the socket.
        if (ok && SetBlocking(s, true)) {
            connected = s;
        } else {
            ::closesocket(s);
        }
    }
    ::freeaddrinfo(found);
    if (connected == INVALID_SOCKET) {
        error = "cannot connect to " + address.Text() + ": " + why;
        return -1;
    }
    return static_cast<int>(connected);
}

// The limit applies to each wait, not to the whole transfer, so a slow printer that keeps taking
// data is not cut off. On false, part of the bytes may already have been sent.
bool SendAll(int fd, std::span<const std::uint8_t> bytes, int timeoutMs, std::string& error) {
    const SOCKET s = SocketOf(fd);
    while (!bytes.empty()) {
        if (!WaitFor(s, true, timeoutMs)) {
            error = "the printer took no data for " + std::to_string(timeoutMs) + " ms";
            return false;
        }
        const int part = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 16));
        const int n = ::send(s, reinterpret_cast<const char*>(bytes.data()), part, 0);
        if (n == SOCKET_ERROR) {
            error = "the connection to the printer failed: " + ErrorText(::WSAGetLastError());
            return false;
        }
        // send() may take fewer bytes than offered; the loop goes on with the rest.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Returns the number of bytes read, 0 when the other side closed the connection, -2 when the wait
// gave nothing, and -1 on an error. Only -1 sets `error`.
long ReceiveSome(int fd, std::span<std::uint8_t> out, int timeoutMs, std::string& error) {
    const SOCKET s = SocketOf(fd);
    if (!WaitFor(s, false, timeoutMs)) return -2;
    const int size = static_cast<int>(std::min<std::size_t>(out.size(), 1 << 20));
    const int n = ::recv(s, reinterpret_cast<char*>(out.data()), size, 0);
    if (n >= 0) return n;
    error = "the connection to the printer failed: " + ErrorText(::WSAGetLastError());
    return -1;
}

void CloseSocket(int fd) { ::closesocket(SocketOf(fd)); }

} // namespace ktr::port
