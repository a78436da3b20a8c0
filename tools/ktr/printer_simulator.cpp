// ktr printer simulate runs the simulated printer in the foreground until
// SIGTERM or SIGINT; ktr printer fault sends it a fault to act out.
#include "tools/ktr/printer_simulator.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "outside/printer/printer_replies.h"
#include "outside/printer/simulator_server.h"
#include "platform/posix/socket_client.h"
#include "tools/ktr/arguments.h"

namespace ktr::tool {

namespace {
// Applies separately to connecting, sending and each receive, so a whole fault command can take
// longer than this.
constexpr int kFaultTimeoutMs = 5000;
} // namespace

int Simulate(Arguments args) {
    static constexpr OptionSpec options[] = {
        {"listen", true}, {"socket", true}, {"state", true}, {"output", true}, {"any-address", false}};
    int code = 0;
    const auto parsed = ParseCommandLine("printer simulate", kSimulateHelp, args, options, 0, 0, code);
    if (!parsed) return code;
    printer::SimulatorOptions o;
    // Both options name the place to listen on, and the parser alone would let them through
    // together.
    if (parsed->Value("listen") && parsed->Value("socket")) {
        return UsageError("printer simulate", "give --listen or --socket, not both");
    }
    // An option that is not given leaves the default of SimulatorOptions in place.
    if (const auto v = parsed->Value("listen")) o.listen = *v;
    if (const auto v = parsed->Value("socket")) o.socketPath = *v;
    if (const auto v = parsed->Value("state")) o.stateFolder = std::string(*v);
    if (const auto v = parsed->Value("output")) o.outputFolder = std::string(*v);
    o.anyAddress = parsed->Has("any-address");

    // The signals are taken by sigwait below, not by any thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // This has to come before the server starts: a new thread inherits the signal mask of its
    // creator. A thread with SIGTERM unblocked could receive it, and the default action would end
    // the process without server.Stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    printer::SimulatorServer server(o);
    std::string error;
    if (!server.Start(error)) return Failure("printer simulate", error);
    std::cerr << "ktr printer simulate: listening on " << server.address() << std::endl;
    if (o.outputFolder.empty()) {
        std::cerr << "ktr printer simulate: printed pages are not kept (give --output DIR for a PNG picture of "
                     "each page and jobs.log)"
                  << std::endl;
    } else {
        // The overload with an error code keeps a failing path lookup from throwing while the
        // server is already running.
        std::error_code ec;
        std::cerr << "ktr printer simulate: page pictures and jobs.log go to "
                  << std::filesystem::absolute(o.outputFolder, ec).string() << std::endl;
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::cerr << "ktr printer simulate: stopping" << std::endl;
    server.Stop();
    return kExitOk;
}

int InjectFault(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("printer fault", kFaultHelp, args, {}, 2, 2, code);
    if (!parsed) return code;
    const std::string kind(parsed->positional[1]);
    // The kind is checked here before connecting, so a misspelt fault is a usage error even when
    // no simulator is running.
    if (!printer::ParseFault(kind)) return UsageError("printer fault", "unknown fault \"" + kind + "\"");
    port::posix::SocketAddress address;
    std::string error;
    if (!port::posix::ParseSocketAddress(parsed->positional[0], address, error)) {
        return UsageError("printer fault", error);
    }
    const int fd = port::posix::ConnectSocket(address, kFaultTimeoutMs, error);
    if (fd < 0) return Failure("printer fault", error);
    // The length goes low byte first, then the text without a terminator: "paper-out:300" has 13
    // characters and is sent with 0x0D 0x00.
    std::vector<std::uint8_t> command = {0x1B, printer::kLetterSimulatorFault, static_cast<std::uint8_t>(kind.size()),
                                         static_cast<std::uint8_t>(kind.size() >> 8)};
    command.insert(command.end(), kind.begin(), kind.end());
    bool ok = port::posix::SendAll(fd, command, kFaultTimeoutMs, error);
    // Closing only the sending side tells the simulator that the command is complete while its
    // answer can still be read. Without it both ends could wait for each other until the timeout.
    if (ok) {
        // The printer closes once it has read everything.
        ::shutdown(fd, SHUT_WR);
        std::uint8_t sink[256];
        long n = 0;
        // Whatever the printer sends is dropped; only the end of the stream matters.
        while ((n = port::posix::ReceiveSome(fd, sink, kFaultTimeoutMs, error)) > 0) {}
        // A result of -1 keeps the text ReceiveSome gave, and other negative results get this one.
        // Zero, the orderly close, is the one success.
        if (n < 0 && n != -1) error = "the printer did not answer";
        ok = n == 0;
    }
    ::close(fd);
    if (!ok) return Failure("printer fault", address.Text() + ": " + error);
    std::cout << "fault " << kind << " sent to " << address.Text() << "\n";
    return kExitOk;
}

} // namespace ktr::tool
