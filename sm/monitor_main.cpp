// ZRT45SM on this machine: the monitor program the driver starts for a job
// (and the auto-start entry starts at log-on). Like a windowed program it
// has no terminal of its own: it leaves the caller's session and runs the
// detached face, which writes the window's screen to the monitor's screen
// file. `ktr monitor` runs the same monitor on a terminal.
#include <fcntl.h>
#include <unistd.h>

#include "sm/command_line.h"
#include "sm/monitor_program.h"
#include "sm/terminal_face.h"

namespace {

void LeaveTerminal() {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, fd);
    if (null > STDERR_FILENO) ::close(null);
}

} // namespace

int main(int argc, char** argv) {
    using namespace ktr::sm;
    if (argc != 2) return 1;
    const auto line = ParseCommandLine(argv[1]);
    if (!line) return 1;
    LeaveTerminal();
    CloseOnSignals();
    InstallTerminalFace({false, MonitorScreenFile(line->printer, line->port)});
    const MonitorEnd end = RunMonitor(argv[1], ThisMachineHost());
    RemoveTerminalFace();
    return end == MonitorEnd::Closed || end == MonitorEnd::HandedOver ? 0 : 1;
}
