#include "platform/posix/ports.h"

#include "platform/posix/last_error.h"

namespace ktr::port::posix {

namespace {

constexpr PortKind kPortKinds[] = {
    {"socket", IsSocketPort, OpenSocketPort},
    {"file", IsFilePort, OpenFilePort},
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace

std::string FirstPort(std::string_view portList) { return std::string(Trim(portList.substr(0, portList.find(',')))); }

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
