// The image readers on any bytes: PNG (every kind, interlaced too), JPEG
// and PNM, decoded whole from memory and read row by row from a file. An
// image given has the size and rows it says, and the rows read in order
// are the rows of the whole image.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image_codec.h"

namespace {

std::string gPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gPath = (std::filesystem::temp_directory_path() / ("ktr-image-fuzz-" + std::to_string(::getpid()))).string();
    std::atexit([] { std::filesystem::remove(gPath); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ktr::port;
    Image whole;
    std::string error;
    const bool decoded = DecodeImage({data, size}, whole, error);
    if (decoded && (!ImageSizeAllowed(whole.width, whole.height) || (whole.channels != 3 && whole.channels != 4) ||
                    whole.pixels.size() != std::size_t{whole.width} * whole.height * whole.channels)) {
        std::abort();
    }
    if (!decoded && error.empty()) std::abort();

    std::ofstream(gPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const auto rows = OpenImageRows(gPath, error);
    if (!rows) return 0;
    if (!ImageSizeAllowed(rows->width(), rows->height())) std::abort();
    std::vector<std::uint8_t> row(rows->rowBytes());
    for (std::uint32_t y = 0; y < rows->height(); ++y) {
        if (!rows->Row(y, row.data(), error)) return 0; // a fault found in the rows
        if (decoded && whole.width == rows->width() && whole.channels == rows->channels() &&
            std::memcmp(row.data(), whole.pixels.data() + std::size_t{y} * rows->rowBytes(), row.size()) != 0) {
            std::abort();
        }
    }
    return 0;
}
