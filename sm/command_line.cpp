#include "sm/command_line.h"

#include "platform/text.h"

namespace ktr::sm {

std::optional<CommandLine> ParseCommandLine(std::string_view line) {
    // The last ";" ends the line; the mode stands after the one before it,
    // and what is left splits at its last ";" into printer and port.
    const std::size_t end = line.rfind(';');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view fields = line.substr(0, end);
    const std::size_t modeAt = fields.rfind(';');
    if (modeAt == std::string_view::npos) return std::nullopt;
    const std::string_view names = fields.substr(0, modeAt);
    const std::size_t portAt = names.rfind(';');
    if (portAt == std::string_view::npos || portAt == 0) return std::nullopt;
    CommandLine out;
    out.printer = FromUtf8(names.substr(0, portAt));
    out.port = FromUtf8(names.substr(portAt + 1));
    out.mode = std::string(fields.substr(modeAt + 1));
    out.online = out.mode == kModeOnline;
    out.show = out.mode != kModeJob && out.mode != kModeOnline;
    return out;
}

std::string MakeCommandLine(std::u16string_view printer, std::u16string_view port, std::string_view mode) {
    return ToUtf8(printer) + ";" + ToUtf8(port) + ";" + std::string(mode) + ";";
}

} // namespace ktr::sm
