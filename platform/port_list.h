// A printer's port name is a comma-separated list of ports; documents go
// to the first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace ktr::port {

// The ports of a list, each without surrounding blanks, in order.
inline std::vector<std::string> SplitPortList(std::u16string_view list) {
    std::vector<std::string> ports;
    const std::string text = ToUtf8(list);
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        std::string one = text.substr(at, comma - at);
        while (!one.empty() && (one.front() == ' ' || one.front() == '\t')) one.erase(one.begin());
        while (!one.empty() && (one.back() == ' ' || one.back() == '\t')) one.pop_back();
        ports.push_back(std::move(one));
        at = comma + 1;
    }
    return ports;
}

// The spooler's file port, which asks for a file name at print time. Only
// that name: a path, a share ("\\server\queue") or a socket port is a
// printer to be talked to.
inline bool IsFilePortName(std::u16string_view portName) { return portName == u"FILE:"; }

} // namespace ktr::port
