// The simulated printer's state file as it may be found in its folder: any
// bytes load, the ink levels stay within a tank, and every reply is made.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "outside/printer/device_model.h"
#include "outside/printer/printer_replies.h"

namespace {

std::filesystem::path gFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("ktr-state-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(gFolder);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gFolder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(gFolder / "printer-state.txt", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    ktr::printer::DeviceModel device(gFolder);
    const auto kept = device.Settings();
    for (const auto left : kept.inkLeft) {
        if (left > ktr::printer::kTankDots) std::abort();
    }
    (void)device.StatusReply();
    for (const int block : {1, 4, 6, 9, 18, 19, 24, 27, 29, 44, 71, 72})
        (void)device.DataReply(static_cast<std::uint8_t>(block));
    return 0;
}
