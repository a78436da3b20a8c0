// A file created only where nothing is yet: the check and the creation are
// one step, so a file or a link (even a dangling one) put there meanwhile
// is never written through.
#pragma once

#include <cstdio>
#include <filesystem>

namespace ktr::port {

// Null when anything is at `path` (errno EEXIST) or it cannot be created.
inline std::FILE* CreateNewFile(const std::filesystem::path& path) {
#if defined(_WIN32)
    return _wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

} // namespace ktr::port
