// Writes the sample label image: make_sample_label OUT.png [WIDTH HEIGHT].
#include <cstdio>
#include <cstdlib>
#include <string>

#include "outside/render/sample_label.h"
#include "platform/image_codec.h"

int main(int argc, char** argv) {
    // argc counts the program name, so 2 means the output path alone and 4 means the path with
    // both sizes; a width without a height is a usage error. The exit code is 2 for usage, 1 for a
    // failed write.
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s OUT.png [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    std::uint32_t width = 960, height = 480;
    if (argc == 4) {
        width = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
        height = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    }
    std::string error;
    if (!ktr::port::EncodePng(argv[1], ktr::render::DrawSampleLabel(width, height), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
