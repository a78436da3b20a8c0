// The status monitor's face on this machine: the monitor's window shown on
// a terminal. The window runs in the headless dialog host; this face draws
// its controls as text, turns keys into the window's commands and asks the
// window's questions on the terminal. Without a terminal it is detached: it
// writes each new screen to the monitor's screen file instead and answers
// its questions with No.
#pragma once

#include <string>
#include <string_view>

namespace ktr::sm {

// Keys of the attached face.
inline constexpr char kKeyCancel = 'c';
inline constexpr char kKeyResume = 'r';
inline constexpr char kKeyFeed = 'f';
inline constexpr char kKeyReset = 'x';
inline constexpr char kKeyInk = 'i';
inline constexpr char kKeyAutoStart = 's';
inline constexpr char kKeyOnTop = 't';
inline constexpr char kKeyAbout = 'a';
inline constexpr char kKeyHelp = 'h';
inline constexpr char kKeyWindow = 'w';
inline constexpr char kKeyQuit = 'q';

// The file a detached monitor of the printer and port writes its screen
// to, in the user's private runtime folder ($XDG_RUNTIME_DIR/ktr-monitors,
// else /tmp/ktr-monitors-<uid>); empty when the folder cannot be made.
std::string MonitorScreenFile(std::u16string_view printer, std::u16string_view port);

struct TerminalFaceOptions {
    bool attached = false;  // a terminal on standard input and output
    std::string screenFile; // detached: where the screen goes
};

// Installs the face for the monitor run next in this process; the
// terminal's modes come back when the face is removed (or the process
// ends).
void InstallTerminalFace(const TerminalFaceOptions& options);
void RemoveTerminalFace();

// The closing signals (terminate, hang-up, interrupt) close the monitor as
// a log-off does. Call before any thread starts.
void CloseOnSignals();

} // namespace ktr::sm

namespace ktr::sm {

struct MonitorHost;
// The host of a monitor run from this machine's programs: the libraries
// beside the running program, the monitor program ZRT45SM there, and
// "computer\user".
MonitorHost ThisMachineHost();

} // namespace ktr::sm
