// Runs the built ktr program as a person runs it: its output goes through
// files in `folder`, so any amount of it is taken whole; standard input is
// empty unless a file is given.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ktr::test {

struct ToolRun {
    int code = -1; // exit code, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// `input`, when given, is the file standard input reads.
ToolRun RunKtr(const std::filesystem::path& folder, const std::vector<std::string>& args,
               const std::filesystem::path& input = {});

// The whole content of a file (empty when it cannot be read).
std::string ReadFileText(const std::filesystem::path& path);

} // namespace ktr::test
