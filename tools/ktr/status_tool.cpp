// ktr status: a printer's state, errors, ink levels and current job, read
// through the status-monitor service when it runs, else straight from the
// printer's port.
#include <unistd.h>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "outside/an/status_decoder.h"
#include "outside/gs/status_record.h"
#include "outside/pc/printer_link.h"
#include "outside/printer/printer_replies.h"
#include "outside/service/service_request.h"
#include "platform/named_pipe.h"
#include "platform/port_list.h"
#include "platform/service_status.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "sm/monitor_window.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"

namespace ktr::tool {

namespace {

using printer::ErrorCode;
using printer::SummaryState;

constexpr std::string_view kStatusHelp =
    "usage: ktr status [PRINTER] [--watch]\n"
    "\n"
    "Shows a printer's state, its errors, its ink levels (as the status\n"
    "monitor's gauge shows them) and the job it prints (numbered by the\n"
    "printer's own job counter, not the store's job id of 'ktr jobs'),\n"
    "read through the status-monitor service (ktr service) when it runs, else\n"
    "straight from the printer's port.\n"
    "\n"
    "  --watch  show it again every second until interrupted\n";

constexpr auto kWatchInterval = std::chrono::seconds(1);
// The order is fixed by the printer's data: Tanks uses the index as a bit number and Describe uses
// it as an offset into the ink levels.
constexpr const char* kInkNames[] = {"cyan", "magenta", "yellow", "black"};

// When `error` is set, `reply` may be empty or partly filled and must not be parsed; Describe
// tests `error` first. `route` is set in either case, since it is shown in the heading.
struct Reading {
    std::vector<std::uint8_t> reply;
    std::string route;
    std::string error; // set when nothing could be read
};

std::string Caller() {
    // The buffer starts as zeros and its last byte is never offered to gethostname, so the name is
    // terminated even when it is cut short.
    char host[64] = {};
    ::gethostname(host, sizeof host - 1);
    const char* user = std::getenv("USER");
    return std::string(host) + "\\" + (user ? user : "");
}

Reading ReadStatus(const std::string& printerName, const std::string& portName) {
    Reading r;
    // A running service is the only route tried. When it fails, the error is reported and the port
    // is not opened behind its back.
    if (port::IsServiceRunning(port::kStatusServiceName)) {
        r.route = "through the status service";
        const auto request = service::BuildRequest(service::kRequestStatus, Caller(), printerName, portName);
        std::vector<std::uint8_t> reply;
        if (!port::CallPipe(port::kStatusServicePipe, request, reply, service::kReplyBytes,
                            port::kPipeDefaultTimeoutMs) ||
            reply.size() < 4) {
            r.error = "the status service did not answer: " + port::LastError();
            return r;
        }
        // The reply starts with a 32-bit result code, lowest byte first: 02 01 00 00 is 258, and
        // four FF bytes are -1 after the cast to a signed number. The length test above ensures
        // that the four bytes are there.
        const auto result = static_cast<std::int32_t>(std::uint32_t{reply[0]} | std::uint32_t{reply[1]} << 8 |
                                                      std::uint32_t{reply[2]} << 16 | std::uint32_t{reply[3]} << 24);
        if (result != service::kResultText) {
            r.error = result == service::kResultNoReply ? "the printer did not answer in time"
                                                        : "the status service cannot reach the printer";
            return r;
        }
        // The result code is cut off, so that both routes hand Describe the same bytes: the
        // printer's status reply alone.
        r.reply.assign(reply.begin() + 4, reply.end());
        return r;
    }
    r.route = "from the printer's port";
    std::string error;
    auto link = printer::PrinterLink::Open(portName, error);
    if (!link) {
        r.error = error;
        return r;
    }
    if (link->ReadStatus(r.reply, printer::kLinkReplyTimeoutMs, error) != printer::PrinterLink::Read::Complete) {
        // A read that ends incomplete without an error text is reported as a timeout.
        r.error = error.empty() ? "the printer did not answer in time" : error;
    }
    return r;
}

// The state comes from a byte of the reply cast to the enum, so it can hold a value with no case;
// such a value is shown by its number.
std::string StateText(SummaryState s) {
    switch (s) {
    case SummaryState::Idle: return "idle";
    case SummaryState::Printing: return "printing";
    case SummaryState::Receiving: return "receiving a job";
    case SummaryState::OperatorStop: return "stopped, waiting for the operator";
    case SummaryState::Maintenance: return "busy with maintenance";
    case SummaryState::Error: return "error, cannot print";
    }
    return "unknown state " + std::to_string(static_cast<int>(s));
}

// Bit 0 is cyan and bit 3 is black: 0x05 gives "cyan and yellow". Higher bits are ignored, and
// with none of the four set the result is empty.
std::string Tanks(std::uint8_t bits) {
    std::string out;
    for (int t = 0; t < 4; ++t) {
        if (bits & (1 << t)) out += std::string(out.empty() ? "" : " and ") + kInkNames[t];
    }
    return out;
}

// `detail` is used only by the three ink tank errors, where it is a set of tank bits; for the
// others it is dropped.
std::string ErrorText(std::uint8_t code, std::uint8_t detail) {
    switch (static_cast<ErrorCode>(code)) {
    case ErrorCode::PaperOut: return "paper out";
    case ErrorCode::CoverOpen: return "cover open";
    case ErrorCode::CutterJam: return "cutter jammed";
    case ErrorCode::TankEmpty: return "empty ink tank: " + Tanks(detail);
    case ErrorCode::InkLow: return "ink low: " + Tanks(detail);
    case ErrorCode::TankMissing: return "ink tank missing: " + Tanks(detail);
    case ErrorCode::InkCoverOpen: return "ink tank cover open";
    case ErrorCode::CleaningFailed: return "cleaning failed";
    }
    return "error code " + std::to_string(code);
}

// The printer's numbers have the highest byte first, unlike the service's result code: 00 00 01 02
// is 258. Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would
// not fit a signed int.
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// False when the reply is not a status reply.
bool Describe(const std::string& printerName, const std::string& portName, const Reading& r, std::ostream& out) {
    // The heading comes before any test, so that even a failed reading says which printer, port
    // and route it concerns.
    out << printerName << " on " << portName << " (" << r.route << ")\n";
    if (!r.error.empty()) {
        out << "  state: unknown: " << r.error << "\n";
        return false;
    }
    auto record = std::make_unique<gs::StatusRecord>();
    if (!gs::ParseStatusReply(r.reply, *record)) {
        out << "  state: unknown: the printer's reply cannot be read\n";
        return false;
    }
    const auto summary = static_cast<SummaryState>(record->summaryState);
    out << "  state: " << StateText(summary);
    const std::uint8_t* d = record->state;
    // The step is shown only during maintenance and only when the progress kind is not 0. The
    // current step is in Progress1 and the total in Progress0; the casts to int keep the bytes
    // from being printed as characters.
    if (summary == SummaryState::Maintenance && d[printer::kDetailProgressKind] != 0) {
        out << " (step " << int(d[printer::kDetailProgress1]) << " of " << int(d[printer::kDetailProgress0]) << ")";
    }
    out << "\n  errors:";
    // After the tag come pairs of error code and detail, up to where the ink system part starts.
    // Four bytes there are two errors, and no bytes mean "none".
    const std::uint8_t* e = record->errors + printer::kTagBytes;
    if (e == record->inkSystem) out << " none";
    // Testing e + 1 keeps the loop from reading half a pair when an odd byte is left at the end.
    for (bool first = true; e + 1 < record->inkSystem; e += 2, first = false) {
        out << (first ? " " : ", ") << ErrorText(e[0], e[1]);
    }
    // The figure the status monitor's gauge shows for each tank.
    out << "\n  ink:";
    for (std::size_t t = 0; t < 4; ++t) {
        // The figure is the gauge's step and not the exact level: a tank at 87 % is shown as 90 %.
        // A negative gauge value is shown as "-".
        const std::int32_t gauge = sm::GaugePercent(an::InkGaugeCode(d[printer::kDetailInk + t]));
        out << (t ? ", " : " ") << kInkNames[t] << " " << (gauge < 0 ? std::string("-") : std::to_string(gauge)) << "%";
    }
    // The printer counts its jobs itself; its number is not the store's job id.
    const std::uint32_t job = Be32(d + printer::kDetailJobId);
    out << "\n  printer's job: ";
    if (job == 0)
        out << "none\n";
    else
        out << "number " << job << " of the printer's own counter, " << Be32(d + printer::kDetailPages)
            << " pages printed\n";
    return true;
}

int Status(Arguments args) {
    static constexpr OptionSpec options[] = {{"watch", false}};
    int code = 0;
    const auto parsed = ParsePrinterCommandLine("status", kStatusHelp, args, options, 1, 1, code);
    if (!parsed) return code;
    const std::string printerName(parsed->positional[0]);
    // The printer is open only long enough to learn its port; the handle is closed before the
    // result is tested, so both outcomes release it.
    port::PrinterHandle printer = port::OpenPrinter(FromUtf8(printerName), port::PrinterAccess::Use);
    if (!printer) return Failure("status", "no printer \"" + printerName + "\": " + port::LastError());
    port::PrinterInfo2 info;
    const bool ok = port::GetPrinterInfo(printer, info);
    port::ClosePrinter(printer);
    if (!ok) return Failure("status", port::LastError());
    const std::string portName = port::SplitPortList(info.portName).front();
    if (!parsed->Has("watch")) {
        return Describe(printerName, portName, ReadStatus(printerName, portName), std::cout) ? kExitOk : kExitFailure;
    }
    // Describe's result is ignored here, so a printer that stops answering is shown as unknown and
    // watching goes on. The port name was read once before the loop. The pause comes after each
    // reading, so a slow reading lengthens the interval.
    for (;;) {
        Describe(printerName, portName, ReadStatus(printerName, portName), std::cout);
        std::cout << std::endl;
        std::this_thread::sleep_for(kWatchInterval);
    }
}

} // namespace

// A const object at namespace scope is visible only in its own source file by default. This
// declaration ahead of the definition gives it external linkage, so that other source files can
// name it.
extern const Command kStatusCommand;
const Command kStatusCommand = {"status", "show a printer's state, errors, ink and job", kStatusHelp, Status};

} // namespace ktr::tool
