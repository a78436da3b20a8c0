/*
 * Collects the printer's data blocks by one of two routes and hands them back as one byte buffer.
 * ReadPrinterData gives up while the monitor runs, reads the spooler's description of the printer,
 * then picks the service pipe or the port library. Both routes read a status first and send a data
 * request only when ReadyForRequest accepts it. The port route asks for one block at a time and
 * joins the answers, while the service answers with the whole text in one call. FindDataBlock
 * later picks single blocks out of that buffer by number.
 */
#include "ui/utility/printer_query.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/account.h"
#include "platform/library.h"
#include "platform/little_endian.h"
#include "platform/named_pipe.h"
#include "platform/port_list.h"
#include "platform/service_status.h"
#include "platform/text.h"
#include "ui/core/page_services.h"

namespace ktr {

namespace {

constexpr char16_t kPortLibrary[] = u"ZRT45PC";
constexpr char16_t kServerPipeTail[] = u"\\pipe\\ZRT45\\StatusMonitor";
constexpr char16_t kServerPrefix[] = u"\\\\";

constexpr std::string_view kTagDetail = "DBS:";
constexpr std::string_view kTagData = "DAT:";
// Both tags have this length, so it also serves as the offset from a tag to the byte after it.
constexpr std::size_t kTagBytes = 4;
// Bytes of a data block before its data: the tag, 'r', n and the length.
constexpr std::size_t kBlockHeaderBytes = 8;
// Sent in the port request and expected back in the block that answers it.
constexpr std::uint8_t kRequestLetter = 'r';
// The service's status reply is searched for its detailed state this far.
constexpr std::size_t kServiceStatusSearchBytes = 1024;
// Detailed states in which the printer takes a data request.
constexpr std::uint8_t kDetailReady = 0, kDetailReadyToFill = 7;
// Byte of a status reply holding the summary state.
constexpr std::size_t kSummaryStateByte = 4;
// Zero bytes after each block the port route collects.
constexpr std::size_t kBlockSeparatorBytes = 2;

// ESC "K" with six parameter bytes, then ESC "m" with two: the printer's
// data request mode; the request itself follows.
constexpr std::uint8_t kDataPrefix[] = {0x1B, 0x4B, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x6D, 0x01, 0x00};

// Open mode and flags of the port library for the driver's queries.
constexpr std::int32_t kOpenModeDriver = 1, kOpenFlags = 1;

constexpr std::uint32_t kMessageUnreadable = 4073, kMessageNoReply = 4074, kMessageNotReady = 4079,
                        kMessageCommError = 4076;

using OpenPortFunction = std::int32_t (*)(const char*, const char*, std::int32_t, std::int32_t, void**);
using ReadPortFunction = std::int32_t (*)(void*, void*, std::uint32_t, std::uint32_t*);
using WritePortFunction = std::int32_t (*)(void*, const void*, std::uint32_t, std::uint32_t*);
using ClosePortFunction = std::int32_t (*)(void**);

// Offset of the first `tag` at or after `from`, or nullopt. The whole tag has to lie below
// `limit`, not just its start: with a limit of 1024, a 4-byte tag is found at 1020 at the latest.
// A limit beyond the data is cut to its size.
std::optional<std::size_t> Find(std::span<const std::uint8_t> bytes, std::string_view tag, std::size_t from,
                                std::size_t limit) {
    const std::size_t end = std::min(bytes.size(), limit);
    for (std::size_t at = from; at + tag.size() <= end; ++at) {
        if (std::memcmp(bytes.data() + at, tag.data(), tag.size()) == 0) return at;
    }
    return std::nullopt;
}

// The printer takes a data request: summary state 0, detailed state 0 or 7.
// Nullopt when the reply holds no detailed state within `limit` bytes.
std::optional<bool> ReadyForRequest(std::span<const std::uint8_t> reply, std::size_t limit) {
    const auto at = Find(reply, kTagDetail, 0, limit);
    if (!at) return std::nullopt;
    // The detailed state is the single byte right after the tag.
    const std::size_t detail = *at + kTagBytes;
    // A reply too short for the summary byte, or one that ends right after the tag, counts as not
    // ready.
    if (reply.size() <= kSummaryStateByte || detail >= reply.size()) return false;
    return reply[kSummaryStateByte] == 0 && (reply[detail] == kDetailReady || reply[detail] == kDetailReadyToFill);
}

// The whole block n (header and data) at the start of `bytes` when it is there.
std::optional<std::span<const std::uint8_t>> BlockAt(std::span<const std::uint8_t> bytes, std::size_t at,
                                                     std::uint8_t n) {
    // `at` must not lie past the end, or this unsigned subtraction would wrap. Offsets from Find
    // meet that.
    if (bytes.size() - at < kBlockHeaderBytes) return std::nullopt;
    if (bytes[at + kTagBytes] != kRequestLetter || bytes[at + kTagBytes + 1] != n) return std::nullopt;
    // The length is big-endian and counts the data only: bytes 01 2C give 300, so the whole block
    // takes 308 bytes.
    const std::size_t length = static_cast<std::size_t>(bytes[at + 6]) << 8 | bytes[at + 7];
    if (bytes.size() - at - kBlockHeaderBytes < length) return std::nullopt;
    return bytes.subspan(at, kBlockHeaderBytes + length);
}

// First whole block n, wherever it stands. A tag with another number or with its data cut short is
// passed over by one byte and the search goes on, so blocks may come in any order with other bytes
// between them.
std::optional<std::span<const std::uint8_t>> FindWholeBlock(std::span<const std::uint8_t> bytes, std::uint8_t n) {
    std::size_t from = 0;
    while (const auto at = Find(bytes, kTagData, from, bytes.size())) {
        if (auto block = BlockAt(bytes, *at, n)) return block;
        from = *at + 1;
    }
    return std::nullopt;
}

std::string Narrow(std::u16string_view text) { return ToUtf8(text); }

// Turns \\server\Label into Label. A name without the leading backslashes, or with no further
// backslash after the server, comes back unchanged.
std::u16string WithoutServer(std::u16string_view printer) {
    if (!printer.starts_with(kServerPrefix)) return std::u16string(printer);
    const std::size_t slash = printer.find(u'\\', 2);
    return std::u16string(slash == std::u16string_view::npos ? printer : printer.substr(slash + 1));
}

// Copies text into a fixed field of a request that is already zero-filled, so the terminator is
// the zero left behind the copied bytes. `room` must be at least 1: a field of 128 bytes takes 127
// at most.
void PutText(std::vector<std::uint8_t>& out, std::size_t offset, std::size_t room, std::string_view text) {
    // Always leaves the terminating zero.
    const std::size_t n = std::min(text.size(), room - 1);
    std::memcpy(out.data() + offset, text.data(), n);
}

// The port library loaded for one query, freed at the end of it.
class PortLibrary {
public:
    // A missing library or entry point throws nothing here; it leaves a null pointer, so usable()
    // has to be checked before any call.
    explicit PortLibrary(std::u16string_view directory) : library_(port::LoadLibraryFrom(directory, kPortLibrary)) {
        if (!library_) return;
        open = reinterpret_cast<OpenPortFunction>(port::FindEntryPoint(library_, "NVQOpenPort"));
        read = reinterpret_cast<ReadPortFunction>(port::FindEntryPoint(library_, "NVQReadPort"));
        write = reinterpret_cast<WritePortFunction>(port::FindEntryPoint(library_, "NVQWritePort"));
        close = reinterpret_cast<ClosePortFunction>(port::FindEntryPoint(library_, "NVQClosePort"));
    }
    ~PortLibrary() {
        if (library_) port::FreeLibrary(library_);
    }
    // A copy would free the same library handle a second time.
    PortLibrary(const PortLibrary&) = delete;
    PortLibrary& operator=(const PortLibrary&) = delete;

