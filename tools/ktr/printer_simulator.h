// ktr printer simulate and ktr printer fault: the simulated printer.
#pragma once

#include <string_view>

#include "tools/ktr/command.h"

namespace ktr::tool {

// The defaults named here are not set by Simulate, which leaves the server's options untouched
// where nothing was given. A change of those defaults needs a change of this text. That --listen
// and --socket exclude each other is checked by Simulate after parsing.
inline constexpr std::string_view kSimulateHelp =
    "usage: ktr printer simulate [--listen HOST:PORT | --socket PATH] [--state DIR] [--output DIR]\n"
    "                            [--any-address]\n"
    "\n"
    "Runs a simulated KTR-9100E in the foreground: it prints the jobs it is sent\n"
    "(each page a PNG in the output folder, one log line per job), carries out\n"
    "setting and utility jobs, and answers status and data requests. It logs to\n"
    "standard error, first the address it listens on, and stops on SIGTERM or\n"
    "Ctrl-C.\n"
    "\n"
    "  --listen HOST:PORT  TCP address (default 127.0.0.1:9100; port 0 picks a free\n"
    "                      one); loopback only unless --any-address is given\n"
    "  --socket PATH       listen on a local socket instead\n"
    "  --state DIR         keep the printer's settings and ink levels here across\n"
    "                      restarts\n"
    "  --output DIR        where the printed pages and jobs.log go; without it\n"
    "                      they are not kept (each job is still logged), and the\n"
    "                      start says so\n";

// InjectFault accepts whatever printer::ParseFault does, so a kind added there has to be listed
// here by hand.
inline constexpr std::string_view kFaultHelp =
    "usage: ktr printer fault ADDRESS KIND\n"
    "\n"
    "Makes a running simulated printer (ADDRESS: HOST:PORT or a socket path) act\n"
    "out a fault. A stopped printer holds the page it has and reads no more\n"
    "until the fault ends; then it prints every page once. KIND is one of:\n"
    "  paper-out, cover-open, cutter-jam   stop until cleared\n"
    "  paper-out:SECONDS (and the others)  stop for that long\n"
    "  empty-tank[:c|m|y|k]                an empty ink tank (black by default)\n"
    "  busy:SECONDS                        maintenance for that long\n"
    "  slow:MILLISECONDS                   every reply that much late, every page\n"
    "                                      that long to print\n"
    "  drop                                reset the next connection that sends data\n"
    "  garble                              mangle the next reply\n"
    "  clear                               clear every fault and refill the tanks\n";

// Returns once a stop signal has arrived and the server has stopped, or at once on an error. It
// blocks SIGTERM and SIGINT in the calling thread and does not unblock them, so call it before
// other threads are started.
int Simulate(Arguments args);
// Success means the simulator read the command and closed the connection, not that the fault has
// ended.
int InjectFault(Arguments args);

} // namespace ktr::tool
