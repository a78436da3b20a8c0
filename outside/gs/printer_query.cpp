/*
 * Finds the printer's port through the spooler, opens a link on it and runs one status or data
 * request. QueryStatus uses a link the caller already holds, while QueryData opens its own for the
 * single request and closes it on return. Failures come back as null or false, and the link's
 * error text is dropped.
 */
#include "outside/gs/printer_query.h"

#include <string>

#include "outside/gs/status_record.h"
#include "outside/printer/printer_replies.h"
#include "platform/port_list.h"
#include "platform/spooler.h"

namespace ktr::gs {

std::unique_ptr<printer::PrinterLink> OpenPrinterLink(void* printer) {
    port::PrinterInfo2 info;
    if (!printer || !port::GetPrinterInfo(printer, info)) return nullptr;
    std::string error;
    return printer::PrinterLink::Open(port::SplitPortList(info.portName).front(), error);
}

bool QueryStatus(printer::PrinterLink& link, StatusRecord& record) {
    std::vector<std::uint8_t> reply;
    std::string error;
    if (link.ReadStatus(reply, printer::kLinkReplyTimeoutMs, error) != printer::PrinterLink::Read::Complete) {
        return false;
    }
    // Data blocks that arrived before the status reply are not status.
    const auto start = printer::FindTag(reply, printer::kTagSummary);
    // Without the summary tag there is no status to parse, even though the read completed.
    if (!start) return false;
    return ParseStatusReply(std::span<const std::uint8_t>(reply).subspan(*start), record);
}

bool QueryData(void* printer, std::uint8_t request, std::vector<std::uint8_t>& data) {
    auto link = OpenPrinterLink(printer);
    std::string error;
    return link && link->RequestData(request, data, printer::kLinkReplyTimeoutMs, error);
}

} // namespace ktr::gs
