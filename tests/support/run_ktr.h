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

// A ktr left running, such as `ktr status --watch`; its output goes to
// NAME.stdout and NAME.stderr in `folder`.
struct RunningKtr {
    int pid = -1;
    std::filesystem::path outFile, errFile;
    // What it has written so far.
    std::string Out() const;
};
RunningKtr StartKtr(const std::filesystem::path& folder, const std::string& name, const std::vector<std::string>& args);
// Waits for it to end by itself.
ToolRun WaitKtr(RunningKtr& running);
// The same within `seconds`; one still running then is killed (code -1).
ToolRun WaitKtrWithin(RunningKtr& running, int seconds);
// Interrupts it as Ctrl+C does and waits for it; `code` is -1 when the
// interrupt ended it, as it ends a program that does not catch it.
ToolRun InterruptKtr(RunningKtr& running);

// The whole content of a file (empty when it cannot be read).
std::string ReadFileText(const std::filesystem::path& path);

} // namespace ktr::test
