// The status monitor's command line: "printer;port;mode;" in 8-bit text,
// read from the right so that a printer name may hold semicolons.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ktr::sm {

// Modes: started for a job, online mode, and the Startup shortcut's.
inline constexpr std::string_view kModeJob = "lmex";
inline constexpr std::string_view kModeOnline = "lmol";
inline constexpr std::string_view kModeStartup = "drex";

struct CommandLine {
    std::u16string printer;
    std::u16string port;
    std::string mode;
    bool show = false;   // the window comes up (not for a job or online mode)
    bool online = false; // online mode
};

// nullopt when the line is empty or has fewer than the three fields, or
// the printer's name is empty.
std::optional<CommandLine> ParseCommandLine(std::string_view line);

// The line for a printer and port: each field followed by a semicolon.
std::string MakeCommandLine(std::u16string_view printer, std::u16string_view port, std::string_view mode);

} // namespace ktr::sm
