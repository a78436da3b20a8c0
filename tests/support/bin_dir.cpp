/*
 * Finds the folder of built programs; an empty KTR_BIN_DIR counts as unset, leaving the
 * compiled-in path.
 */
#include "tests/support/bin_dir.h"

#include <cstdlib>

namespace ktr::test {

std::filesystem::path BinDir() {
    if (const char* bin = std::getenv("KTR_BIN_DIR"); bin != nullptr && *bin != '\0') return bin;
    return KTR_BUILD_BIN_DIR;
}

std::string BinDirText() { return BinDir().string(); }

} // namespace ktr::test
