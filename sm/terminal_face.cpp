/*
 * Shows the window that runs in the headless dialog host as text on a terminal, or in a screen
 * file when no terminal is attached. InstallTerminalFace stores one Face for the whole process and
 * hands Drive and Ask to the host. Each Drive call fires the due timers, draws the dialog's
 * controls if the text has changed, then turns waiting keys into window commands, while Ask
 * answers the window's message boxes. RemoveTerminalFace unhooks both and puts the terminal's
 * modes back, which the signal thread of CloseOnSignals also does when it ends the process itself.
 */
#include "sm/terminal_face.h"

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/posix/headless/headless_dialog.h"
#include "platform/posix/headless/headless_host.h"
#include "platform/posix/write_all.h"
#include "platform/process.h"
#include "platform/text.h"
#include "sm/about_box.h"
#include "sm/instance_name.h"
#include "sm/monitor_messages.h"
#include "sm/monitor_program.h"
#include "sm/monitor_window.h"
#include "ui/core/status_monitor.h"

namespace ktr::sm {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kGaugeCells = 20;
constexpr char kEscape = 0x1B;
// The monitor lives until it is closed: the host's time limit is for tests.
constexpr auto kNoTimeLimit = std::chrono::hours(24 * 365 * 10);

std::string Utf8(std::u16string_view text) { return ToUtf8(text); }

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

struct Face {
    TerminalFaceOptions options;
    // Holds the terminal's modes from before the switch; RestoreTerminal uses it only while
    // rawMode is set.
    termios saved{};
    bool rawMode = false;
    std::string lastScreen;
    std::string notice; // the last question or message, for the screen
    // When each running timer is next due, by timer id.
    std::map<std::uint32_t, Clock::time_point> timerDue;
};

// Held while the face is installed or removed and while the signal thread restores the terminal,
// so that thread never works on a face that is being replaced.
std::mutex faceMutex;
std::unique_ptr<Face>& CurrentFace() {
    static std::unique_ptr<Face> face;
    return face;
}

void RestoreTerminal(Face& face) {
    // Clearing the flag makes a second call do nothing, so removal and the signal thread may both
    // come here.
    if (face.rawMode) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &face.saved);
        face.rawMode = false;
        const char show[] = "\x1b[?25h\n";
        [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, show, sizeof show - 1);
    }
}

using port::posix::WriteAll;

// A key if one is waiting within `waitMs`; 0 for none.
char ReadKey(int waitMs) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // A negative wait blocks until input comes. A timeout and a failed poll both give 0, as does
    // the end of input below.
    if (::poll(&p, 1, waitMs) <= 0) return 0;
    char c = 0;
    return ::read(STDIN_FILENO, &c, 1) == 1 ? c : 0;
}

// Writes a neighbouring file and renames it over the old one, so a reader finds either the
// previous screen or the new one, never half of one. If the write fails, the previous screen
// stays.
void WriteScreenFile(const std::string& path, const std::string& screen) {
    if (path.empty()) return;
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << screen;
        if (!out.flush()) return;
    }
    std::rename(temporary.c_str(), path.c_str());
}

void Present(Face& face, const std::string& screen) {
    if (screen == face.lastScreen) return;
    face.lastScreen = screen;
    if (!face.options.attached) {
        WriteScreenFile(face.options.screenFile, screen);
        return;
    }
    std::string out = "\x1b[H\x1b[2J";
    for (const char c : screen) {
        // The carriage return starts each line at the left edge even if the terminal's output
        // settings do not add one.
        if (c == '\n') out += '\r';
        out += c;
    }
    WriteAll(STDOUT_FILENO, out);
}

std::string Gauge(std::int32_t percent) {
    // Whole cells, rounded down: 37 percent gives 37 * 20 / 100 = 7 '#' and 13 '-'. The clamp
    // keeps both counts between 0 and 20; a negative one would become a huge string length.
    const std::int32_t full = std::max(0, std::min(kGaugeCells, percent * kGaugeCells / 100));
    return "[" + std::string(static_cast<std::size_t>(full), '#') +
           std::string(static_cast<std::size_t>(kGaugeCells - full), '-') + "]";
}

