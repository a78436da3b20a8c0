// The few things `ktr print -o` needs of the operating system for its
// temporary store: a folder only this user can enter, this process's id, and
// whether a folder left by another run belongs to this user and a process
// that has ended. Windows keeps temporary folders per user already; there
// a folder is made plainly and nothing is ever taken for a leftover.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace ktr::tool {

// False with `error` set (EEXIST-like failures give `exists`).
bool MakePrivateFolder(const std::filesystem::path& folder, bool& exists, std::string& error);
std::uint64_t ThisProcessId();
bool IsLeftoverOfEndedProcess(const std::filesystem::path& folder, std::uint64_t pid);

} // namespace ktr::tool