    bool usable() const { return library_ && open && read && write && close; }

    OpenPortFunction open = nullptr;
    ReadPortFunction read = nullptr;
    WritePortFunction write = nullptr;
    ClosePortFunction close = nullptr;

private:
    // The four function pointers lead into this library and are valid only as long as it stays
    // loaded.
    port::LibraryHandle library_;
};

enum class PortRead { Bytes, Nothing, Failed };

// One read into `out`, which ends up holding just the bytes received. A zero return means failure
// and a negative one means nothing was read. In both cases `out` is empty, so old bytes are never
// taken for new ones.
PortRead ReadPort(const PortLibrary& pc, void* handle, std::vector<std::uint8_t>& out) {
    out.assign(kPortReadBytes, 0);
    std::uint32_t count = 0;
    const std::int32_t r = pc.read(handle, out.data(), kPortReadBytes, &count);
    if (r == 0) {
        out.clear();
        return PortRead::Failed;
    }
    // The count comes from the library and is capped, so that resize cannot lengthen the buffer
    // past what was offered for reading.
    out.resize(r < 0 ? 0 : std::min<std::uint32_t>(count, kPortReadBytes));
    return out.empty() ? PortRead::Nothing : PortRead::Bytes;
}

bool Aborted(const QueryTarget& target) { return target.abort && target.abort->load(); }

// One data request through the open port: the block (header and data) in
// `block`, or the query's result code.
std::int32_t RequestThroughPort(const PortLibrary& pc, void* handle, const QueryTarget& target, std::uint8_t n,
                                std::vector<std::uint8_t>& block) {
    std::vector<std::uint8_t> reply;
    // The read's result needs no check: after a failed or empty read the reply is empty, no state
    // is found in it, and the next test reports not ready.
    ReadPort(pc, handle, reply);
    const auto ready = ReadyForRequest(reply, kPortReadBytes - kTagBytes);
    if (!ready || !*ready) return kQueryNotReady;
    std::vector<std::uint8_t> request(std::begin(kDataPrefix), std::end(kDataPrefix));
    // Makes 16 bytes in all: the 12-byte prefix, the letter, the block number and two zeros.
    request.insert(request.end(), {kRequestLetter, n, 0, 0});
    std::uint32_t written = 0;
    // A request accepted only in part counts as not sent.
    if (pc.write(handle, request.data(), static_cast<std::uint32_t>(request.size()), &written) <= 0 ||
        written != request.size()) {
        return kQueryNoReply;
    }
    // 100 polls with 100 ms of sleep each bound the waiting to about 10 seconds, plus the time the
    // reads take.
    for (int poll = 0; poll < kPortPolls; ++poll) {
        if (Aborted(target)) return kQueryNoReply;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPortPollMs));
        // Checked again because the flag may have been set during the sleep.
        if (Aborted(target)) return kQueryNoReply;
        // An empty read ends the request as well; polling goes on only while bytes arrive that do
        // not hold the block.
        if (ReadPort(pc, handle, reply) != PortRead::Bytes) return kQueryNoReply;
        if (const auto found = FindWholeBlock(reply, n)) {
            // `found` is a view into `reply`, which goes away on return, so the block is copied
            // out.
            block.assign(found->begin(), found->end());
            return kQuerySuccess;
        }
    }
    return kQueryNoReply;
}

