/*
 * Decides whether this process becomes the monitor for a printer and port, and defines the
 * mailslot name and message form for reaching one that already runs. DecideStart opens the
 * printer, reads its start flag and then tries the instance lock. Only a Run result leaves the
 * printer open and the lock held, and the caller must release both.
 */
#include "sm/monitor_start.h"

#include "platform/little_endian.h"
#include "platform/mailslot.h"
#include "sm/instance_name.h"
#include "sm/monitor_messages.h"
#include "ui/core/printer_settings.h"
#include "ui/core/records.h"

namespace ktr::sm {

std::u16string WindowMailslotName(std::u16string_view printer, std::u16string_view port) {
    return std::u16string(port::kMailslotPrefix) + std::u16string(printer) + u"\\smwindow\\" + std::u16string(port);
}

std::vector<std::uint8_t> EncodeWindowMessage(std::uint32_t message, std::uint32_t wParam) {
    std::vector<std::uint8_t> bytes;
    port::Put32(bytes, message);
    port::Put32(bytes, wParam);
    return bytes;
}

bool DecodeWindowMessage(std::span<const std::uint8_t> bytes, std::uint32_t& message, std::uint32_t& wParam) {
    // Any other length is refused, so both reads stay inside the message.
    if (bytes.size() != kWindowMessageBytes) return false;
    message = port::Read32(bytes, 0);
    wParam = port::Read32(bytes, 4);
    return true;
}

StartDecision DecideStart(std::string_view commandLine) {
    StartDecision d;
    const auto line = ParseCommandLine(commandLine);
    if (!line) return d;
    d.line = *line;
    d.printer = port::OpenPrinter(d.line.printer, port::PrinterAccess::Use);
    if (!d.printer) return d;
    const auto startFlag = PrinterSettings(d.printer).TryDword(pd::APUI_DWSTMONSTARTFLAG);
    // A missing value counts as 1, so only a stored 0 lets the monitor run.
    if (startFlag.value_or(1) != 0) {
        port::ClosePrinter(d.printer);
        d.printer = nullptr;
        return d;
    }
    d.lock = port::AcquireInstanceLock(InstanceName(d.line.printer, d.line.port));
    if (!d.lock) {
        // With the show flag the bytes are 05 80 00 00 01 00 00 00; the running window comes up on
        // 1 but not on 0.
        port::SendMailslotMessage(WindowMailslotName(d.line.printer, d.line.port),
                                  EncodeWindowMessage(kMsgSecondStart, d.line.show ? 1 : 0));
        port::ClosePrinter(d.printer);
        d.printer = nullptr;
        d.kind = StartDecision::Kind::HandedOver;
        return d;
    }
    d.kind = StartDecision::Kind::Run;
    return d;
}

} // namespace ktr::sm
