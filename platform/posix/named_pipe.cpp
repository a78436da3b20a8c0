/*
 * Carries named pipes over local sequenced-packet sockets, so one send is one message and one read
 * takes at most one. A server goes from CreatePipeServer to AcceptPipeClient, then reads and
 * writes with the same calls as a client. A client goes from ConnectPipe to TransactPipe, which
 * sends one request and waits for one reply. A pipe handle carries the descriptor itself, while a
 * server handle points to an allocated PipeServer, so each kind has its own closing call.
 */
#include "platform/named_pipe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/last_error.h"
#include "platform/posix/runtime_socket.h"
#include "platform/service_status.h"

namespace ktr::port {

using namespace posix;

namespace {

constexpr RuntimeSocketKind kPipeSockets = {"pipe", "ktr-pipes", "np-", kPipePrefix};
constexpr int kBacklog = 16;

// The path is kept because the socket file outlives the descriptor and has to be removed on
// closing.
struct PipeServer {
    int fd = -1;
    std::string path;
};

// True as soon as poll reports anything, a hang-up or error included; the recv or send that
// follows finds out which. Time running out and a failed poll both give false. A timeout above
// 0x7FFFFFFF turns negative in the cast, and poll then waits without limit.
bool WaitFor(int fd, short events, std::uint32_t timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, static_cast<int>(timeoutMs));
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

// The handle is the descriptor plus one, so that descriptor 0 does not look like a null handle: 0
// is kept as 1, 5 as 6.
int FdOf(PipeHandle pipe) { return static_cast<int>(reinterpret_cast<std::intptr_t>(pipe)) - 1; }
PipeHandle HandleOf(int fd) { return reinterpret_cast<PipeHandle>(static_cast<std::intptr_t>(fd) + 1); }

// A socket connected to a pipe's address; -1 with errno set when nobody
// serves it.
int ConnectedSocket(const sockaddr_un& address, socklen_t length) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // close may change errno, and ConnectPipe builds its failure text from it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::uint32_t LowerAscii(std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Ignores case for ASCII letters only; other characters must have equal values.
bool SameText(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// "\\SERVER\pipe\NAME" with SERVER this computer: the local name.
std::u16string LocalPipeName(std::u16string_view name) {
    constexpr std::u16string_view kServerStart = u"\\\\";
    constexpr std::u16string_view kPipePart = u"\\pipe\\";
    if (name.substr(0, kServerStart.size()) != kServerStart) return std::u16string(name);
    // For \\localhost\pipe\abc the search from index 2 stops at 11: server is localhost, rest is
    // \pipe\abc, and the result is the local prefix followed by abc. A name for another server is
    // returned unchanged.
    const std::size_t end = name.find(u'\\', kServerStart.size());
    if (end == std::u16string_view::npos) return std::u16string(name);
    const std::u16string_view server = name.substr(kServerStart.size(), end - kServerStart.size());
    // The zero fill and the length one short of the array keep the name terminated even if it is
    // cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    if (!SameText(server, "localhost") && !SameText(server, host)) return std::u16string(name);
    const std::u16string_view rest = name.substr(end);
    if (rest.substr(0, kPipePart.size()) != kPipePart) return std::u16string(name);
    return std::u16string(kPipePrefix) + std::u16string(rest.substr(kPipePart.size()));
}

} // namespace

PipeHandle ConnectPipe(std::u16string_view name) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!RuntimeSocketAddress(kPipeSockets, LocalPipeName(name), address, length)) return nullptr;
    const int fd = ConnectedSocket(address, length);
    if (fd < 0) {
        Fail("pipe " + Quoted(name) + " has no server: " + ErrnoText());
        return nullptr;
    }
    return HandleOf(fd);
}

bool TransactPipe(PipeHandle pipe, std::span<const std::uint8_t> request, std::vector<std::uint8_t>& reply,
                  std::uint32_t maxReply, std::uint32_t timeoutMs) {
    if (!pipe) return Fail("no pipe");
    // timeoutMs covers only the wait for the reply; the write has its own limit. On failure the
    // pipe stays open and is still the caller's to close.
    if (!WritePipeMessage(pipe, request)) return false;
    switch (ReadPipeMessage(pipe, reply, maxReply, timeoutMs)) {
    case PipeRead::Message: return true;
    case PipeRead::TimedOut: return Fail("the pipe's server did not answer in time");
    case PipeRead::Closed: break;
    }
    return Fail("the pipe's server closed the connection");
}

