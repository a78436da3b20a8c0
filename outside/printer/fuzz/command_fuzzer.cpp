// The simulated printer's command parser on arbitrary connection bytes:
// fed in two parts, so that commands split across reads are taken too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outside/printer/command_executor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ktr::printer::DeviceModel device{std::filesystem::path()};
    static ktr::printer::JobOutput output{std::filesystem::path(), true};
    ktr::printer::CommandExecutor executor(device, output);
    std::vector<std::uint8_t> replies;
    std::string error;
    const std::size_t half = size / 2;
    if (executor.Feed({data, half}, replies, error)) executor.Feed({data + half, size - half}, replies, error);
    executor.Closed();
    return 0;
}
