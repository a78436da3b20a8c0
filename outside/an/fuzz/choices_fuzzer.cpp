// The monitor's saved choices file as it may be found on disk: any bytes
// read back give either nothing or values that are saved and read again
// unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "outside/an/monitor_choices.h"

namespace {

std::filesystem::path gFile;
std::filesystem::path gFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = std::filesystem::temp_directory_path() / ("ktr-choices-fuzz-" + std::to_string(::getpid()));
    const auto& folder = gFolder;
    std::filesystem::create_directories(folder);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gFolder, ec);
    });
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // The printer's file, found by saving once.
    if (!ktr::an::SaveChoices(u"P", {ktr::an::kDisplayAlways, ktr::an::kAutoStartOn})) std::abort();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) gFile = entry.path();
    }
    if (gFile.empty()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(gFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto choices = ktr::an::LoadChoices(u"P");
    const auto point = ktr::an::LoadWindowPoint(u"P");
    if (choices) {
        if (!ktr::an::SaveChoices(u"P", *choices)) std::abort();
        const auto again = ktr::an::LoadChoices(u"P");
        if (!again || again->displayMode != choices->displayMode || again->autoStart != choices->autoStart) {
            std::abort();
        }
        const auto samePoint = ktr::an::LoadWindowPoint(u"P");
        if (samePoint.has_value() != point.has_value()) std::abort();
    }
    return 0;
}
