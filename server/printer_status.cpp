#include "server/printer_status.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "outside/gs/status_record.h"
#include "outside/pc/printer_link.h"
#include "outside/printer/printer_replies.h"
#include "platform/port_list.h"

namespace ktr::server {

namespace {

// Summary states of the status reply.
constexpr std::uint32_t kStopped = 3, kMaintenance = 4, kCannotPrint = 5;
// Error entries.
constexpr std::uint8_t kTankMissing = 0x01, kInkLow = 0x05, kTankCoverOpen = 0x0A, kInkEmpty = 0x20, kPaperOut = 0x40,
                       kCoverOpen = 0x41, kCutterJam = 0x42;
// DBS: bytes 8 to 11, the ink left in percent.
constexpr std::size_t kInkOffset = 8;
constexpr const char* kInkNames[] = {"Cyan ink", "Magenta ink", "Yellow ink", "Black ink"};
constexpr pappl_supply_color_t kInkColours[] = {PAPPL_SUPPLY_COLOR_CYAN, PAPPL_SUPPLY_COLOR_MAGENTA,
                                                PAPPL_SUPPLY_COLOR_YELLOW, PAPPL_SUPPLY_COLOR_BLACK};

void Decode(const gs::StatusRecord& record, PrinterStatus& out) {
    out.answers = true;
    if (record.state != nullptr) {
        out.inkKnown = true;
        for (std::size_t i = 0; i < 4; ++i) out.ink[i] = record.state[kInkOffset + i];
    }
    pappl_preason_t reasons = PAPPL_PREASON_NONE;
    std::string why;
    if (record.errors != nullptr && record.inkSystem != nullptr && record.inkSystem > record.errors) {
        for (const std::uint8_t* e = record.errors + 4; e + 1 < record.inkSystem; e += 2) {
            switch (e[0]) {
            case kPaperOut: reasons |= PAPPL_PREASON_MEDIA_EMPTY, why = "the printer is out of paper"; break;
            case kCoverOpen: reasons |= PAPPL_PREASON_DOOR_OPEN, why = "the printer's cover is open"; break;
            case kCutterJam: reasons |= PAPPL_PREASON_MEDIA_JAM, why = "the printer's cutter is jammed"; break;
            case kTankCoverOpen: reasons |= PAPPL_PREASON_COVER_OPEN, why = "the ink-tank cover is open"; break;
            case kInkEmpty: reasons |= PAPPL_PREASON_MARKER_SUPPLY_EMPTY, why = "an ink tank is empty"; break;
            case kInkLow: reasons |= PAPPL_PREASON_MARKER_SUPPLY_LOW; break;
            case kTankMissing: reasons |= PAPPL_PREASON_OTHER, why = "an ink tank is missing"; break;
            default: reasons |= PAPPL_PREASON_OTHER; break;
            }
        }
    }
    out.reasons = reasons;
    switch (record.summaryState) {
    case kStopped:
        out.canPrint = false;
        out.message = why.empty() ? "the printer is stopped" : why;
        if (reasons == PAPPL_PREASON_NONE) out.reasons = PAPPL_PREASON_OTHER;
        break;
    case kMaintenance:
        out.canPrint = false;
        out.message = "the printer is busy with maintenance";
        break;
    case kCannotPrint:
        out.canPrint = false;
        out.message = why.empty() ? "an ink tank is empty" : why;
        out.reasons |= PAPPL_PREASON_MARKER_SUPPLY_EMPTY;
        break;
    default: out.canPrint = true; break;
    }
}

} // namespace

std::string FirstPortOf(port::PrinterHandle printer) {
    port::PrinterInfo2 info;
    if (printer == nullptr || !port::GetPrinterInfo(printer, info)) return {};
    return port::SplitPortList(info.portName).front();
}

PrinterStatus ReadPrinterStatus(port::PrinterHandle printer) {
    const std::string portName = FirstPortOf(printer);
    if (portName.empty()) {
        PrinterStatus status;
        status.message = "the printer is not in the store";
        status.reasons = PAPPL_PREASON_OTHER;
        return status;
    }
    return ReadPortStatus(portName);
}

PrinterStatus ReadPortStatus(const std::string& portName) {
    PrinterStatus status;
    if (portName.rfind("socket://", 0) != 0) {
        // A file port always takes a document and has no state to tell.
        status.answers = status.canPrint = true;
        return status;
    }
    std::string error;
    auto link = printer::PrinterLink::Open(portName, error);
    std::vector<std::uint8_t> reply;
    if (!link || link->ReadStatus(reply, printer::kLinkReplyTimeoutMs, error) != printer::PrinterLink::Read::Complete) {
        status.message = "the printer does not answer";
        status.reasons = PAPPL_PREASON_OFFLINE;
        return status;
    }
    const auto start = printer::FindTag(reply, printer::kTagSummary);
    gs::StatusRecord record{};
    if (!start || !gs::ParseStatusReply(std::span<const std::uint8_t>(reply).subspan(*start), record)) {
        status.message = "the printer's status cannot be read";
        status.reasons = PAPPL_PREASON_OTHER;
        return status;
    }
    Decode(record, status);
    return status;
}

void ApplyPrinterStatus(pappl_printer_t* printer, const PrinterStatus& status) {
    papplPrinterSetReasons(printer, status.reasons,
                           static_cast<pappl_preason_t>(PAPPL_PREASON_DEVICE_STATUS & ~status.reasons));
    if (!status.inkKnown) return;
    pappl_supply_t supplies[4];
    std::memset(supplies, 0, sizeof supplies);
    for (int i = 0; i < 4; ++i) {
        supplies[i].color = kInkColours[i];
        std::snprintf(supplies[i].description, sizeof supplies[i].description, "%s", kInkNames[i]);
        supplies[i].is_consumed = true;
        supplies[i].level = status.ink[i];
        supplies[i].type = PAPPL_SUPPLY_TYPE_INK;
    }
    papplPrinterSetSupplies(printer, 4, supplies);
}

} // namespace ktr::server
