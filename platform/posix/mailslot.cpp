// Mailslots on this machine: a mailslot is a local datagram socket
// (AF_UNIX, SOCK_DGRAM) in a per-user folder, so one write is one message
// and a message is read whole.
//
// Address: the socket file is "ms-" and the name's hash in the private
// folder ktr-mailslots (runtime_socket.h): only the user's own processes
// can create a mailslot there or write to one.
#include "platform/mailslot.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/last_error.h"
#include "platform/posix/runtime_socket.h"
#include "platform/text.h"

namespace ktr::port {

using namespace posix;

namespace {

constexpr std::uint32_t kDefaultMaxMessage = 65536; // a maximum of 0 means "any size"
constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;

constexpr RuntimeSocketKind kMailslotSockets = {"mailslot", "ktr-mailslots", "ms-", kMailslotPrefix};

bool MailslotAddress(std::u16string_view name, sockaddr_un& address, socklen_t& length) {
    return RuntimeSocketAddress(kMailslotSockets, name, address, length);
}

struct Mailslot {
    int fd = -1;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    std::uint32_t maxMessage = kDefaultMaxMessage;
};

// True when a live reader holds the socket file at `address`.
bool HasLiveReader(const sockaddr_un& address, socklen_t length) {
    const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return true; // cannot tell: do not take the name away
    const bool live =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0 || errno != ECONNREFUSED;
    ::close(probe);
    return live;
}

} // namespace

bool SendMailslotMessage(std::u16string_view name, std::span<const std::uint8_t> message) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!MailslotAddress(name, address, length)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail("cannot open a mailslot socket: " + ErrnoText(errno));
    ssize_t sent;
    do {
        sent = ::sendto(fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&address), length);
    } while (sent < 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (sent < 0) return Fail("cannot write to mailslot " + Quoted(name) + ": " + ErrnoText(error));
    if (static_cast<std::size_t>(sent) != message.size())
        return Fail("mailslot " + Quoted(name) + " took part of a message");
    return true;
}

MailslotHandle CreateMailslot(std::u16string_view name, std::uint32_t maxMessageSize) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!MailslotAddress(name, address, length)) return nullptr;
    auto slot = std::make_unique<Mailslot>();
    slot->path = address.sun_path;
    slot->maxMessage = maxMessageSize == 0 ? kDefaultMaxMessage : maxMessageSize;
    slot->fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (slot->fd < 0) {
        Fail("cannot open a mailslot socket: " + ErrnoText(errno));
        return nullptr;
    }
    auto bound = [&] { return ::bind(slot->fd, reinterpret_cast<const sockaddr*>(&address), length) == 0; };
    bool ok = bound();
    if (!ok && errno == EADDRINUSE && !HasLiveReader(address, length)) {
        // Left behind by a reader that ended without closing.
        ::unlink(slot->path.c_str());
        ok = bound();
    }
    if (!ok) {
        const int error = errno;
        ::close(slot->fd);
        Fail("cannot create mailslot " + Quoted(name) + ": " +
             (error == EADDRINUSE ? std::string("it has a reader already") : ErrnoText(error)));
        return nullptr;
    }
    ::chmod(slot->path.c_str(), 0600);
    struct stat info {};
    if (::stat(slot->path.c_str(), &info) == 0) {
        slot->device = info.st_dev;
        slot->inode = info.st_ino;
    }
    return slot.release();
}

MailslotRead ReadMailslotMessage(MailslotHandle mailslot, std::vector<std::uint8_t>& message, std::uint32_t timeoutMs) {
    auto* slot = static_cast<Mailslot*>(mailslot);
    if (!slot) {
        Fail("no mailslot to read");
        return MailslotRead::Failed;
    }
    pollfd wait{slot->fd, POLLIN, 0};
    const int timeout =
        timeoutMs == kWaitForever ? -1 : static_cast<int>(std::min<std::uint32_t>(timeoutMs, 0x7FFFFFFF));
    int ready;
    do {
        ready = ::poll(&wait, 1, timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        Fail("cannot wait on a mailslot: " + ErrnoText(errno));
        return MailslotRead::Failed;
    }
    if (ready == 0) return MailslotRead::TimedOut;
    message.resize(slot->maxMessage);
    ssize_t got;
    do {
        got = ::recv(slot->fd, message.data(), message.size(), MSG_TRUNC | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        message.clear();
        if (errno == EAGAIN || errno == EWOULDBLOCK) return MailslotRead::TimedOut;
        Fail("cannot read a mailslot: " + ErrnoText(errno));
        return MailslotRead::Failed;
    }
    if (static_cast<std::size_t>(got) > message.size()) {
        message.clear();
        Fail("a mailslot message of " + std::to_string(got) + " bytes exceeds the mailslot's maximum");
        return MailslotRead::Failed;
    }
    message.resize(static_cast<std::size_t>(got));
    return MailslotRead::Message;
}

bool CloseMailslot(MailslotHandle mailslot) {
    auto* slot = static_cast<Mailslot*>(mailslot);
    if (!slot) return Fail("no mailslot to close");
    // Remove the name only while it is still this reader's socket.
    struct stat info {};
    if (::stat(slot->path.c_str(), &info) == 0 && info.st_dev == slot->device && info.st_ino == slot->inode) {
        ::unlink(slot->path.c_str());
    }
    ::close(slot->fd);
    delete slot;
    return true;
}

} // namespace ktr::port