void ClosePipe(PipeHandle pipe) {
    if (pipe) ::close(FdOf(pipe));
}

PipeServerHandle CreatePipeServer(std::u16string_view name) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!RuntimeSocketAddress(kPipeSockets, name, address, length)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail("cannot open a pipe socket: " + ErrnoText());
        return nullptr;
    }
    // Binding is tried before any probe, so the check for a live server runs only when the address
    // is already in use.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    if (!bound && errno != EADDRINUSE) {
        // Listening on an unbound socket would serve some other address.
        Fail("cannot create pipe " + Quoted(name) + ": " + ErrnoText());
        ::close(fd);
        return nullptr;
    }
    if (!bound) {
        // A socket file left by a server that died may be taken over.
        const int probe = ConnectedSocket(address, length);
        if (probe >= 0) {
            ::close(probe);
            ::close(fd);
            Fail("pipe " + Quoted(name) + " has a server already");
            return nullptr;
        }
        ::unlink(address.sun_path);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            Fail("cannot create pipe " + Quoted(name) + ": " + ErrnoText());
            ::close(fd);
            return nullptr;
        }
    }
    if (::listen(fd, kBacklog) != 0) {
        Fail("cannot create pipe " + Quoted(name) + ": " + ErrnoText());
        ::close(fd);
        return nullptr;
    }
    return new PipeServer{fd, address.sun_path};
}

PipeHandle AcceptPipeClient(PipeServerHandle server, std::uint32_t timeoutMs) {
    auto* s = static_cast<PipeServer*>(server);
    // Null can mean no server handle, no client in time or a failed accept; of the null results
    // here, only a refused client sets a failure text.
    if (!s || !WaitFor(s->fd, POLLIN, timeoutMs)) return nullptr;
    const int fd = ::accept4(s->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return nullptr;
    // Only the server's own user: the folder is private already, and the
    // peer's credentials say who is really there.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        Fail("a client of another user was refused");
        return nullptr;
    }
    return HandleOf(fd);
}

PipeRead ReadPipeMessage(PipeHandle pipe, std::vector<std::uint8_t>& message, std::uint32_t maxMessage,
                         std::uint32_t timeoutMs) {
    message.clear();
    if (!pipe) return PipeRead::Closed;
    const int fd = FdOf(pipe);
    if (!WaitFor(fd, POLLIN, timeoutMs)) return PipeRead::TimedOut;
    message.resize(maxMessage);
    for (;;) {
        // MSG_TRUNC: a longer message is cut to the buffer and the rest dropped.
        const auto n = ::recv(fd, message.data(), message.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // With MSG_DONTWAIT the read cannot block past the timeout if nothing is there after all;
        // that counts as timed out.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            message.clear();
            return PipeRead::TimedOut;
        }
        // recv gives 0 when the peer has closed its end.
        if (n <= 0) {
            message.clear();
            return PipeRead::Closed;
        }
        message.resize(static_cast<std::size_t>(n));
        return PipeRead::Message;
    }
}

bool WritePipeMessage(PipeHandle pipe, std::span<const std::uint8_t> message) {
    if (!pipe) return Fail("no pipe");
    const int fd = FdOf(pipe);
    if (!WaitFor(fd, POLLOUT, kPipeDefaultTimeoutMs)) return Fail("the pipe takes no message");
    for (;;) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE, which by default
        // ends the process. A packet goes out whole or not at all, so there is no remainder to
        // send.
        const auto n = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail("cannot write to the pipe: " + ErrnoText());
        return true;
    }
}

void ClosePipeServer(PipeServerHandle server) {
    auto* s = static_cast<PipeServer*>(server);
    if (!s) return;
    ::close(s->fd);
    ::unlink(s->path.c_str());
    delete s;
}

bool IsServiceRunning(std::u16string_view serviceName) {
    if (serviceName != kStatusServiceName) return false;
    // Being able to connect is the whole test. It succeeds once the connection is queued, even
    // before the service accepts it, and the service then sees a client that leaves without a
    // request.
    PipeHandle pipe = ConnectPipe(kStatusServicePipe);
    ClosePipe(pipe);
    return pipe != nullptr;
}

} // namespace ktr::port
