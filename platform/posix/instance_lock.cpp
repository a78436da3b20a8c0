// Instance locks on this machine: flock on a file of the per-user private
// folder; the kernel lets go of it when the process ends.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/posix/last_error.h"
#include "platform/posix/runtime_socket.h"

namespace ktr::port {

using namespace posix;

namespace {

constexpr RuntimeSocketKind kLockFiles = {"instance lock", "ktr-locks", "lk-", kInstanceLockPrefix};

} // namespace

InstanceLock AcquireInstanceLock(std::u16string_view name) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!RuntimeSocketAddress(kLockFiles, name, address, length)) return nullptr;
    const int fd = ::open(address.sun_path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        Fail(std::string("cannot open the instance lock: ") + std::strerror(errno));
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        Fail(held ? "another process runs under this name" : "cannot take the instance lock");
        return nullptr;
    }
    return reinterpret_cast<InstanceLock>(static_cast<std::intptr_t>(fd) + 1);
}

void ReleaseInstanceLock(InstanceLock lock) {
    if (lock) ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(lock) - 1));
}

} // namespace ktr::port
