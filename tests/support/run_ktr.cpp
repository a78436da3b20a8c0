/*
 * Starts ktr as a child process with its streams on files, waits for it and returns the exit code
 * with both outputs. RunKtr does this in one go, while StartKtr leaves the child running for one
 * of the waiting functions to finish. Those set pid to -1, because a child can be waited for only
 * once.
 */
#include "tests/support/run_ktr.h"
#include "tests/support/bin_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace ktr::test {

std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& outFile,
            const std::filesystem::path& errFile, const std::filesystem::path& input) {
    const auto program = BinDir() / "ktr";
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        // The child leaves by _exit, so it does not run the test program's exit handlers or flush
        // its copied buffers. Code 126 means a stream could not be opened, 127 that ktr could not
        // be executed.
        if (out < 0 || err < 0 || in < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

ToolRun Wait(pid_t child, const std::filesystem::path& outFile, const std::filesystem::path& errFile) {
    ToolRun run;
    int status = 0;
    // A failed fork gives -1, which waitpid would take as any child. A child ended by a signal
    // leaves the code at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.code = WEXITSTATUS(status);
    run.out = ReadFileText(outFile);
    run.err = ReadFileText(errFile);
    return run;
}

} // namespace

ToolRun RunKtr(const std::filesystem::path& folder, const std::vector<std::string>& args,
               const std::filesystem::path& input) {
    const auto outFile = folder / "ktr.stdout";
    const auto errFile = folder / "ktr.stderr";
    return Wait(Spawn(args, outFile, errFile, input), outFile, errFile);
}

std::string RunningKtr::Out() const { return ReadFileText(outFile); }

RunningKtr StartKtr(const std::filesystem::path& folder, const std::string& name,
                    const std::vector<std::string>& args) {
    RunningKtr running;
    running.outFile = folder / (name + ".stdout");
    running.errFile = folder / (name + ".stderr");
    running.pid = Spawn(args, running.outFile, running.errFile, {});
    return running;
}

ToolRun WaitKtrWithin(RunningKtr& running, int seconds) {
    // Polls every 50 ms, 20 times a second: 3 seconds make 60 tries.
    for (int i = 0; i < seconds * 20 && running.pid > 0; ++i) {
        int status = 0;
        if (waitpid(running.pid, &status, WNOHANG) == running.pid) {
            ToolRun run;
            if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
            run.out = ReadFileText(running.outFile);
            run.err = ReadFileText(running.errFile);
            running.pid = -1;
            return run;
        }
        usleep(50 * 1000);
    }
    // The test matters, as kill with -1 would signal every process it may reach.
    if (running.pid > 0) kill(running.pid, SIGKILL);
    ToolRun run = Wait(running.pid, running.outFile, running.errFile);
    // Running out of time gives -1 even if the child ended just before the kill.
    run.code = -1;
    running.pid = -1;
    return run;
}

ToolRun WaitKtr(RunningKtr& running) {
    const ToolRun run = Wait(running.pid, running.outFile, running.errFile);
    running.pid = -1;
    return run;
}

ToolRun InterruptKtr(RunningKtr& running) {
    if (running.pid > 0) kill(running.pid, SIGINT);
    const ToolRun run = Wait(running.pid, running.outFile, running.errFile);
    running.pid = -1;
    return run;
}

} // namespace ktr::test