// Opens the port once, sends every request through it in order and stops at the first that fails.
QueryOutcome ThroughPort(const QueryTarget& target, const port::PrinterInfo2& info,
                         std::span<const std::uint8_t> requests) {
    QueryOutcome outcome;
    // Lives until the function returns, so the library is still loaded when the port is closed
    // below.
    PortLibrary pc(target.driverDirectory);
    if (!pc.usable()) {
        outcome.result = kQueryNotReady;
        return outcome;
    }
    const auto ports = port::SplitPortList(info.portName);
    void* handle = nullptr;
    // Only the first port of the list is opened. The narrowed name is a temporary that lasts until
    // the call returns.
    if (pc.open(Narrow(info.printerName).c_str(), ports.front().c_str(), kOpenModeDriver, kOpenFlags, &handle) < 1) {
        outcome.result = kQueryNoReply;
        return outcome;
    }
    outcome.result = kQuerySuccess;
    for (const std::uint8_t n : requests) {
        std::vector<std::uint8_t> block;
        outcome.result = RequestThroughPort(pc, handle, target, n, block);
        if (outcome.result != kQuerySuccess) break;
        // A block that would not fit is left out: nothing goes past the text.
        if (outcome.blocks.size() + block.size() + kBlockSeparatorBytes <= kCollectedBytes) {
            outcome.blocks.insert(outcome.blocks.end(), block.begin(), block.end());
            // These zeros are not counted in the block's length; the search for the next tag steps
            // over them.
            outcome.blocks.insert(outcome.blocks.end(), kBlockSeparatorBytes, 0);
        }
    }
    pc.close(&handle);
    outcome.usable = outcome.result == kQuerySuccess;
    // All or nothing: if the third request fails, the two blocks already read are dropped too.
    if (!outcome.usable) outcome.blocks.clear();
    return outcome;
}

// Makes two calls to the service, one for the status and one for the data. The data call is made
// only after a successful status that shows the printer ready.
QueryOutcome ThroughService(const port::PrinterInfo2& info, QueryKind kind) {
    QueryOutcome outcome;
    ServiceResponse status;
    outcome.result = QueryStatusService(info, status_service::kCodeStatus, status);
    if (outcome.result != kQuerySuccess) return outcome;
    const auto ready = ReadyForRequest(status.text, kServiceStatusSearchBytes);
    if (!ready || !*ready) {
        outcome.result = kQueryNotReady;
        return outcome;
    }
    ServiceResponse data;
    outcome.result = QueryStatusService(
        info, kind == QueryKind::Report ? status_service::kCodeReport : status_service::kCodeVersion, data);
    if (outcome.result == kQuerySuccess) outcome.blocks = std::move(data.text);
    // Set even when the data call failed. The blocks are then empty, and `result` still carries
    // the code for the caller's message.
    outcome.usable = true;
    return outcome;
}

} // namespace

