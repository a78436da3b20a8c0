/*
 * Turns the text of a printer's port into something that can be written to. NormalizePortList
 * walks a comma-separated list and lets the kind that claims each piece check and rewrite it,
 * while OpenPortWriter hands a single port to the kind that claims it and returns that kind's
 * writer. Both go through the same table and stop at the first claim, so its order decides for
 * both.
 */
#include "platform/posix/ports.h"

#include "platform/posix/last_error.h"

namespace ktr::port::posix {

namespace {

constexpr PortKind kPortKinds[] = {
    // Before the file kind, which would take "socket:///path" for a path.
    {"socket", IsSocketPort, OpenSocketPort, nullptr},
    {"file", IsFilePort, OpenFilePort, NormalizeFilePort},
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A URI of a kind that no port kind here writes to (ipp://, usb://...):
// those printers are reached through the printer application.
bool UnsupportedScheme(std::string_view port) {
    const auto colon = port.find("://");
    if (colon == std::string_view::npos || colon == 0) return true;
    for (char c : port.substr(0, colon)) {
        const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '+' || c == '-' || c == '.';
        if (!schemeChar) return true;
    }
    std::string scheme(port.substr(0, colon));
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (scheme == "file" || IsSocketPort(port)) return true;
    return Fail("port " + Quoted(port) + ": " + std::string(port.substr(0, colon + 3)) +
                " is not supported by this port; see the printer application");
}

} // namespace

std::string FirstPort(std::string_view portList) { return std::string(Trim(portList.substr(0, portList.find(',')))); }

bool NormalizePortList(std::string& portList) {
    std::string kept;
    std::size_t at = 0;
    for (;;) {
        const auto comma = portList.find(',', at);
        const std::string_view piece =
            std::string_view(portList).substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const auto port = Trim(piece);
        std::string normal(port);
        if (!UnsupportedScheme(normal)) return false;
        for (const auto& kind : kPortKinds) {
            if (!kind.claims(normal)) continue;
            if (kind.normalize && !kind.normalize(normal)) return false;
            break;
        }
        // The blanks around a port are kept as given.
        const auto lead = static_cast<std::size_t>(port.data() - piece.data());
        kept.append(piece.substr(0, lead)).append(normal).append(piece.substr(lead + port.size()));
        if (comma == std::string::npos) break;
        kept += ',';
        at = comma + 1;
    }
    // Replaced only after the last piece has passed, so a refusal leaves the caller's list as it
    // was.
    portList = std::move(kept);
    return true;
}

std::unique_ptr<PortWriter> OpenPortWriter(const PortTarget& target) {
    if (target.port.empty()) {
        Fail("printer " + Quoted(target.printerName) + " has no port");
        return nullptr;
    }
    for (const auto& kind : kPortKinds) {
        if (kind.claims(target.port)) return kind.open(target);
    }
    Fail("port " + Quoted(target.port) + " of printer " + Quoted(target.printerName) +
         " is of a kind this spooler cannot write to (file ports are FILE:, FILE:path or a path with '/'; network "
         "ports socket://HOST:PORT)");
    return nullptr;
}

} // namespace ktr::port::posix
