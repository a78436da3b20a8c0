// The status monitor program from its command line to its end: the start
// decision, its libraries, the job-notice mailslot, and the main window
// (dialog 101) run with its status thread until it is closed. The platform
// shows the window: a dialog on Windows, the terminal face here.
#pragma once

#include <string>
#include <string_view>

namespace ktr::sm {

struct MonitorHost {
    std::u16string libraryFolder; // where ZRT45AN, ZRT45PC and ZRT45DI are loaded from
    std::u16string program;       // this program, for the auto-start entry
    std::string caller;           // "computer\user", for the service
};

enum class MonitorEnd {
    NotStarted, // a bad line, the printer wants no monitor, or a library is missing
    HandedOver, // a monitor runs for the printer and port already; it was told
    Failed,     // the mailslot or the status thread could not start (text 4764 was shown)
    Closed,     // the window ran and was closed
};

MonitorEnd RunMonitor(std::string_view commandLine, const MonitorHost& host);

// Called from another thread (a signal watcher, the platform's power
// notice): the running monitor of this process closes as on log-off, or
// its status thread pauses and goes on. False when no monitor runs.
bool CloseRunningMonitor();
bool SuspendRunningMonitor(bool suspend);

} // namespace ktr::sm
