/*
 * Answers status-monitor requests over a named pipe by talking to the printers' ports. One thread
 * accepts connections and starts a thread for each, which runs Serve: it parses a message, finds
 * the printer's port, lets Ask talk to the printer and sends the reply. The port name and printer
 * link belong to that connection's thread; the threads share the stop flag, and the client list is
 * guarded by a mutex. Stop ends the accept thread first, then the clients, then closes the server
 * pipe.
 */
#include "outside/service/status_service.h"

#include <sys/socket.h>
#include <algorithm>

#include "outside/pc/printer_link.h"
#include "outside/printer/printer_replies.h"
#include "platform/port_list.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace ktr::service {

namespace {

// Waits are short because `stopping_` is looked at only between them; a longer poll makes Stop
// slower.
constexpr std::uint32_t kAcceptPollMs = 200;
constexpr std::uint32_t kReadPollMs = 200;
constexpr std::uint32_t kMaxRequestBytes = 2048;

// Data requests of the version query and of the information report, in order.
constexpr std::uint8_t kVersionBlocks[] = {18, 6};
constexpr std::uint8_t kReportBlocks[] = {4, 18, 6, 71, 72, 27, 29, 1, 9};

// The port of the named printer through which it is reached: the one the
// request names when it is one of the printer's ports, else the first.
// Empty when there is no such printer or port.
std::string PrinterPort(const std::string& printer, const std::string& port) {
    port::PrinterHandle handle = port::OpenPrinter(FromUtf8(printer), port::PrinterAccess::Use);
    if (!handle) return {};
    port::PrinterInfo2 info;
    const bool ok = port::GetPrinterInfo(handle, info);
    port::ClosePrinter(handle);
    if (!ok) return {};
    const auto ports = port::SplitPortList(info.portName);
    // The first port is used only when the request names none.
    if (port.empty()) return ports.front();
    // A named port that is not in the printer's list gives an empty string, not the first port, so
    // a request can choose only among that printer's own ports. The match is exact.
    return std::find(ports.begin(), ports.end(), port) != ports.end() ? port : std::string();
}

// The answer starts as a communication error, and each early exit leaves it so. A failed exchange
// drops the link, so the next request on the connection opens a new one.
Answer Ask(std::int32_t code, const std::string& portName, std::unique_ptr<printer::PrinterLink>& link) {
    Answer answer;
    std::string error;
    if (!link) link = printer::PrinterLink::Open(portName, error);
    if (!link) return answer;
    auto blocks = [&](std::span<const std::uint8_t> requests) {
        for (const std::uint8_t n : requests) {
            std::vector<std::uint8_t> data;
            if (!link->RequestData(n, data, printer::kLinkReplyTimeoutMs, error)) {
                link.reset();
                return;
            }
            printer::AppendDataBlock(answer.text, n, data);
        }
        // Set only after every block has arrived. If a later block fails, the text holds the
        // earlier ones but the result stays a communication error.
        answer.result = kResultText;
    };
    switch (code) {
    case kRequestStatus: {
        std::vector<std::uint8_t> reply;
        switch (link->ReadStatus(reply, printer::kLinkReplyTimeoutMs, error)) {
        case printer::PrinterLink::Read::Complete:
            // The text starts at the summary tag, without the bytes before it. A complete reply
            // lacking that tag stays a communication error, though the link is kept.
            if (const auto at = printer::FindTag(reply, printer::kTagSummary)) {
                answer.result = kResultText;
                answer.text.assign(reply.begin() + static_cast<std::ptrdiff_t>(*at), reply.end());
            }
            break;
        case printer::PrinterLink::Read::Partial:
        // A silent or unfinished reply is not a broken connection, so the link stays open for the
        // next request.
        case printer::PrinterLink::Read::Nothing: answer.result = kResultNoReply; break;
        case printer::PrinterLink::Read::Failed: link.reset(); break;
        }
        return answer;
    }
    case kRequestVersion: blocks(kVersionBlocks); return answer;
    case kRequestReport: blocks(kReportBlocks); return answer;
    default: {
        // Cancel has its own control number; codes 10 to 12 are passed on as they are.
        const std::uint32_t control =
            code == kRequestCancel ? printer::kControlCancelJob : static_cast<std::uint32_t>(code);
        if (link->SendControl(control, error))
            answer.result = kResultDone;
        else
            link.reset();
        return answer;
    }
    }
}

} // namespace

