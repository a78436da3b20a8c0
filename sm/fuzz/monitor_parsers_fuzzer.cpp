// The status monitor's readers of outside bytes: its command line and the
// status service's replies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sm/command_line.h"
#include "sm/service_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (const auto parsed = ktr::sm::ParseCommandLine(line); parsed && parsed->printer.empty()) std::abort();
    const auto reply = ktr::sm::ReadServiceReply({data, size});
    if (const auto* status = std::get_if<std::span<const std::uint8_t>>(&reply)) {
        if (status->data() != data + 4 || status->size() != size - 4) std::abort();
    }
    return 0;
}
