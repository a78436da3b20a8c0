// What the printer sends back on its two-way connection: the status reply
// (tagged sections) and the data blocks of the data requests. The simulated
// printer builds them; the port library, the status library and the service
// read them. docs/status.md describes the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ktr::printer {

// Requests the host writes. A status request is ESC "?" with no data; a
// data request is the job-start prefix and one "m" block whose identifier
// is 0x7200 + n ("r", n) and whose length is 0.
inline constexpr std::uint8_t kLetterStatusRequest = '?';
inline constexpr std::uint8_t kLetterSimulatorFault = '!'; // the simulator's own: inject a fault
inline constexpr std::uint8_t kLetterControl = 'x';        // 32-bit big-endian control code
inline constexpr std::uint32_t kControlCancelJob = 0;
inline constexpr std::uint32_t kControlResume = 10;
inline constexpr std::uint32_t kControlFeed = 11;
inline constexpr std::uint32_t kControlCut = 12;
inline constexpr std::uint8_t kDataRequestLetter = 'r';
inline constexpr std::uint8_t kStatusRequest[] = {0x1B, kLetterStatusRequest, 0x00, 0x00};
inline constexpr std::uint8_t kDataRequestPrefix[] = {0x1B, 0x4B, 0x04, 0x00, 0x00, 0x00,
                                                      0x00, 0x00, 0x1B, 0x6D, 0x01, 0x00};
inline constexpr std::size_t kDataRequestBytes = 4; // "r", n, 0, 0

// Section tags of the status reply, in the order they appear.
inline constexpr std::string_view kTagSummary = "STA:"; // byte 4: summary state 0-5, 6-7 reply length
inline constexpr std::string_view kTagDetail = "DBS:";  // byte 4: detailed state
inline constexpr std::string_view kTagErrors = "ERR:";  // (code, detail) pairs, only when errors stand
inline constexpr std::string_view kTagInkSystem = "DSC:";
inline constexpr std::string_view kTagResult = "RES:";  // the last check's result, once
inline constexpr std::string_view kTagInkTank = "INK:"; // during an ink-tank replacement
inline constexpr std::string_view kTagData = "DAT:";
inline constexpr std::size_t kTagBytes = 4;

// Fixed section sizes, tag included.
inline constexpr std::size_t kSummaryBytes = 8;
inline constexpr std::size_t kDetailBytes = 24;
inline constexpr std::size_t kInkSystemBytes = 8;
inline constexpr std::size_t kResultBytes = 8;
inline constexpr std::size_t kInkTankBytes = 12;

// Summary state (byte 4 of the reply), as the status monitor shows it.
enum class SummaryState : std::uint8_t {
    Idle = 0,
    Printing = 1,
    Receiving = 2,    // a job is open, no page printed yet
    OperatorStop = 3, // stopped until the operator acts (paper, cover, cutter)
    Maintenance = 4,  // cleaning or other maintenance: cannot be cancelled
    Error = 5,        // cannot print (an empty ink tank)
};

// Detailed state (byte 4 of the "DBS:" section).
enum class DetailState : std::uint8_t {
    Ready = 0,
    Printing = 1,
    Maintenance = 2,
    TankPosition = 3, // an ink tank is at its replacement position
    Error = 5,
    InkSystemEmpty = 7, // ready, but the ink system needs filling
};

// "STA:" section: byte 5 bit 0 set while a job is open; bytes 6-7 the
// length of the whole status reply (big-endian).
inline constexpr std::size_t kSummaryState = 4;
inline constexpr std::size_t kSummaryFlags = 5;
inline constexpr std::size_t kSummaryLength = 6;

// "DBS:" section: byte offsets within the section.
inline constexpr std::size_t kDetailState = 4;
inline constexpr std::size_t kDetailProgressKind = 5; // 0 none, 3 step b1 of b0... or 8 minutes left
inline constexpr std::size_t kDetailProgress0 = 6;
inline constexpr std::size_t kDetailProgress1 = 7;
inline constexpr std::size_t kDetailInk = 8;          // four bytes, percent left: cyan, magenta, yellow, black
inline constexpr std::size_t kDetailJobId = 12;       // 32-bit big-endian, 0 when no job
inline constexpr std::size_t kDetailPages = 16;       // 32-bit big-endian: pages of the current job
inline constexpr std::size_t kDetailBusySeconds = 20; // 16-bit big-endian: seconds of maintenance left

// Error codes of the "ERR:" entries (code, detail).
enum class ErrorCode : std::uint8_t {
    TankMissing = 0x01, // detail: the tank's bit
    InkLow = 0x05,      // detail: the tanks' bits
    InkCoverOpen = 0x0A,
    TankEmpty = 0x20, // detail: bits 0-3 cyan, magenta, yellow, black
    CleaningFailed = 0x23,
    PaperOut = 0x40,
    CoverOpen = 0x41,
    CutterJam = 0x42,
};

// "RES:" byte 6: the outcome of the last check.
inline constexpr std::size_t kResultOutcome = 6;
inline constexpr std::uint8_t kResultSuccess = 0x81;
inline constexpr std::uint8_t kResultFailure = 0x80;
// "INK:" byte 9: 1 when no tank needed replacing.
inline constexpr std::size_t kInkTankNothingToDo = 9;

// Data requests the printer answers ("r" n).
enum class DataBlock : std::uint8_t {
    SleepTimes = 1,       // byte 0 minutes to standby, bytes 2-3 minutes to power-off (big-endian)
    Clock = 4,            // "YYYYMMDDhhmm"
    Version = 6,          // 5 characters
    CutPositions = 9,     // cut stop position, cut position, cut flags (32-bit big-endian at 4)
    Identity = 18,        // up to 10 characters
    Registration = 19,    // r[0..11], then the registration paper type
    Capabilities = 24,    // nine 32-bit big-endian values
    SpecialSettings = 27, // the three special-setting bytes
    TearOff = 29,         // 32-bit big-endian tear-off value
    Density = 44,         // two 32-bit big-endian values
    MacAddress = 71,      // "G": 6 bytes
    NetAddresses = 72,    // "H": address, mask, gateway (4 bytes each), 0, DHCP flag
};
inline constexpr std::size_t kDataHeaderBytes = 8; // "DAT:", "r", n, 16-bit big-endian length
inline constexpr std::size_t kRegistrationBytes = 12;

// Appends one data block.
void AppendDataBlock(std::vector<std::uint8_t>& out, std::uint8_t request, std::span<const std::uint8_t> data);

// Finds `tag` in `reply` from `from`; the offset or nullopt.
std::optional<std::size_t> FindTag(std::span<const std::uint8_t> reply, std::string_view tag, std::size_t from = 0);

// The data of the first well-formed data block answering request n, or
// nullopt. Blocks that run past the end of the reply are not taken.
std::optional<std::span<const std::uint8_t>> FindDataBlock(std::span<const std::uint8_t> reply, std::uint8_t request);

// Bytes of complete replies at the start of `bytes`: the status reply runs
// from "STA:" to the end of its last section; a data block is its header
// and data. 0 when the first reply is not complete yet; nullopt when the
// bytes cannot be a reply.
std::optional<std::size_t> CompleteReplyBytes(std::span<const std::uint8_t> bytes);

} // namespace ktr::printer
