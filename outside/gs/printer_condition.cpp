/*
 * Turns a raw printer status reply into a PrinterCondition, then words that condition for people.
 * ReadCondition comes first: it has the reply parsed into a temporary StatusRecord and copies out
 * the values it needs, so the result holds no pointers into the record. The text functions work
 * from that result alone, and the order in which stops were found is the order in which causes and
 * remedies are listed.
 */
#include "outside/gs/printer_condition.h"

#include <algorithm>
#include <memory>

#include "outside/gs/status_record.h"
#include "outside/printer/printer_replies.h"

namespace ktr::gs {

namespace {

using printer::ErrorCode;
using printer::SummaryState;

// Indexed by bit number of the empty-tank mask, so the order here must match bits 0-3 of
// emptyTanks.
constexpr const char* kInkNames[] = {"cyan", "magenta", "yellow", "black"};

// Each byte is widened to unsigned before shifting, since a first byte of 0x80 or more would not
// fit a signed int. Bytes 00 00 01 02 give 258.
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Joins the names of the set bits, lowest first: 0x09 gives "cyan and black". Bits above 3 are
// ignored.
std::string Tanks(std::uint8_t bits) {
    std::string out;
    for (int t = 0; t < 4; ++t) {
        if (bits & (1 << t)) out += std::string(out.empty() ? "" : " and ") + kInkNames[t];
    }
    return out;
}

// Keeps the first occurrence only, so a fault the printer reports twice is worded once.
void Add(std::vector<StopReason>& stops, StopReason reason) {
    if (std::find(stops.begin(), stops.end(), reason) == stops.end()) stops.push_back(reason);
}

} // namespace

// The result is built in a local and moved out at the end, so a reply that fails to parse leaves
// `out` as it was.
bool ReadCondition(std::span<const std::uint8_t> reply, PrinterCondition& out) {
    auto record = std::make_unique<StatusRecord>();
    if (!ParseStatusReply(reply, *record)) return false;
    PrinterCondition c;
    c.summary = static_cast<std::uint8_t>(record->summaryState);
    const std::uint8_t* d = record->state;
    c.job = Be32(d + printer::kDetailJobId);
    c.pagesPrinted = Be32(d + printer::kDetailPages);
    // Entries are two bytes, a code and its detail, running from behind the list's tag up to the
    // ink section. Testing e + 1 keeps a lone trailing byte from being read as an entry.
    for (const std::uint8_t* e = record->errors + printer::kTagBytes; e + 1 < record->inkSystem; e += 2) {
        switch (static_cast<ErrorCode>(e[0])) {
        case ErrorCode::PaperOut: Add(c.stops, StopReason::PaperOut); break;
        case ErrorCode::CoverOpen: Add(c.stops, StopReason::CoverOpen); break;
        case ErrorCode::CutterJam: Add(c.stops, StopReason::CutterJam); break;
        case ErrorCode::TankEmpty:
            Add(c.stops, StopReason::TankEmpty);
            // Masks accumulate over entries: 0x01 followed by 0x08 leaves one TankEmpty stop and
            // emptyTanks 0x09.
            c.emptyTanks |= e[1];
            break;
        case ErrorCode::TankMissing: Add(c.stops, StopReason::TankMissing); break;
        case ErrorCode::InkCoverOpen: Add(c.stops, StopReason::InkCoverOpen); break;
        default: break; // low ink and a failed cleaning do not stop printing
        }
    }
    const auto summary = static_cast<SummaryState>(c.summary);
    if (d[printer::kDetailState] == static_cast<std::uint8_t>(printer::DetailState::TankPosition))
        Add(c.stops, StopReason::TankReplacement);
    // Must follow the error list and the tank position check, because it applies only when neither
    // gave a cause.
    if ((summary == SummaryState::OperatorStop || summary == SummaryState::Error) && c.stops.empty())
        c.stops.push_back(StopReason::OtherError);
    c.busy = summary == SummaryState::Maintenance;
    out = std::move(c);
    return true;
}

std::string StopText(StopReason reason, const PrinterCondition& condition) {
    switch (reason) {
    case StopReason::PaperOut: return "paper out";
    case StopReason::CoverOpen: return "cover open";
    case StopReason::CutterJam: return "cutter jammed";
    case StopReason::TankEmpty:
        return condition.emptyTanks != 0 ? "empty ink tank: " + Tanks(condition.emptyTanks) : "an ink tank is empty";
    case StopReason::TankMissing: return "an ink tank is missing";
    case StopReason::InkCoverOpen: return "ink tank cover open";
    case StopReason::TankReplacement: return "an ink tank is being replaced";
    case StopReason::OtherError: return "an error the printer does not name";
    }
    return "stopped";
}

std::string StopRemedy(StopReason reason) {
    switch (reason) {
    case StopReason::PaperOut: return "load paper";
    case StopReason::CoverOpen: return "close the cover";
    case StopReason::CutterJam: return "clear the cutter";
    case StopReason::TankEmpty: return "replace the empty tank";
    case StopReason::TankMissing: return "fit the missing tank";
    case StopReason::InkCoverOpen: return "close the ink tank cover";
    case StopReason::TankReplacement: return "finish the tank replacement";
    case StopReason::OtherError: return "see the printer's panel";
    }
    return "see the printer";
}

// Stops win over maintenance, so a printer that is both is reported as stopped.
std::string ConditionText(const PrinterCondition& condition) {
    if (condition.stopped()) {
        std::string text = "the printer is stopped: ";
        for (std::size_t i = 0; i < condition.stops.size(); ++i)
            text += (i ? ", " : "") + StopText(condition.stops[i], condition);
        return text;
    }
    if (condition.busy) return "the printer is busy with maintenance";
    return {};
}

std::string ConditionRemedy(const PrinterCondition& condition) {
    std::string text;
    for (std::size_t i = 0; i < condition.stops.size(); ++i) text += (i ? "; " : "") + StopRemedy(condition.stops[i]);
    return text;
}

} // namespace ktr::gs
