#include "server/printer_status.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "outside/gs/printer_condition.h"
#include "outside/gs/status_record.h"
#include "outside/pc/printer_link.h"
#include "outside/printer/printer_replies.h"
#include "platform/port_list.h"
#include "server/job_progress.h"

namespace ktr::server {

namespace {

// Error entries.
constexpr std::uint8_t kTankMissing = 0x01, kInkLow = 0x05, kTankCoverOpen = 0x0A, kInkEmpty = 0x20, kPaperOut = 0x40,
                       kCoverOpen = 0x41, kCutterJam = 0x42;
// DBS: bytes 8 to 11, the ink left in percent.
constexpr std::size_t kInkOffset = 8;
constexpr const char* kInkNames[] = {"Cyan ink", "Magenta ink", "Yellow ink", "Black ink"};
constexpr pappl_supply_color_t kInkColours[] = {PAPPL_SUPPLY_COLOR_CYAN, PAPPL_SUPPLY_COLOR_MAGENTA,
                                                PAPPL_SUPPLY_COLOR_YELLOW, PAPPL_SUPPLY_COLOR_BLACK};

void Decode(const gs::StatusRecord& record, const gs::PrinterCondition& condition, PrinterStatus& out) {
    out.answers = true;
    if (record.state != nullptr) {
        out.inkKnown = true;
        for (std::size_t i = 0; i < 4; ++i) out.ink[i] = record.state[kInkOffset + i];
    }
    pappl_preason_t reasons = PAPPL_PREASON_NONE;
    if (record.errors != nullptr && record.inkSystem != nullptr && record.inkSystem > record.errors) {
        for (const std::uint8_t* e = record.errors + 4; e + 1 < record.inkSystem; e += 2) {
            switch (e[0]) {
            case kPaperOut: reasons |= PAPPL_PREASON_MEDIA_EMPTY; break;
            case kCoverOpen: reasons |= PAPPL_PREASON_DOOR_OPEN; break;
            case kCutterJam: reasons |= PAPPL_PREASON_MEDIA_JAM; break;
            case kTankCoverOpen: reasons |= PAPPL_PREASON_COVER_OPEN; break;
            case kInkEmpty: reasons |= PAPPL_PREASON_MARKER_SUPPLY_EMPTY; break;
            case kInkLow: reasons |= PAPPL_PREASON_MARKER_SUPPLY_LOW; break;
            case kTankMissing: reasons |= PAPPL_PREASON_OTHER; break;
            default: reasons |= PAPPL_PREASON_OTHER; break;
            }
        }
    }
    // The words are those of `ktr print`'s waiting line: "the printer is
    // stopped: paper out", "the printer is busy with maintenance".
    out.message = gs::ConditionText(condition);
    out.canPrint = out.message.empty();
    out.printerJob = condition.job;
    out.pagesPrinted = condition.pagesPrinted;
    // Stopped for a cause no reason names (a tank being replaced, an
    // error the printer does not name).
    constexpr pappl_preason_t kStops = PAPPL_PREASON_MEDIA_EMPTY | PAPPL_PREASON_DOOR_OPEN | PAPPL_PREASON_MEDIA_JAM |
                                       PAPPL_PREASON_COVER_OPEN | PAPPL_PREASON_MARKER_SUPPLY_EMPTY |
                                       PAPPL_PREASON_OTHER;
    if (condition.stopped() && (reasons & kStops) == 0) reasons |= PAPPL_PREASON_OTHER;
    out.reasons = reasons;
}

// ---------------------------------------------------------------------------
// The queue held while a printer cannot print.

struct Held {
    bool byState = false; // paused by the server because the printer cannot print
    std::string message;  // the last reading's words (empty: it can print)
};

std::mutex heldMutex;
std::map<pappl_printer_t*, Held>& HeldPrinters() {
    static std::map<pappl_printer_t*, Held> held;
    return held;
}

struct JobMark {
    std::string why; // empty: the printer can print again
};

void MarkJob(pappl_job_t* job, void* data) {
    const auto& mark = *static_cast<const JobMark*>(data);
    const ipp_jstate_t state = papplJobGetState(job);
    if (state != IPP_JSTATE_PENDING && state != IPP_JSTATE_PROCESSING) return;
    if (!mark.why.empty()) {
        ShowJobWaiting(job, mark.why);
    } else {
        ShowJobGoingOn(job);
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
    gs::PrinterCondition condition;
    if (!start) {
        status.message = "the printer's status cannot be read";
        status.reasons = PAPPL_PREASON_OTHER;
        return status;
    }
    const auto body = std::span<const std::uint8_t>(reply).subspan(*start);
    if (!gs::ParseStatusReply(body, record) || !gs::ReadCondition(body, condition)) {
        status.message = "the printer's status cannot be read";
        status.reasons = PAPPL_PREASON_OTHER;
        return status;
    }
    Decode(record, condition, status);
    return status;
}

void ApplyPrinterStatus(pappl_printer_t* printer, const PrinterStatus& status) {
    papplPrinterSetReasons(printer, status.reasons,
                           static_cast<pappl_preason_t>(PAPPL_PREASON_DEVICE_STATUS & ~status.reasons));
    if (status.inkKnown) {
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
    // The job being printed counts the pages the printer says it printed.
    if (status.answers && status.printerJob != 0) ReportPrinterPages(printer, status.pagesPrinted);

    // PAPPL starts no job on a stopped printer: a printer that cannot print
    // is stopped while idle, so that its jobs stay pending, and started
    // again once it can. PAPPL's locks are never taken under heldMutex.
    const ipp_pstate_t state = papplPrinterGetState(printer);
    bool release = false, hold = false;
    {
        std::lock_guard lock(heldMutex);
        Held& held = HeldPrinters()[printer];
        held.message = status.message;
        if (!status.canPrint) {
            if (state == IPP_PSTATE_IDLE) hold = held.byState = true;
        } else if (held.byState && state == IPP_PSTATE_STOPPED) {
            release = true;
            held.byState = false;
        } else if (held.byState && state == IPP_PSTATE_IDLE) {
            held.byState = false; // a person resumed it
        }
        // (A job that started just before the pause is printing: the
        // printer is started again after it.)
    }
    JobMark mark{status.canPrint ? std::string() : status.message};
    if (hold) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Holding the printer's jobs: %s.", status.message.c_str());
        papplPrinterPause(printer);
    }
    papplPrinterIterateActiveJobs(printer, MarkJob, &mark, 1, 0);
    // Only a printer the server stopped is started again: one a person
    // paused while it could print stays paused.
    if (release && papplPrinterGetState(printer) == IPP_PSTATE_STOPPED) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "The printer can print again: releasing its jobs.");
        papplPrinterResume(printer);
    }
}

std::string PrinterStateMessage(pappl_printer_t* printer) {
    std::lock_guard lock(heldMutex);
    const auto it = HeldPrinters().find(printer);
    return it == HeldPrinters().end() ? std::string() : it->second.message;
}

void ForgetPrinterStatus(pappl_printer_t* printer) {
    std::lock_guard lock(heldMutex);
    HeldPrinters().erase(printer);
}

} // namespace ktr::server