StatusService::StatusService(std::u16string pipeName) : pipeName_(std::move(pipeName)) {}

StatusService::~StatusService() { Stop(); }

bool StatusService::Start(std::string& error) {
    server_ = port::CreatePipeServer(pipeName_);
    if (!server_) {
        error = port::LastError();
        return false;
    }
    // Started after `server_` is set, because the loop uses it at once. `stopping_` is never
    // cleared, so an object serves for one start only.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void StatusService::Stop() {
    // Only the first call does the work, so the destructor may follow an explicit Stop.
    if (stopping_.exchange(true)) return;
    // With the accept thread gone, no client can be added after Reap has emptied the list, and
    // nothing uses `server_` when it is closed.
    if (acceptThread_.joinable()) acceptThread_.join();
    Reap(true);
    port::ClosePipeServer(server_);
    server_ = nullptr;
}

void StatusService::Reap(bool all) {
    std::list<std::unique_ptr<Client>> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Threads are joined after the lock is released, so a slow one does not hold the mutex. The
    // pipe is closed and the Client destroyed only after the join, since Serve uses both until it
    // ends.
    for (auto& c : finished) {
        if (c->thread.joinable()) c->thread.join();
        port::ClosePipe(c->pipe);
    }
}

void StatusService::AcceptLoop() {
    while (!stopping_) {
        port::PipeHandle pipe = port::AcceptPipeClient(server_, kAcceptPollMs);
        // Runs after each wait, with or without a new client, so ended connections are cleaned up
        // while the service is quiet.
        Reap(false);
        if (!pipe) continue;
        auto client = std::make_unique<Client>();
        client->pipe = pipe;
        Client& c = *client;
        // The lock covers both the insertion and the thread start, so Reap cannot find a listed
        // client whose thread is not yet set. `c` stays valid after the move because the list owns
        // the client through a pointer.
        std::lock_guard lock(mutex_);
        clients_.push_back(std::move(client));
        c.thread = std::thread([this, &c] { Serve(c); });
    }
}

void StatusService::Serve(Client& client) {
    std::string portName;
    std::unique_ptr<printer::PrinterLink> link;
    std::vector<std::uint8_t> message;
    std::uint32_t idle = 0;
    auto reply = [&](std::int32_t result, std::span<const std::uint8_t> text) {
        const auto bytes = BuildReply(result, text);
        return port::WritePipeMessage(client.pipe, bytes);
    };
    while (!stopping_) {
        const auto read = port::ReadPipeMessage(client.pipe, message, kMaxRequestBytes, kReadPollMs);
        if (read == port::PipeRead::Closed) break;
        if (read == port::PipeRead::TimedOut) {
            // Only waits in a row count, as a message sets this back to zero: 60000 / 200 = 300
            // empty polls end the connection.
            idle += kReadPollMs;
            if (idle >= kIdleClientMs) break;
            continue;
        }
        idle = 0;
        Request request;
        std::string error;
        if (!ParseRequest(message, request, error)) {
            reply(kResultCommError, {});
            break; // a client that sends no request is not served further
        }
        // A request with names chooses the printer anew and drops the old link, even for the same
        // port. ParseRequest sets all three names together, so `port` is present here too.
        if (request.printer) {
            portName = PrinterPort(*request.printer, *request.port);
            link.reset();
        }
        // Also reached when a connection opens with a code-only request, since no printer has been
        // chosen yet.
        if (portName.empty()) {
            reply(kResultCommError, {});
            break;
        }
        const Answer answer = Ask(request.code, portName, link);
        if (!reply(answer.result, answer.text)) break;
    }
    // Must stay the last step: from here on Reap may join this thread and close the pipe.
    client.done = true;
}

} // namespace ktr::service
