// Writing a whole buffer to a file descriptor.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace ktr::port::posix {

// Writes all `size` bytes at `data` to `fd`, writing again after an
// interruption; stops at the first failure (false). Async-signal-safe.
inline bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

inline bool WriteAll(int fd, std::string_view text) { return WriteAll(fd, text.data(), text.size()); }

} // namespace ktr::port::posix
