// Socket port names as a printer's port may carry them: any text is read
// (a host, or an absolute local socket path within its limit) or refused
// with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/socket_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr::port;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SocketAddress address;
    std::string error;
    if (ParseSocketPort(text, address, error)) {
        if (address.path.empty() && address.host.empty()) std::abort();
        if (!address.path.empty() && (address.path.front() != '/' || address.path.size() >= kSocketPathLimit)) {
            std::abort();
        }
        if (address.Text().empty()) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    SocketAddress other;
    if (!ParseSocketAddress(text, other, error) && error.empty()) std::abort();
    return 0;
}
