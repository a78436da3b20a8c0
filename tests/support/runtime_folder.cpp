/*
 * Sets the variable for the whole process, so tests in one process must use their folders one
 * after another.
 */
#include "tests/support/runtime_folder.h"

#include <cstdlib>

namespace ktr::test {

std::filesystem::path UsePrivateRuntimeFolder(const std::filesystem::path& folder) {
    auto runtime = folder / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return runtime;
}

} // namespace ktr::test
