#include "platform/posix/socket_client.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/posix/last_error.h"

namespace ktr::port::posix {

namespace {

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
    int status = 0;
    socklen_t size = sizeof status;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) != 0 || status != 0) {
        error = ErrnoText(status ? status : errno);
        return false;
    }
    return true;
}

} // namespace

std::string SocketAddress::Text() const { return path.empty() ? host + ":" + std::to_string(port) : path; }

bool IsSocketPortName(std::string_view port) {
    if (port.size() < kSocketPortPrefix.size()) return false;
    for (std::size_t i = 0; i < kSocketPortPrefix.size(); ++i) {
        char c = port[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kSocketPortPrefix[i]) return false;
    }
    return true;
}

bool ParseSocketAddress(std::string_view text, SocketAddress& out, std::string& error) {
    out = {};
    if (text.find('/') != std::string_view::npos) {
        if (text.front() != '/') {
            error = "a local socket needs an absolute path: " + std::string(text);
            return false;
        }
        out.path = text;
        if (out.path.size() >= sizeof(sockaddr_un::sun_path)) {
            error = "socket path too long: " + out.path;
            return false;
        }
        return true;
    }
    std::string_view host = text;
    std::string_view port;
    if (!text.empty() && text.front() == '[') { // [v6 address]:port
        const auto close = text.find(']');
        if (close == std::string_view::npos) {
            error = "unclosed '[' in " + std::string(text);
            return false;
        }
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') {
                error = "expected ':' after ']' in " + std::string(text);
                return false;
            }
            port = text.substr(close + 2);
        }
    } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty()) {
        error = "no host in " + std::string(text);
        return false;
    }
    out.host = host;
    out.port = kRawPrinterPort;
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value > 65535) {
            error = "not a TCP port: " + std::string(port);
            return false;
        }
        out.port = static_cast<std::uint16_t>(value);
    }
    return true;
}

bool ParseSocketPort(std::string_view port, SocketAddress& out, std::string& error) {
    if (!IsSocketPortName(port)) {
        error = "not a socket port: " + std::string(port);
        return false;
    }
    std::string_view rest = port.substr(kSocketPortPrefix.size());
    while (!rest.empty() && rest.back() == '/' && rest.size() > 1 && rest.front() != '/') rest.remove_suffix(1);
    if (rest.empty()) {
        error = "socket port " + std::string(port) + " names no host";
        return false;
    }
    if (!ParseSocketAddress(rest, out, error)) return false;
    if (out.path.empty() && out.port == 0) {
        error = "socket port " + std::string(port) + " names TCP port 0";
        return false;
    }
    return true;
}

int ConnectSocket(const SocketAddress& address, int timeoutMs, std::string& error) {
    if (!address.path.empty()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            error = "cannot create a socket: " + ErrnoText(errno);
            return -1;
        }
        sockaddr_un un{};
        un.sun_family = AF_UNIX;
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

bool SendAll(int fd, std::span<const std::uint8_t> bytes, int timeoutMs, std::string& error) {
    while (!bytes.empty()) {
        if (!WaitFor(fd, POLLOUT, timeoutMs)) {
            error = "the printer took no data for " + std::to_string(timeoutMs) + " ms";
            return false;
        }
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

} // namespace ktr::port::posix
