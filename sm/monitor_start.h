// The first steps of a monitor's start: read the command line, check that
// the printer wants a monitor, and take the instance name. A second start
// for the same printer and port hands over to the running monitor instead
// (0x8005 with its show flag) and ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/spooler.h"
#include "sm/command_line.h"

namespace ktr::sm {

struct StartDecision {
    enum class Kind {
        Exit,       // nothing to do: a bad line, no printer, or the printer wants no monitor
        HandedOver, // another monitor runs for the printer and port; it was told
        Run,
    } kind = Kind::Exit;
    CommandLine line;
    port::PrinterHandle printer = nullptr; // open for use while running
    port::InstanceLock lock = nullptr;     // held while running
};

StartDecision DecideStart(std::string_view commandLine);

// The running monitor's window messages from other processes:
// "\\.\mailslot\" + printer + "\smwindow\" + port. Each message is the
// 32-bit message number and the 32-bit wParam, little-endian.
std::u16string WindowMailslotName(std::u16string_view printer, std::u16string_view port);
inline constexpr std::size_t kWindowMessageBytes = 8;
std::vector<std::uint8_t> EncodeWindowMessage(std::uint32_t message, std::uint32_t wParam);
bool DecodeWindowMessage(std::span<const std::uint8_t> bytes, std::uint32_t& message, std::uint32_t& wParam);

} // namespace ktr::sm
