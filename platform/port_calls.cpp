// The port functions made only of other port functions: the same for every
// adapter, so each adapter's library compiles this file as its own.
#include <utility>

#include "platform/named_pipe.h"
#include "platform/process_list.h"

namespace ktr::port {

bool CallPipe(std::u16string_view name, std::span<const std::uint8_t> request, std::vector<std::uint8_t>& reply,
              std::uint32_t maxReply, std::uint32_t timeoutMs) {
    PipeHandle pipe = ConnectPipe(name);
    if (!pipe) return false;
    const bool ok = TransactPipe(pipe, request, reply, maxReply, timeoutMs);
    ClosePipe(pipe);
    return ok;
}

std::optional<std::vector<std::u16string>> RunningProgramNames() {
    auto programs = RunningPrograms();
    if (!programs) return std::nullopt;
    std::vector<std::u16string> names;
    for (auto& program : *programs) names.push_back(std::move(program.name));
    return names;
}

} // namespace ktr::port
