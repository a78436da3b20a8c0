// ktr monitor: the status monitor of a printer and port on this terminal:
// the same monitor the driver starts for a job, its window drawn as text,
// its commands taken from the keyboard. Without a terminal it runs
// detached, writing its screen to the monitor's screen file.
#include <unistd.h>
#include <iostream>
#include <string>

#include "platform/spooler.h"
#include "platform/text.h"
#include "sm/command_line.h"
#include "sm/monitor_program.h"
#include "sm/terminal_face.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "ui/core/status_monitor.h"

namespace ktr::tool {

namespace {

constexpr std::string_view kMonitorHelp =
    "usage: ktr monitor [PRINTER] [--port PORT] [--mode lmex|lmol|drex]\n"
    "\n"
    "Runs the status monitor of PRINTER on PORT (the printer's first port when\n"
    "left out): the printer's state, its errors, the ink gauge and the current\n"
    "job, live. One monitor runs per printer and port: when one runs already,\n"
    "it is told to show its window and this command ends.\n"
    "\n"
    "  --mode lmex  as the driver starts it for a job: the window stays down\n"
    "               until something needs the operator\n"
    "  --mode lmol  online mode, also with the window down\n"
    "  --mode drex  as the auto-start entry starts it: the window shown (default)\n"
    "\n"
    "Keys: c cancel printing, r resume, f feed, x reset (while the printer\n"
    "waits for the operator), i next ink, 1/2/3 always shown, minimised or\n"
    "notification area, s auto-start on or off, t on top, a about, h help,\n"
    "w show the window, q quit. Without a terminal the screen goes to the\n"
    "monitor's screen file in the private runtime folder (ktr-monitors) and\n"
    "the monitor ends on a terminate or hang-up signal.\n";

int Monitor(Arguments args) {
    static constexpr OptionSpec options[] = {{"port", true}, {"mode", true}};
    int code = 0;
    const auto parsed = ParsePrinterCommandLine("monitor", kMonitorHelp, args, options, 1, 1, code);
    if (!parsed) return code;
    std::u16string printerName;
    std::string error;
    if (!ParseName(parsed->positional[0], "printer name", printerName, error)) return UsageError("monitor", error);
    const std::string mode(parsed->Value("mode").value_or(sm::kModeStartup));
    if (mode != sm::kModeJob && mode != sm::kModeOnline && mode != sm::kModeStartup) {
        return UsageError("monitor", "unknown mode \"" + mode + "\" (lmex, lmol or drex)");
    }

    port::PrinterHandle printer = port::OpenPrinter(printerName, port::PrinterAccess::Use);
    if (!printer) return Failure("monitor", "no printer \"" + ToUtf8(printerName) + "\": " + port::LastError());
    port::PrinterInfo2 info;
    const bool known = port::GetPrinterInfo(printer, info);
    port::ClosePrinter(printer);
    if (!known) return Failure("monitor", port::LastError());
    std::u16string portName;
    if (const auto given = parsed->Value("port")) {
        portName = FromUtf8(*given);
    } else if (const auto ports = SplitPortList(info.portName); !ports.empty()) {
        portName = ports.front();
    } else {
        return Failure("monitor", "printer \"" + ToUtf8(printerName) + "\" has no port");
    }

    const bool attached = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    sm::CloseOnSignals();
    sm::InstallTerminalFace({attached, attached ? std::string() : sm::MonitorScreenFile(printerName, portName)});
    const sm::MonitorEnd end = sm::RunMonitor(sm::MakeCommandLine(printerName, portName, mode), sm::ThisMachineHost());
    sm::RemoveTerminalFace();
    const std::string what = "\"" + ToUtf8(printerName) + "\" on " + ToUtf8(portName);
    switch (end) {
    case sm::MonitorEnd::Closed: return kExitOk;
    case sm::MonitorEnd::HandedOver:
        if (!parsed->quiet) std::cout << "a monitor of " << what << " runs already; it was told\n";
        return kExitOk;
    case sm::MonitorEnd::Failed: return Failure("monitor", "the monitor of " + what + " cannot start");
    case sm::MonitorEnd::NotStarted: break;
    }
    return Failure("monitor", "no monitor for " + what +
                                  ": the printer wants none (APUI_DWSTMONSTARTFLAG) or a library of the monitor "
                                  "is missing beside ktr");
}

} // namespace

// The extern declaration gives the const object external linkage, so it can be referred to outside
// this file.
extern const Command kMonitorCommand;
const Command kMonitorCommand = {"monitor", "run the status monitor of a printer on this terminal", kMonitorHelp,
                                 Monitor};

} // namespace ktr::tool