// A server named srv or \\srv gives \\srv\pipe\ZRT45\StatusMonitor; the backslashes are added only
// when they are missing.
std::u16string ServicePipeFor(const port::PrinterInfo2& info) {
    if (info.serverName.empty()) return port::kStatusServicePipe;
    std::u16string server = info.serverName;
    if (!server.starts_with(kServerPrefix)) server = kServerPrefix + server;
    return server + kServerPipeTail;
}

std::vector<std::uint8_t> BuildServiceRequest(const port::PrinterInfo2& info, std::int32_t code) {
    namespace ss = status_service;
    std::vector<std::uint8_t> request(ss::kRequestBytes, 0);
    const auto c = static_cast<std::uint32_t>(code);
    // The code goes out low byte first, so code 6 becomes 06 00 00 00.
    for (std::size_t i = 0; i < 4; ++i) request[i] = static_cast<std::uint8_t>(c >> (8 * i));
    PutText(request, ss::kCallerOffset, ss::kCallerBytes, Narrow(port::CallerAccountName()));
    PutText(request, ss::kPrinterOffset, ss::kPrinterBytes, Narrow(WithoutServer(info.printerName)));
    // The port field ends at byte 1014; the last three bytes of the request stay zero.
    PutText(request, ss::kPortOffset, ss::kPortBytes, port::SplitPortList(info.portName).front());
    return request;
}

// Besides filling `response`, returns its result so that callers can test it directly. The first
// four bytes of the reply are the service's own code and the rest is text.
std::int32_t QueryStatusService(const port::PrinterInfo2& info, std::int32_t code, ServiceResponse& response) {
    response = {};
    std::vector<std::uint8_t> reply;
    // A reply under four bytes cannot hold the code, so it is treated like a failed call.
    if (!port::CallPipe(ServicePipeFor(info), BuildServiceRequest(info, code), reply,
                        static_cast<std::uint32_t>(status_service::kResponseBytes), port::kPipeDefaultTimeoutMs) ||
        reply.size() < 4) {
        response.result = kQueryNoReply;
        return response.result;
    }
    response.result = static_cast<std::int32_t>(port::Read32(reply, 0));
    const std::size_t textBytes = std::min(reply.size() - 4, status_service::kResponseTextBytes);
    response.text.assign(reply.begin() + 4, reply.begin() + 4 + static_cast<std::ptrdiff_t>(textBytes));
    return response.result;
}

QueryOutcome ReadPrinterData(const QueryTarget& target, QueryKind kind) {
    QueryOutcome outcome;
    if (IsMonitorRunning()) {
        outcome.result = kQueryNotReady;
        return outcome;
    }
    port::PrinterInfo2 info;
    // A null printer handle is caught before the spooler is asked.
    if (!target.printer || !port::GetPrinterInfo(target.printer, info)) {
        outcome.result = kQueryUnreadable;
        return outcome;
    }
    // A printer behind a server goes to the service even if none runs on this computer, because
    // the pipe is then the server's.
    if (!info.serverName.empty() || port::IsServiceRunning(port::kStatusServiceName)) {
        return ThroughService(info, kind);
    }
    // The two request lists differ in length, so the cast gives both branches one span type.
    const std::span<const std::uint8_t> requests =
        kind == QueryKind::Report ? std::span<const std::uint8_t>(kReportRequests) : kVersionRequests;
    return ThroughPort(target, info, requests);
}

// The result is a view into `blocks`, without the header, and is valid only while that buffer
// lives. A block of length 0 gives an empty span, not nullopt.
std::optional<std::span<const std::uint8_t>> FindDataBlock(std::span<const std::uint8_t> blocks, std::uint8_t n) {
    const auto block = FindWholeBlock(blocks, n);
    if (!block) return std::nullopt;
    return block->subspan(kBlockHeaderBytes);
}

void ShowQueryResult(port::Dialog* owner, std::int32_t result) {
    switch (result) {
    case kQueryUnreadable: ShowDriverMessage(owner, kMessageUnreadable); break;
    case kQueryNoReply: ShowDriverMessage(owner, kMessageNoReply); break;
    case kQueryNotReady: ShowDriverMessage(owner, kMessageNotReady); break;
    case kQueryCommError: ShowDriverMessage(owner, kMessageCommError); break;
    default: break;
    }
}

// Data without a zero byte is taken to its end.
std::string TextBeforeNul(std::span<const std::uint8_t> data) {
    std::string text;
    for (const std::uint8_t b : data) {
        if (b == 0) break;
        text += static_cast<char>(b);
    }
    return text;
}

} // namespace ktr
