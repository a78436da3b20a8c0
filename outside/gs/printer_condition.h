// What a status reply says about whether the printer can print: the faults
// that stop it, each with the words and the remedy a person needs, and the
// printer's own count of the pages of its current job. Shared by `ktr
// print` (the waiting line) and the printer application (printer-state
// reasons).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ktr::gs {

enum class StopReason {
    PaperOut,
    CoverOpen,
    CutterJam,
    TankEmpty,       // an ink tank is empty
    TankMissing,     // an ink tank is missing
    InkCoverOpen,    // the ink tank cover is open
    TankReplacement, // an ink tank is at its replacement position
    OtherError,      // stopped for a cause the reply does not name
};

struct PrinterCondition {
    std::uint8_t summary = 0;       // the summary state byte
    std::vector<StopReason> stops;  // empty when nothing stops it
    std::uint8_t emptyTanks = 0;    // bits 0-3 cyan, magenta, yellow, black
    bool busy = false;              // maintenance: it prints once that is done
    std::uint32_t job = 0;          // the printer's own job counter, 0 when no job is open
    std::uint32_t pagesPrinted = 0; // pages of that job printed so far

    bool stopped() const { return !stops.empty(); }
};

// False when `reply` is not a whole, well-formed status reply.
bool ReadCondition(std::span<const std::uint8_t> reply, PrinterCondition& out);

// "paper out", "an empty ink tank: black", ...
std::string StopText(StopReason reason, const PrinterCondition& condition);
// What a person does about it: "load paper", "close the cover", ...
std::string StopRemedy(StopReason reason);
// "the printer is stopped: paper out" (every stop, joined), or
// "the printer is busy with maintenance", or empty when it can print.
std::string ConditionText(const PrinterCondition& condition);
// The remedies of every stop, joined with "; " (empty when none).
std::string ConditionRemedy(const PrinterCondition& condition);

} // namespace ktr::gs
