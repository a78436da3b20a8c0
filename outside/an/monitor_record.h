// The status record of the status monitor: what ZRT45AN decodes from the
// printer's status bytes, the job notices and the state codes, and what
// the monitor's window shows (state, errors, ink, current job).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ktr::an {

inline constexpr std::size_t kInkCount = 4;       // cyan, magenta, yellow, black
inline constexpr std::size_t kMaxErrors = 16;     // error entries kept
inline constexpr std::size_t kDocumentBytes = 64; // the job notice's document name, NUL-ended

// How the printer was reached: the state codes 0-3 (the monitor's 0x8007
// and 0x800B, the service's replies), and Ok once status bytes arrived.
enum class Link : std::uint32_t {
    Waiting = 0,   // nothing new this round (a command was done, a pipe reopens)
    NoReply = 1,   // the printer did not answer in time
    Slow = 2,      // a read takes longer than two seconds
    CommError = 3, // the printer cannot be reached
    Ok = 4,        // status bytes were decoded
};

// Ink gauge codes: the status code of an ink at 100, 90, ... 20, 10 and 0
// percent left.
inline constexpr std::uint32_t kInkGaugeCodes[] = {167, 166, 165, 164, 163, 162, 161, 160, 159, 110, 109};

struct ErrorEntry {
    std::uint8_t code;
    std::uint8_t detail;
};

struct MonitorRecord {
    Link link;
    std::uint32_t hasStatus;    // 1 once status bytes have been decoded
    std::uint32_t summaryState; // 0-5, byte 4 of the status reply
    std::uint32_t detailState;
    std::uint32_t jobOpen;      // the printer has a job open
    std::uint32_t printerJob;   // the printer's job number, 0 for none
    std::uint32_t pagesPrinted; // pages of that job
    std::uint8_t inkPercent[kInkCount];
    std::uint32_t inkCode[kInkCount]; // gauge codes of kInkGaugeCodes
    std::uint32_t emptyTanks;         // bits 0-3
    std::uint32_t errorCount;
    ErrorEntry errors[kMaxErrors];
    // From the last job notice:
    std::uint32_t noticeJob; // spooler job id, 0 for none
    std::uint32_t storedForm;
    char document[kDocumentBytes];
    // The noticed job is still under way (it stays shown once it is over).
    // How far it has come: the printer has had it open, and the
    // application has finished it (its device context is gone). It is over
    // once the printer then reports no job open.
    std::uint32_t noticeJobActive;
    std::uint32_t noticeJobSeen;
    std::uint32_t noticeJobEnded;
};

} // namespace ktr::an
