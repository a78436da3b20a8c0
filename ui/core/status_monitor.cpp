/*
 * Turns a printer name and a port name into the two ways of reaching the status monitor, a
 * command-line argument and a mailslot name, then starts the program or mails it a notice through
 * them. A printer may have several ports, so callers cut the port list first and make these calls
 * once per port. Nothing is kept between calls.
 */
#include "ui/core/status_monitor.h"

#include "platform/mailslot.h"
#include "platform/process.h"
#include "platform/text.h"

namespace ktr {

namespace {

constexpr char16_t kMailslotTail[] = u"\\lmtosm\\";

// The monitor reads its line from the right, so the printer name may hold
// ";" and only the port name may not.
bool SafeInArgument(std::u16string_view name, bool semicolonAllowed) {
    // An empty name would leave an empty field between two semicolons.
    if (name.empty()) return false;
    for (const char16_t c : name) {
        if (c < 0x20 || c == 0x7F || c == u'"' || (c == u';' && !semicolonAllowed)) return false;
    }
    return true;
}

std::u16string_view Trimmed(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
    return s;
}

} // namespace

std::vector<std::u16string> SplitPortList(std::u16string_view ports) {
    std::vector<std::u16string> list;
    // " a.prn, ,b.prn ," gives "a.prn" and "b.prn": the blank item and the empty tail after the
    // last comma are both dropped.
    while (true) {
        const auto comma = ports.find(u',');
        // Without a further comma the count is npos, so substr takes the whole rest as the last
        // port.
        const auto port = Trimmed(ports.substr(0, comma));
        if (!port.empty()) list.emplace_back(port);
        if (comma == std::u16string_view::npos) break;
        ports.remove_prefix(comma + 1);
    }
    return list;
}

std::u16string MonitorMailslotName(std::u16string_view printer, std::u16string_view port) {
    std::u16string name = port::kMailslotPrefix;
    name += printer;
    name += kMailslotTail;
    name += port;
    return name;
}

std::optional<std::string> MonitorArgument(std::u16string_view printer, std::u16string_view port,
                                           std::string_view mode) {
    if (!SafeInArgument(printer, true) || !SafeInArgument(port, false)) return std::nullopt;
    std::string argument = ToUtf8(printer);
    argument += ';';
    argument += ToUtf8(port);
    argument += ';';
    argument += mode;
    argument += ';';
    return argument;
}

bool StartStatusMonitor(std::u16string_view driverDirectory, std::u16string_view printer, std::u16string_view port,
                        std::string_view mode) {
    const auto argument = MonitorArgument(printer, port, mode);
    // The && keeps a refused argument from being dereferenced and from reaching StartProgram.
    return argument && port::StartProgram(driverDirectory, kMonitorProgram, *argument);
}

bool SendMonitorMessage(std::u16string_view printer, std::u16string_view port, const MonitorMessage& message) {
    const auto bytes = EncodeMonitorMessage(message);
    return port::SendMailslotMessage(MonitorMailslotName(printer, port), bytes);
}

} // namespace ktr