std::string MonitorScreen(const headless::HeadlessDialog& d, const Face& face) {
    const std::string state = Utf8(d.Text(kStateText));
    std::string s;
    const std::string where = d.IsShown(kTrayIcon) ? OneLine(Utf8(d.Text(kTrayIcon))) : Utf8(d.Text(port::kWindow));
    if (!d.IsShown(port::kWindow) && face.options.attached) {
        // The window is down: one line, as the notification area would
        // show the icon's tip.
        return where + " | " + state + "\nw: show the window  q: quit\n";
    }
    s += Utf8(d.Text(port::kWindow)) + "\n";
    // The screen file holds the whole window, and says whether it is up.
    if (!face.options.attached) {
        s += std::string("Window: ") +
             (d.IsShown(port::kWindow) ? "shown"
                                       : (d.IsShown(kTrayIcon) ? "in the notification area (" + where + ")" : "down")) +
             "\n";
    }
    s += "\n";
    s += state + "\n";
    s += Utf8(d.Text(kJobText)) + "\n";
    const headless::ControlState* errors = d.State(kErrorList);
    if (errors && !errors->rows.empty()) {
        s += "Errors:\n";
        for (const auto& row : errors->rows) s += "  " + (row.empty() ? std::string() : Utf8(row[0])) + "\n";
    } else {
        s += "Errors: none\n";
    }
    const headless::ControlState* ink = d.State(kInkChoice);
    // Without a valid selection the line falls back to the plain word "Ink" and the list is not
    // indexed.
    const std::string inkName = ink && ink->selected >= 0 && static_cast<std::size_t>(ink->selected) < ink->items.size()
                                    ? Utf8(ink->items[static_cast<std::size_t>(ink->selected)])
                                    : std::string("Ink");
    s += "Ink: " + inkName + " " + Gauge(d.Position(kInkGauge)) + " " + Utf8(d.Text(kInkPercent)) + "\n";
    s += Utf8(d.Text(kMenuText)) + "\n";
    if (!face.notice.empty()) s += face.notice + "\n";
    if (face.options.attached) {
        s += "\n";
        if (d.IsEnabled(kCancelButton)) s += "c: cancel printing  ";
        // The printer command keys are offered only if the window's menu text contains these
        // words, so a change of wording there must be made here too.
        if (Utf8(d.Text(kMenuText)).find("printer commands") != std::string::npos) {
            s += "r: resume  f: feed  x: reset  ";
        }
        s += "i: next ink  1/2/3: always shown/minimised/notification area  s: auto-start  t: on top  "
             "a: about  h: help  q: quit\n";
    }
    return s;
}

std::string AboutScreen(const headless::HeadlessDialog& d, const Face& face) {
    std::string s =
        Utf8(d.Text(kAboutTitle)) + "\n" + Utf8(d.Text(kAboutVersion)) + "\n\n" + Utf8(d.Text(kAboutBlock)) + "\n";
    if (face.options.attached) s += "\nany key: close\n";
    return s;
}

// A timer seen for the first time only gets its due time. Later ones count from the moment of
// firing: a 1000 ms timer due at 1000 but reached at 1300 fires once and is next due at 2300, so
// missed periods are not made up.
void FireTimers(Face& face, headless::HeadlessDialog& d) {
    const auto timers = d.timers();
    const auto now = Clock::now();
    for (auto it = face.timerDue.begin(); it != face.timerDue.end();) {
        // Forgetting stopped timers gives one that is started again under the same id a full
        // period.
        it = timers.count(it->first) ? std::next(it) : face.timerDue.erase(it);
    }
    for (const auto& [id, ms] : timers) {
        auto [due, fresh] = face.timerDue.try_emplace(id, now + std::chrono::milliseconds(ms));
        if (!fresh && now >= due->second) {
            // Set before firing, because a handler that opens another dialog can bring Drive back
            // here on the same map and drop this entry; it is not touched after FireTimer.
            due->second = now + std::chrono::milliseconds(ms);
            d.FireTimer(id);
        }
    }
}

void MonitorKey(headless::HeadlessDialog& d, char key) {
    switch (key) {
    case kKeyCancel: d.Click(kCancelButton); break;
    case kKeyResume: d.SendCommand(kMenuResume); break;
    case kKeyFeed: d.SendCommand(kMenuFeed); break;
    case kKeyReset: d.SendCommand(kMenuCut); break;
    case kKeyInk: {
        // Wraps from the last ink to the first; a selection of -1 also leads to item 0.
        const std::int32_t next = (d.SelectedItem(kInkChoice) + 1) % static_cast<std::int32_t>(an::kInkCount);
        d.Pick(kInkChoice, next);
        break;
    }
    case '1': d.SendCommand(kMenuDisplayAlways); break;
    case '2': d.SendCommand(kMenuDisplayMinimised); break;
    case '3': d.SendCommand(kMenuDisplayTray); break;
    case kKeyAutoStart:
        // The menu text is the only source for the current setting here, so the key toggles by
        // searching it.
        d.SendCommand(Utf8(d.Text(kMenuText)).find("auto-start: on") != std::string::npos ? kMenuAutoStartOff
                                                                                          : kMenuAutoStartOn);
        break;
    case kKeyOnTop: d.SendCommand(kMenuOnTop); break;
    case kKeyAbout: d.SendCommand(kMenuAbout); break;
    case kKeyHelp: d.SendCommand(kMenuHelp); break;
    case kKeyWindow:
        // Takes the same path as a double-click on the notification area icon.
        if (d.controller()) d.controller()->Posted(kMsgTrayIcon, kTrayDoubleClick, {});
        break;
    case kKeyQuit:
    case kEscape: d.SendCommand(port::kCommandCancel); break;
    default: break;
    }
}

