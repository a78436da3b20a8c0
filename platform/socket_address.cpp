// Socket port names and addresses, read the same way on every system.
#include <charconv>

#include "platform/socket_client.h"

namespace ktr::port {

std::string SocketAddress::Text() const { return path.empty() ? host + ":" + std::to_string(port) : path; }

bool IsSocketPortName(std::string_view port) {
    if (port.size() < kSocketPortPrefix.size()) return false;
    for (std::size_t i = 0; i < kSocketPortPrefix.size(); ++i) {
        char c = port[i];
        // Folds only ASCII capitals, whatever the locale; the comparison works because
        // kSocketPortPrefix is itself lower case.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kSocketPortPrefix[i]) return false;
    }
    return true;
}

bool ParseSocketAddress(std::string_view text, SocketAddress& out, std::string& error) {
    // Clears what an earlier call left. After a false return, out may still hold part of the
    // address, such as the host before a bad port.
    out = {};
    // A slash anywhere means a local socket, so a host can never contain one.
    if (text.find('/') != std::string_view::npos) {
        if (text.front() != '/') {
            error = "a local socket needs an absolute path: " + std::string(text);
            return false;
        }
        out.path = text;
        // The limit itself is refused: the longest path accepted has 107 characters.
        if (out.path.size() >= kSocketPathLimit) {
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
        // Splits at the last colon, so a v6 address has to come in brackets: "[::1]:9101" gives
        // host "::1" and port "9101".
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty()) {
        error = "no host in " + std::string(text);
        return false;
    }
    out.host = host;
    out.port = kRawPrinterPort;
    // An empty port, as in "printer" or "printer:", keeps kRawPrinterPort.
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first character that is not a digit, so the end test is what
        // refuses "91x". The upper bound keeps the cast below from losing bits.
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
    // Trailing slashes are cut from a host, because "printer/" would otherwise be read as a
    // relative socket path and refused. A rest that begins with '/' is a local path and stays as
    // written.
    std::string_view rest = port.substr(kSocketPortPrefix.size());
    while (!rest.empty() && rest.back() == '/' && rest.size() > 1 && rest.front() != '/') rest.remove_suffix(1);
    if (rest.empty()) {
        error = "socket port " + std::string(port) + " names no host";
        return false;
    }
    if (!ParseSocketAddress(rest, out, error)) return false;
    // ParseSocketAddress lets port 0 through for listening; a printer's port name needs a real
    // one.
    if (out.path.empty() && out.port == 0) {
        error = "socket port " + std::string(port) + " names TCP port 0";
        return false;
    }
    return true;
}

} // namespace ktr::port
