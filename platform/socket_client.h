// Stream connections to a printer's raw port: the address in a port name
// ("socket://HOST:PORT", or "socket:///path" for a local socket), a
// connection with a time bound, and whole writes and bounded reads. Used
// by the spooler's socket port, the port library and the tools. The
// addresses are read here in one way for every system; each adapter makes
// the connections (a local socket only where the system has them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ktr::port {

inline constexpr std::string_view kSocketPortPrefix = "socket://";
inline constexpr std::uint16_t kRawPrinterPort = 9100; // when a socket port names no port
// A local socket's path has fewer characters than this.
inline constexpr std::size_t kSocketPathLimit = 108;

struct SocketAddress {
    std::string host; // TCP: host name or address
    std::uint16_t port = 0;
    std::string path; // local socket: its path (then host is empty)
    std::string Text() const;
};

// True when the port name starts with "socket://" (any case).
bool IsSocketPortName(std::string_view port);
// "socket://HOST[:PORT]" or "socket:///PATH"; false with `error` set.
bool ParseSocketPort(std::string_view port, SocketAddress& out, std::string& error);
// "HOST:PORT" (port 0 allowed, for listening) or a path containing '/'.
bool ParseSocketAddress(std::string_view text, SocketAddress& out, std::string& error);

// A connected stream socket (close-on-exec), or -1 with `error` set.
int ConnectSocket(const SocketAddress& address, int timeoutMs, std::string& error);

// Writes everything, waiting at most `timeoutMs` for the peer to take
// each part; false with `error` set (a closed or reset connection too).
bool SendAll(int fd, std::span<const std::uint8_t> bytes, int timeoutMs, std::string& error);

// Waits up to `timeoutMs` for bytes and reads what is there (at most
// out.size()). The count, 0 at the end of the stream, -1 on failure
// (`error` set), -2 when the time ran out.
long ReceiveSome(int fd, std::span<std::uint8_t> out, int timeoutMs, std::string& error);

// Closes a socket ConnectSocket made.
void CloseSocket(int fd);

} // namespace ktr::port
