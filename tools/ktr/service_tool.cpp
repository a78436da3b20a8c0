// ktr service: the status-monitor service as a daemon of the user, in the
// foreground until SIGTERM or SIGINT.
#include <pthread.h>
#include <csignal>
#include <iostream>
#include <string>

#include "outside/service/status_service.h"
#include "platform/service_status.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"

namespace ktr::tool {

namespace {

// Runs the status service on its pipe until a stop signal arrives, then shuts it down in order.
// The main thread only starts the server, waits in sigwait and stops it.
constexpr std::string_view kServiceHelp =
    "usage: ktr service [--pipe NAME]\n"
    "\n"
    "Runs the status-monitor service in the foreground: the driver and the status\n"
    "monitor ask it, through its pipe, for the state and data of the printers of\n"
    "the store, and it asks each printer through its port, keeping a client's\n"
    "connection to the printer open across requests. Only processes of the same\n"
    "user may talk to it. Stops on SIGTERM or Ctrl-C.\n"
    "\n"
    "  --pipe NAME  serve this pipe (default \\\\.\\pipe\\ZRT45\\StatusMonitor)\n";

int Service(Arguments args) {
    static constexpr OptionSpec options[] = {{"pipe", true}};
    int code = 0;
    const auto parsed = ParseCommandLine("service", kServiceHelp, args, options, 0, 0, code);
    if (!parsed) return code;
    // Without --pipe the service listens on the default name from the platform layer.
    const std::u16string pipe =
        parsed->Value("pipe") ? FromUtf8(*parsed->Value("pipe")) : std::u16string(port::kStatusServicePipe);
    // Both signals are blocked before Start, because threads inherit the mask of the thread that
    // creates them. Otherwise a signal could reach a worker thread and end the process by its
    // default action, skipping Stop. sigwait also needs them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    service::StatusService server(pipe);
    std::string error;
    if (!server.Start(error)) return Failure("service", error);
    // Status lines go to stderr, and std::endl flushes them before the wait.
    std::cerr << "ktr service: serving " << ToUtf8(pipe) << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::cerr << "ktr service: stopping" << std::endl;
    server.Stop();
    return kExitOk;
}

} // namespace

extern const Command kServiceCommand;
const Command kServiceCommand = {"service", "run the status-monitor service", kServiceHelp, Service};

} // namespace ktr::tool