void Drive(headless::HeadlessDialog& d, std::uint32_t templateId) {
    Face* face = CurrentFace().get();
    if (!face) return;
    FireTimers(*face, d);
    const bool about = templateId == kAboutDialogId;
    Present(*face, about ? AboutScreen(d, *face) : MonitorScreen(d, *face));
    if (!face->options.attached) return;
    // Takes the keys already waiting and never blocks, so control goes back to the host between
    // screens.
    while (const char key = ReadKey(0)) {
        if (about) {
            d.SendCommand(port::kCommandOk);
            // The first key closes the box; further keys are left for the next Drive call.
            return;
        }
        face->notice.clear();
        MonitorKey(d, key);
    }
}

std::int32_t Ask(const headless::ShownMessage& m) {
    Face* face = CurrentFace().get();
    const bool yesNo = (m.style & port::kStyleButtons) == port::kStyleYesNo;
    const std::string question = Utf8(m.caption) + ": " + Utf8(m.text);
    if (!face || !face->options.attached) {
        // Nobody to ask: a question is answered No, a message only kept.
        if (face) face->notice = question;
        // Puts the question in the screen file at once; the notice carries it into the screens
        // drawn later.
        if (face) Present(*face, face->lastScreen + question + "\n");
        return yesNo ? port::kChoseNo : port::kChoseOk;
    }
    WriteAll(STDOUT_FILENO, "\r\n" + question + (yesNo ? " [y/n] " : " [press a key] "));
    face->lastScreen.clear(); // the next screen is drawn whole
    for (;;) {
        const char key = ReadKey(-1);
        if (!yesNo) return port::kChoseOk;
        if (key == 'y' || key == 'Y') return port::kChoseYes;
        // Other keys are ignored and the wait goes on, but a failed read or ended input (0) counts
        // as No, or the loop would never finish.
        if (key == 'n' || key == 'N' || key == kEscape || key == 0) return port::kChoseNo;
    }
}

} // namespace

std::string MonitorScreenFile(std::u16string_view printer, std::u16string_view port) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty variable is ignored in favour of the folder under /tmp.
    const std::string folder = runtime && *runtime == '/' ? std::string(runtime) + "/ktr-monitors"
                                                          : "/tmp/ktr-monitors-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    // The folder may have existed already, so it must be a real directory (lstat does not follow a
    // link), owned by this user and closed to others: mode 0755 leaves 055 under the mask and is
    // refused, 0700 leaves 0.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
        return {};
    }
    // FNV-1a of the instance name: one file per printer and port.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : ToUtf8(InstanceName(printer, port))) {
        // The cast keeps bytes from 0x80 up from being sign-extended into the upper bits of the
        // hash.
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    char name[32];
    std::snprintf(name, sizeof name, "sm-%016llx.txt", static_cast<unsigned long long>(hash));
    return folder + "/" + name;
}

MonitorHost ThisMachineHost() {
    MonitorHost host;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        host.libraryFolder = FromUtf8(self.parent_path().string());
        host.program = FromUtf8((self.parent_path() / ToUtf8(port::ProgramFileName(kMonitorProgram))).string());
    }
    // The last byte stays zero, so a cut-off host name is still terminated.
    char computer[256] = {};
    ::gethostname(computer, sizeof computer - 1);
    const passwd* user = ::getpwuid(::geteuid());
    host.caller = std::string(computer) + "\\" + (user && user->pw_name ? user->pw_name : "");
    return host;
}

void InstallTerminalFace(const TerminalFaceOptions& options) {
    std::lock_guard lock(faceMutex);
    auto face = std::make_unique<Face>();
    face->options = options;
    if (options.attached && ::tcgetattr(STDIN_FILENO, &face->saved) == 0) {
        termios raw = face->saved;
        // Keys arrive without Enter and are not echoed. Signal keys keep working, so Ctrl+C still
        // raises SIGINT.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        face->rawMode = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        WriteAll(STDOUT_FILENO, "\x1b[?25l");
    }
    CurrentFace() = std::move(face);
    headless::SetModalTimeout(kNoTimeLimit);
    headless::SetModalDriver(Drive);
    headless::SetMessageBoxHandler(Ask);
}

void RemoveTerminalFace() {
    std::lock_guard lock(faceMutex);
    // Must come before the reset, as the saved modes live in the face.
    if (auto& face = CurrentFace()) RestoreTerminal(*face);
    headless::SetModalDriver(nullptr);
    headless::SetMessageBoxHandler(nullptr);
    CurrentFace().reset();
}

// Threads inherit the signal mask of the thread that creates them, so blocking first leaves these
// signals to the sigwait below instead of their default action.
void CloseOnSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, signal);
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (::sigwait(&set, &signal) != 0) continue;
            // When a running monitor took the request, the process ends by its normal path and
            // this thread goes back to waiting.
            if (CloseRunningMonitor()) continue;
            // Not running yet (or any more): end here.
            {
                std::lock_guard lock(faceMutex);
                if (auto& face = CurrentFace()) RestoreTerminal(*face);
            }
            // Ends without running static destructors or exit handlers, hence the terminal is
            // restored by hand first.
            std::_Exit(0);
        }
    }).detach();
}

} // namespace ktr::sm
