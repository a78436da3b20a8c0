// Reading the printer's data blocks outside a print job, for the
// information report and the version query: through the status-monitor
// service's pipe when the printer is reached through a server or the
// service is installed, otherwise straight through the port library
// ZRT45PC loaded from the driver directory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/spooler.h"

namespace ktr {

// Result codes of a query. Any other value is one the service returned.
inline constexpr std::int32_t kQueryUnreadable = 0; // the printer's information could not be read
inline constexpr std::int32_t kQueryNoReply = 1;    // no reply, a failed read, or cancelled
inline constexpr std::int32_t kQuerySuccess = 2;
inline constexpr std::int32_t kQueryNotReady = 3; // monitor running, no port library, printer not ready
inline constexpr std::int32_t kQueryCommError = -1;

// The data requests, in the order the printer is asked.
namespace data_request {
inline constexpr std::uint8_t kClock = 4;
inline constexpr std::uint8_t kIdentity = 18;
inline constexpr std::uint8_t kVersion = 6;
inline constexpr std::uint8_t kHardwareAddress = 71;
inline constexpr std::uint8_t kNetAddresses = 72;
inline constexpr std::uint8_t kSpecial = 27;
inline constexpr std::uint8_t kTearOff = 29;
inline constexpr std::uint8_t kSleepTimes = 1;
inline constexpr std::uint8_t kCutPositions = 9;
} // namespace data_request
inline constexpr std::uint8_t kReportRequests[] = {
    data_request::kClock,           data_request::kIdentity,     data_request::kVersion,
    data_request::kHardwareAddress, data_request::kNetAddresses, data_request::kSpecial,
    data_request::kTearOff,         data_request::kSleepTimes,   data_request::kCutPositions};
inline constexpr std::uint8_t kVersionRequests[] = {data_request::kIdentity, data_request::kVersion};

// The collected data blocks ("DAT:", 'r', n, 16-bit big-endian length,
// data), as the service answers them or the port route gathers them.
inline constexpr std::size_t kCollectedBytes = 4096;

// The status-monitor service's pipe protocol.
namespace status_service {
inline constexpr std::int32_t kCodeStatus = 0;
inline constexpr std::int32_t kCodeVersion = 5;
inline constexpr std::int32_t kCodeReport = 6;
inline constexpr std::size_t kRequestBytes = 1017;
inline constexpr std::size_t kCallerOffset = 4, kCallerBytes = 128;
inline constexpr std::size_t kPrinterOffset = 132, kPrinterBytes = 441;
inline constexpr std::size_t kPortOffset = 573, kPortBytes = 441;
inline constexpr std::size_t kResponseTextBytes = 4096;
inline constexpr std::size_t kResponseBytes = 4 + kResponseTextBytes;
} // namespace status_service

struct ServiceResponse {
    std::int32_t result = kQueryNoReply;
    std::vector<std::uint8_t> text; // at most 4096 bytes
};

// The pipe the service of `info` is asked through: this computer's, or the
// server's when the printer is reached through one.
std::u16string ServicePipeFor(const port::PrinterInfo2& info);
// The 1017-byte request: code, "computer\user", the printer's name without
// its server part, and its first port, in 8-bit text.
std::vector<std::uint8_t> BuildServiceRequest(const port::PrinterInfo2& info, std::int32_t code);

// One service call (write the request, read the response, close). A failed
// call gives result 1 and no text.
std::int32_t QueryStatusService(const port::PrinterInfo2& info, std::int32_t code, ServiceResponse& response);

// What a query needs of the printer.
struct QueryTarget {
    port::PrinterHandle printer = nullptr;
    std::u16string driverDirectory;
    // Set by another thread to stop the port route between its polls.
    const std::atomic<bool>* abort = nullptr;
};

enum class QueryKind { Report, Version };

struct QueryOutcome {
    std::int32_t result = kQueryUnreadable;
    std::vector<std::uint8_t> blocks; // the collected data blocks, at most 4096 bytes
    // The blocks are worth showing: the service's answer (whatever its
    // code) or the port route run to its end.
    bool usable = false;
};

// Reads the blocks of `kind` by the route the printer calls for.
QueryOutcome ReadPrinterData(const QueryTarget& target, QueryKind kind);

// The data of block n within collected text; nullopt when it is absent
// or not whole.
std::optional<std::span<const std::uint8_t>> FindDataBlock(std::span<const std::uint8_t> blocks, std::uint8_t n);
// A text field of a block: its characters up to the first zero byte.
std::string TextBeforeNul(std::span<const std::uint8_t> data);

// The message a caller shows for a result: 4073, 4074, 4079 or 4076;
// nothing for success and for the service's other codes.
void ShowQueryResult(port::Dialog* owner, std::int32_t result);

// The port route's bounds.
inline constexpr std::uint32_t kPortReadBytes = 5120;
inline constexpr int kPortPollMs = 100;
inline constexpr int kPortPolls = 100;

} // namespace ktr
