/*
 * Runs the simulated printer as a socket server, on a local socket path or a TCP address. Start
 * opens the listener and one accept thread, which gives each connection its own thread in Serve.
 * There the received bytes go through a CommandExecutor, and its replies go back on the same
 * socket. The executors share one device and one output, so a fault or setting from one connection
 * shows on the others. Stop wakes the accept thread through a pipe, shuts the connections down and
 * has Reap join their threads before the listener is closed.
 */
#include "outside/printer/simulator_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

#include "outside/printer/command_executor.h"
#include "platform/posix/socket_client.h"

namespace ktr::printer {

namespace {

constexpr std::size_t kReadBytes = 256 * 1024;
// The longest the accept and serve loops wait before they look at stopping_ again; the accept loop
// also clears finished connections after such an idle wait.
constexpr int kPollMs = 200;
// The printer's input buffer: what a sender can write ahead of what it
// prints (a fixed size, not the kernel's growing one, so a stopped printer
// soon blocks the sender as a real one does).
constexpr int kInputBufferBytes = 256 * 1024;
// How often a held page looks whether the printer can print it again.
constexpr auto kHoldCheck = std::chrono::milliseconds(50);
constexpr int kReplyTimeoutMs = 10000;
constexpr int kListenBacklog = 16;

std::string ErrnoText() { return std::strerror(errno); }

bool IsLoopback(const sockaddr* a) {
    if (a->sa_family == AF_INET) {
        return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
    }
    if (a->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

// Closes a connection so that the peer sees it reset, not ended.
void Reset(int fd) {
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::shutdown(fd, SHUT_RDWR);
}

} // namespace

// Members are initialised in the order the class declares them, so options_ has to be declared
// before device_ and output_, which read it here.
SimulatorServer::SimulatorServer(SimulatorOptions options)
    : options_(std::move(options)), device_(options_.stateFolder), output_(options_.outputFolder) {}

SimulatorServer::~SimulatorServer() { Stop(); }

// On failure, whatever was already opened stays in wake_ and listener_ for Stop to close.
bool SimulatorServer::Start(std::string& error) {
    for (const auto* folder : {&options_.stateFolder, &options_.outputFolder}) {
        std::error_code ec;
        // create_directories also returns false when the folder already exists; only a set ec
        // means failure.
        if (!folder->empty() && !std::filesystem::create_directories(*folder, ec) && ec) {
            error = "cannot create " + folder->string() + ": " + ec.message();
            return false;
        }
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        error = "cannot create a pipe: " + ErrnoText();
        return false;
    }
    if (!options_.socketPath.empty()) {
        sockaddr_un un{};
        un.sun_family = AF_UNIX;
        // The terminating zero must fit as well: with a sun_path of 108 bytes, 107 characters are
        // the longest path taken.
        if (options_.socketPath.size() >= sizeof un.sun_path) {
            error = "socket path too long: " + options_.socketPath;
            return false;
        }
        std::memcpy(un.sun_path, options_.socketPath.c_str(), options_.socketPath.size() + 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::unlink(options_.socketPath.c_str());
        // The socket file gets its permissions at bind, so the mask is narrowed around that call
        // to leave access to the owner only. The mask belongs to the whole process, hence the
        // quick restore.
        const mode_t old = ::umask(077);
        const bool bound = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&un), sizeof un) == 0;
        ::umask(old);
        if (!bound) {
            error = "cannot listen on " + options_.socketPath + ": " + ErrnoText();
            return false;
        }
        address_ = options_.socketPath;
    } else {
        port::posix::SocketAddress where;
        if (!port::posix::ParseSocketAddress(options_.listen, where, error)) return false;
        if (!where.path.empty()) {
            error = "give a local socket with --socket";
            return false;
        }
        sockaddr_storage storage{};
        socklen_t length = 0;
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        // Numeric forms are tried in turn over the same zeroed storage, and no name is looked up;
        // "localhost" is simply taken as 127.0.0.1.
        if (::inet_pton(AF_INET, where.host.c_str(), &in4->sin_addr) == 1) {
            in4->sin_family = AF_INET;
            in4->sin_port = htons(where.port);
            length = sizeof *in4;
        } else if (::inet_pton(AF_INET6, where.host.c_str(), &in6->sin6_addr) == 1) {
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(where.port);
            length = sizeof *in6;
        } else if (where.host == "localhost") {
            in4->sin_family = AF_INET;
            in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            in4->sin_port = htons(where.port);
            length = sizeof *in4;
        } else {
            error = "listen on a numeric address, not " + where.host;
            return false;
        }
        if (!options_.anyAddress && !IsLoopback(reinterpret_cast<sockaddr*>(&storage))) {
            error = "the simulated printer listens on loopback only; " + where.host + " is not a loopback address";
            return false;
        }
        listener_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // Has to be set before bind, so that a restart can take the port while old connections
        // still linger in TIME_WAIT.
        if (listener_ >= 0) ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
            error = "cannot listen on " + options_.listen + ": " + ErrnoText();
            return false;
        }
        sockaddr_storage bound{};
        socklen_t boundLength = sizeof bound;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &boundLength);
        // Asked back from the socket because port 0 lets the system choose one; address_ then
        // shows the real port.
        port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                                 : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
        address_ = (storage.ss_family == AF_INET6 ? "[" + where.host + "]" : where.host) + ":" + std::to_string(port_);
    }
    if (::listen(listener_, kListenBacklog) != 0) {
        error = "cannot listen on " + address_ + ": " + ErrnoText();
        return false;
    }
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void SimulatorServer::Stop() {
    // Only the first call does the work, so the destructor may follow an explicit Stop. stopping_
    // is not set back here, so a stopped server does not serve again.
    if (stopping_.exchange(true)) return;
    if (wake_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wake_[1], &byte, 1);
    }
    // Joined first, so that no connection is added after the shutdown below. That shutdown ends
    // any wait in poll or recv, without which Reap(true) would wait longer.
    if (acceptThread_.joinable()) acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) ::shutdown(c->fd, SHUT_RDWR);
    }
    Reap(true);
    if (listener_ >= 0) ::close(listener_);
    // The path is removed only if a listener was opened, so this has to come before listener_ is
    // set to -1.
    if (!options_.socketPath.empty() && listener_ >= 0) ::unlink(options_.socketPath.c_str());
    listener_ = -1;
    for (int& fd : wake_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

// Finished connections are moved out under the lock but joined outside it, so mutex_ is not held
// while a thread winds down. The descriptor is closed only after the join, when Serve can no
// longer use its number.
void SimulatorServer::Reap(bool all) {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished) {
        if (c->thread.joinable()) c->thread.join();
        ::close(c->fd);
    }
}

