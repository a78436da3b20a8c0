/*
 * Runs one monitor from its command line to its end state and lets other threads close or pause
 * it. RunMonitor takes the printer and the instance lock from DecideStart, loads the libraries,
 * creates the mailslots and blocks in the main dialog. The window starts the status thread through
 * a callback, since the thread needs the dialog's window handle. Locals are declared in order of
 * dependence, so that a return releases them in reverse. Two atomics publish the live window and
 * thread to other threads.
 */
#include "sm/monitor_program.h"

#include <atomic>
#include <memory>
#include <optional>

#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/posted_message.h"
#include "platform/resources.h"
#include "platform/service_status.h"
#include "sm/instance_name.h"
#include "sm/monitor_libraries.h"
#include "sm/monitor_messages.h"
#include "sm/monitor_start.h"
#include "sm/monitor_window.h"
#include "ui/core/status_monitor.h"

namespace ktr::sm {

namespace {

constexpr std::uint32_t kAnyMessageSize = 0;

// The window of the monitor that runs in this process, for the calls
// from other threads; null while none runs.
std::atomic<port::WindowHandle> runningWindow{nullptr};
std::atomic<StatusThread*> runningThread{nullptr};

// Closes the mailslots when the program ends.
struct Mailslots {
    port::MailslotHandle notices = nullptr;
    port::MailslotHandle window = nullptr;
    ~Mailslots() {
        for (port::MailslotHandle slot : {notices, window}) {
            if (slot) port::CloseMailslot(slot);
        }
    }
};

void ShowCannotStart(const MonitorLibraries& libraries, std::u16string_view printer) {
    port::ShowMessageBox(nullptr, libraries.Text(kTextCannotStart), printer, port::kStyleError);
}

} // namespace

MonitorEnd RunMonitor(std::string_view commandLine, const MonitorHost& host) {
    StartDecision start = DecideStart(commandLine);
    if (start.kind == StartDecision::Kind::HandedOver) return MonitorEnd::HandedOver;
    if (start.kind != StartDecision::Kind::Run) return MonitorEnd::NotStarted;
    // Declared before the libraries, mailslots and thread, so the printer and the lock are let go
    // after them, and a new start can't take the instance name during the teardown. The two
    // returns above need no release, as DecideStart has closed what it opened.
    struct Held {
        StartDecision& d;
        ~Held() {
            if (d.printer) port::ClosePrinter(d.printer);
            if (d.lock) port::ReleaseInstanceLock(d.lock);
        }
    } held{start};
    const CommandLine& line = start.line;

    MonitorLibraries libraries;
    if (!libraries.LoadDecoder(host.libraryFolder, line.printer)) return MonitorEnd::NotStarted;
    if (!libraries.LoadPort(host.libraryFolder)) return MonitorEnd::NotStarted;
    libraries.LoadTexts(host.libraryFolder); // without texts the window still shows the printer

    Mailslots slots;
    slots.notices = port::CreateMailslot(MonitorMailslotName(line.printer, line.port), kAnyMessageSize);
    if (slots.notices)
        slots.window = port::CreateMailslot(WindowMailslotName(line.printer, line.port), kAnyMessageSize);
    if (!slots.notices || !slots.window) {
        ShowCannotStart(libraries, line.printer);
        return MonitorEnd::Failed;
    }

    port::PrinterInfo2 info;
    const bool throughServer = port::GetPrinterInfo(start.printer, info) && !info.serverName.empty();

    // Built in place by `startThread`. It is declared after the mailslots and libraries and so
    // destroyed before the handles and functions it was given.
    std::optional<StatusThread> thread;
    MonitorWindowSetup setup;
    setup.printer = line.printer;
    setup.port = line.port;
    setup.show = line.show;
    setup.online = line.online;
    setup.throughServer = throughServer;
    setup.printerHandle = start.printer;
    setup.decoder = libraries.decoder();
    setup.portLibrary = libraries.port();
    setup.text = [&libraries](std::uint32_t id) { return libraries.Text(id); };
    setup.serviceRunning = [] { return port::IsServiceRunning(port::kStatusServiceName); };
    setup.program = host.program;
    const std::u16string& folder = libraries.driverFolder();
    // The separator follows the folder's own style: a backslash if it holds one, else a slash.
    setup.helpFile = folder + (folder.find(u'\\') != std::u16string::npos ? u"\\" : u"/") + kHelpFileName;
    port::IconHandle icon = port::LoadIconResource(libraries.resources(), kMonitorIcon, {});
    setup.icon = icon;
    // Captures by reference, which works because the window calls it while RunMonitor is blocked
    // below. The globals are set only after the thread has started, so a failed start leaves them
    // null.
    setup.startThread = [&](port::Dialog& dialog) -> StatusThread* {
        StatusThreadSetup ts;
        ts.printer = line.printer;
        ts.port = line.port;
        ts.caller = host.caller;
        ts.printerHandle = start.printer;
        ts.mailslot = slots.notices;
        ts.windowMailslot = slots.window;
        ts.window = dialog.MessageWindow();
        ts.portLibrary = libraries.port();
        thread.emplace(std::move(ts));
        if (!thread->Start()) return nullptr;
        runningWindow.store(dialog.MessageWindow());
        runningThread.store(&*thread);
        return &*thread;
    };

    // Dialog 101 and the about box are ZRT45RS's.
    port::UseDialogResources(libraries.resources());
    auto window = MakeMonitorWindow(std::move(setup));
    const std::int32_t code = port::RunModalDialog(nullptr, MonitorDialogTemplate(), *window);
    // The globals are cleared first, so later calls from other threads find nothing running. The
    // window's Close may have stopped the thread already, so Stop must accept a second call. The
    // icon outlives the window that uses it.
    runningWindow.store(nullptr);
    runningThread.store(nullptr);
    if (thread) thread->Stop();
    window.reset();
    if (icon) port::DestroyIcon(icon);
    // The window ends with -1 when its thread did not start, and with 0 from Close.
    return code < 0 ? MonitorEnd::Failed : MonitorEnd::Closed;
}

// Only posts the message; the window closes later, in its own message handling.
bool CloseRunningMonitor() {
    const port::WindowHandle window = runningWindow.load();
    return window && port::PostWindowMessage(window, kMsgClose, 0, {});
}

bool SuspendRunningMonitor(bool suspend) {
    StatusThread* thread = runningThread.load();
    if (!thread) return false;
    if (suspend) {
        thread->Suspend();
    } else {
        thread->Resume();
    }
    return true;
}

} // namespace ktr::sm
