// Reaching the status monitor program: its command line and its mailslot.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/monitor_message.h"

namespace ktr {

inline constexpr char16_t kMonitorProgram[] = u"ZRT45SM";
// Modes of the monitor's command line: started for a job, or by the user.
inline constexpr char kMonitorModeJob[] = "lmex";
inline constexpr char kMonitorModeUser[] = "drex";

// The ports of a comma-separated port list, blanks around them dropped.
std::vector<std::u16string> SplitPortList(std::u16string_view ports);

// "\\.\mailslot\" + printer + "\lmtosm\" + port.
std::u16string MonitorMailslotName(std::u16string_view printer, std::u16string_view port);

// The monitor's one argument, "printer;port;mode;" in 8-bit text. nullopt
// when a name holds a character that would change how the monitor reads
// it: '"' or a control character in either name, ';' in the port name (the
// monitor splits the line at its last semicolons, so the printer name may
// hold them).
std::optional<std::string> MonitorArgument(std::u16string_view printer, std::u16string_view port,
                                           std::string_view mode);

// Starts the monitor program from the driver folder for one printer and
// port; false when the names are refused or the program does not start.
bool StartStatusMonitor(std::u16string_view driverDirectory, std::u16string_view printer, std::u16string_view port,
                        std::string_view mode);

// Mails one notice to the monitor of the printer and port.
bool SendMonitorMessage(std::u16string_view printer, std::u16string_view port, const MonitorMessage& message);

} // namespace ktr
