/*
 * Sends requests over a socket and cuts the byte stream that comes back into replies. ReadStatus
 * and RequestData work alike: send, look for the wanted reply in pending_, check the time left,
 * call Fill for more and look again. pending_ outlives a call, so surplus bytes are the first
 * thing the next call sees, whichever of the two it is. No lock guards it, so calls on one link
 * must not overlap.
 */
#include "outside/pc/printer_link.h"

#include <chrono>

#include "outside/printer/printer_replies.h"
#include "platform/socket_client.h"

namespace ktr::printer {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::size_t kReadChunk = 8192;
// A peer that sends more than this without a whole reply is not a printer.
constexpr std::size_t kMaxPending = 1 << 20;

// Never negative. Part of a millisecond is cut off, so 0.9 ms left counts as time up.
int MsLeft(SteadyClock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The end of the first complete status reply in `bytes`, or 0.
std::size_t StatusReplyEnd(std::span<const std::uint8_t> bytes, std::size_t complete) {
    // Steps from reply to reply. Only whole replies may lie below `complete`, as the length fields
    // are read without further checks. A data block carrying 20 bytes moves `at` by its header
    // plus 20; a status reply's length already includes its own header.
    std::size_t at = 0;
    while (at < complete) {
        const auto rest = bytes.subspan(at);
        const bool status = FindTag(rest.first(kTagBytes), kTagSummary) == std::size_t{0};
        const std::size_t length = status ? (std::size_t{rest[kSummaryLength]} << 8 | rest[kSummaryLength + 1])
                                          : kDataHeaderBytes + (std::size_t{rest[6]} << 8 | rest[7]);
        at += length;
        if (status) return at;
    }
    return 0;
}

} // namespace

std::unique_ptr<PrinterLink> PrinterLink::Open(std::string_view portName, std::string& error) {
    port::SocketAddress address;
    if (!port::ParseSocketPort(portName, address, error)) return nullptr;
    const int fd = port::ConnectSocket(address, kLinkConnectTimeoutMs, error);
    if (fd < 0) return nullptr;
    // The constructor is private, so std::make_unique could not call it. From here the link owns
    // the socket.
    return std::unique_ptr<PrinterLink>(new PrinterLink(fd));
}

PrinterLink::~PrinterLink() { port::CloseSocket(fd_); }

bool PrinterLink::Send(std::span<const std::uint8_t> bytes, std::string& error) {
    return port::SendAll(fd_, bytes, kLinkReplyTimeoutMs, error);
}

bool PrinterLink::Fill(int timeoutMs, std::string& error) {
    std::uint8_t chunk[kReadChunk];
    const long n = port::ReceiveSome(fd_, chunk, timeoutMs, error);
    // Not a failure: nothing is added, and the caller's own check of the time left decides whether
    // to go on.
    if (n == -2) return true;
    if (n == 0) {
        error = "the printer closed the connection";
        return false;
    }
    if (n < 0) return false;
    pending_.insert(pending_.end(), chunk, chunk + n);
    if (pending_.size() > kMaxPending) {
        error = "the printer sends no replies it can be understood by";
        return false;
    }
    return true;
}

PrinterLink::Read PrinterLink::ReadStatus(std::vector<std::uint8_t>& out, int timeoutMs, std::string& error) {
    out.clear();
    if (!Send(kStatusRequest, error)) return Read::Failed;
    // The clock starts after the request is sent, and sending has its own limit, so the whole call
    // can last longer than timeoutMs.
    const auto until = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto complete = CompleteReplyBytes(pending_);
        if (!complete) { // not a reply: hand it over as it came
            out.swap(pending_);
            pending_.clear();
            return Read::Complete;
        }
        // What follows the status reply stays for the next call: with a 24-byte data block, a
        // 300-byte status reply and 10 more bytes, `out` gets 324 bytes and 10 remain.
        if (const std::size_t end = StatusReplyEnd(pending_, *complete); end > 0) {
            out.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(end));
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(end));
            return Read::Complete;
        }
        const int left = MsLeft(until);
        if (left == 0) break;
        if (!Fill(left, error)) return Read::Failed;
    }
    if (pending_.empty()) return Read::Nothing;
    // Whole data blocks with no status reply after them also end up here and count as partial.
    out.swap(pending_);
    pending_.clear();
    return Read::Partial;
}

bool PrinterLink::RequestData(std::uint8_t request, std::vector<std::uint8_t>& data, int timeoutMs,
                              std::string& error) {
    std::vector<std::uint8_t> command(std::begin(kDataRequestPrefix), std::end(kDataRequestPrefix));
    command.insert(command.end(), {kDataRequestLetter, request, 0, 0});
    if (!Send(command, error)) return false;
    const auto until = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto complete = CompleteReplyBytes(pending_);
        if (!complete) {
            pending_.clear();
            error = "the printer's reply cannot be read";
            return false;
        }
        // Only whole replies are searched, so a block that is still arriving isn't taken too
        // early.
        const std::span<const std::uint8_t> done(pending_.data(), *complete);
        if (const auto block = FindDataBlock(done, request)) {
            data.assign(block->begin(), block->end());
            // The block is a view into pending_, so its data must be copied and its end worked out
            // before the erase. The erase also drops any replies that stood in front of the block.
            const auto end = static_cast<std::ptrdiff_t>(block->data() + block->size() - pending_.data());
            pending_.erase(pending_.begin(), pending_.begin() + end);
            return true;
        }
        const int left = MsLeft(until);
        // Unlike an unreadable reply, a timeout leaves pending_ as it is, so bytes received so far
        // are still there for the next call.
        if (left == 0) {
            error = "no answer to data request " + std::to_string(request);
            return false;
        }
        if (!Fill(left, error)) return false;
    }
}

bool PrinterLink::SendControl(std::uint32_t code, std::string& error) {
    // The length 4 goes out low byte first but the code high byte first: code 10 is sent as 0, 0,
    // 0, 10.
    const std::uint8_t command[] = {0x1B,
                                    kLetterControl,
                                    4,
                                    0,
                                    static_cast<std::uint8_t>(code >> 24),
                                    static_cast<std::uint8_t>(code >> 16),
                                    static_cast<std::uint8_t>(code >> 8),
                                    static_cast<std::uint8_t>(code)};
    return Send(command, error);
}

} // namespace ktr::printer