void SimulatorServer::AcceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, kPollMs) <= 0) {
            Reap(false);
            continue;
        }
        if (fds[1].revents != 0) break;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kInputBufferBytes, sizeof kInputBufferBytes);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        // The reference stays good when the pointer moves into the list, and later into Reap's,
        // because the Connection itself does not move.
        Connection& c = *connection;
        {
            std::lock_guard lock(mutex_);
            connections_.push_back(std::move(connection));
            c.thread = std::thread([this, &c] { Serve(c); });
        }
        Reap(false);
    }
}

void SimulatorServer::Serve(Connection& connection) {
    CommandExecutor executor(device_, output_);
    std::vector<std::uint8_t> buffer(kReadBytes);
    std::vector<std::uint8_t> replies;
    const int fd = connection.fd;
    bool open = true;
    auto sendReplies = [&](std::string& error) {
        // Returning before the faults are asked for keeps a garble pending until there is a reply
        // to spoil.
        if (replies.empty()) return true;
        if (const auto delay = device_.ReplyDelay(); delay.count() > 0) std::this_thread::sleep_for(delay);
        if (device_.TakeGarble()) {
            // A reply mangled on the way: its tag and state bytes.
            for (std::size_t i = 0; i < replies.size() && i < 8; ++i) replies[i] ^= 0x5A;
            // Half of the bytes are cut off as well: a 24-byte reply goes out as 12, the first 8
            // of them altered.
            replies.resize(replies.size() / 2);
        }
        return port::posix::SendAll(fd, replies, kReplyTimeoutMs, error);
    };
    while (open && !stopping_) {
        if (executor.Holding()) {
            // Stopped with a page: nothing more is read until it prints (or
            // its job is cancelled).
            replies.clear();
            std::string error;
            open = executor.Resume(replies, error);
            if (!open) {
                output_.LogLine("connection closed: " + error);
                break;
            }
            if (!sendReplies(error)) break;
            if (executor.Holding()) std::this_thread::sleep_for(kHoldCheck);
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const auto n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Asked only once bytes have arrived, so an injected drop strikes the next connection that
        // receives something; those bytes are thrown away unparsed.
        if (device_.TakeDrop()) {
            output_.LogLine("connection dropped (injected fault)");
            Reset(fd);
            executor.Closed();
            connection.done = true;
            return;
        }
        replies.clear();
        std::string error;
        // When Feed fails, the replies made up to then are still sent before the loop ends and the
        // connection is reset.
        open = executor.Feed({buffer.data(), static_cast<std::size_t>(n)}, replies, error);
        if (!open) output_.LogLine("connection closed: " + error);
        if (!sendReplies(error)) break;
    }
    executor.Closed();
    if (!open)
        Reset(fd);
    else
        ::shutdown(fd, SHUT_RDWR);
    // Set last, since it tells Reap that this thread is ending and can be joined without a long
    // wait.
    connection.done = true;
}

} // namespace ktr::printer
