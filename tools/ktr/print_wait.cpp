/*
 * Decides, each time a port reports that it is waiting, whether the job goes on, is cancelled or
 * is given up. The handler from Handler calls Decide, which looks at Ctrl+C first, then at the
 * connection, then at the printer's state, which Ask refreshes through the status service or a
 * direct link. Every readable state passes through Take, which keeps the condition and the page
 * count that PagesTaken returns later. The SIGINT handler is installed by the constructor and put
 * back by the destructor, and it shares one process-wide flag with the object.
 */
#include "tools/ktr/print_wait.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <span>
#include <vector>

#include "outside/gs/printer_condition.h"
#include "outside/pc/printer_link.h"
#include "outside/service/service_request.h"
#include "platform/named_pipe.h"
#include "platform/service_status.h"

namespace ktr::tool {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The printer's state is asked at most this often while the job waits.
constexpr milliseconds kStatusInterval{500};
// A printer that reads no data while it says it is printing is given at
// least this long.
constexpr milliseconds kSlowPrinterBound{60000};
// Also the reply time for ordinary status questions, both to the service and over the link, so a
// silent printer can hold up Decide for about this long.
constexpr int kCancelReplyMs = 1500;

// A signal handler gets no object pointer, so the flag lives outside the class; each new
// ForegroundWait resets it.
std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) { interrupted = true; }

class ForegroundWait final : public PrintWait {
public:
    ForegroundWait(std::string printer, std::string port, std::chrono::seconds patience)
        : printer_(std::move(printer)),
          port_(std::move(port)),
          patience_(patience),
          terminal_(::isatty(STDOUT_FILENO) == 1) {
        interrupted = false;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previous_);
    }
    ~ForegroundWait() override {
        EndLine();
        ::sigaction(SIGINT, &previous_, nullptr);
    }

    port::PortWaitHandler Handler() override {
        // The handler captures this, so the object must outlive each document that uses it.
        return [this](const port::PortWait& wait, std::string& reason) { return Decide(wait, reason); };
    }

    void EndLine() override {
        if (terminal_ && !shown_.empty()) std::cout << std::endl;
        shown_.clear();
    }

    // Without a cancel, or when the link cannot be opened, the result is the count last seen while
    // waiting.
    std::uint32_t PagesTaken(bool cancelled) override {
        if (cancelled && IsSocket()) {
            std::string error;
            if (auto link = printer::PrinterLink::Open(port_, error)) {
                // The printer throws away what it holds of the job; what it
                // had printed before stays counted.
                Observe(*link);
                link->SendControl(0, error);
            }
        }
        return pagesTaken_;
    }

    bool Interrupted() const override { return interrupted; }

private:
    bool IsSocket() const { return port_.rfind("socket:", 0) == 0; }

    // The order of the tests matters: each one relies on the earlier ones having returned. None
    // means keep waiting, or success once wait.ended is set; a reason may be filled in with None
    // too.
    port::PortFault Decide(const port::PortWait& wait, std::string& reason) {
        if (interrupted) {
            reason = "cancelled with Ctrl+C";
            return port::PortFault::Cancelled;
        }
        const auto patience = std::chrono::duration_cast<milliseconds>(patience_);
        if (wait.ended) {
            // The printer closed its side: it has printed the job, unless it
            // went away with it.
            if (!IsSocket() || !everAnswered_) return port::PortFault::None;
            std::string error;
            auto link = printer::PrinterLink::Open(port_, error);
            if (link && Observe(*link)) return port::PortFault::None;
            reason = "the printer at " + port_ + " stopped answering before it finished the job";
            return port::PortFault::NoAnswer;
        }
        if (!wait.connected) {
            if (wait.waited >= patience) return port::PortFault::NoAnswer; // the port's own words
            Show("the printer at " + port_ + " does not answer (trying for " + std::to_string(patience_.count()) +
                     " s; Ctrl+C cancels)",
                 false);
            reason = "the printer does not answer";
            return port::PortFault::None;
        }
        if (!IsSocket()) {
            // A device tells nothing of its state: bounded like a printer that
            // does not answer.
            if (wait.waited >= std::max(patience, wait.bound)) return port::PortFault::NoAnswer;
            if (wait.waited >= std::chrono::seconds(1)) {
                Show("the printer at " + port_ + " takes no data");
                reason = "the printer takes no data";
            }
            return port::PortFault::None;
        }
        // Decide may be called far more often than the state is asked; in between, answered_ and
        // condition_ from the last question are used.
        if (Clock::now() - lastAsked_ >= kStatusInterval) Ask();
        if (!answered_) {
            if (wait.waited >= patience) {
                reason = "the printer at " + port_ + " stopped answering";
                return port::PortFault::NoAnswer;
            }
            Show("the printer at " + port_ + " does not answer");
            reason = "the printer does not answer";
            return port::PortFault::None;
        }
        const auto text = gs::ConditionText(condition_);
        if (!text.empty()) {
            // Stopped or busy: the job waits for as long as that lasts.
            const auto remedy = gs::ConditionRemedy(condition_);
            Show(text + (remedy.empty() ? "" : " (" + remedy + "; Ctrl+C cancels)"), remedy.empty());
            reason = text;
            return port::PortFault::None;
        }
        // The printer answers and names no obstacle, yet takes no data. With a patience of 10 s
        // the bound is 60 s, with 120 s it is 120 s.
        if (wait.waited >= std::max(kSlowPrinterBound, patience)) return port::PortFault::NoAnswer;
        return port::PortFault::None;
    }

    void Ask() {
        lastAsked_ = Clock::now();
        // The status service, where one runs, is asked as the monitor asks
        // it; otherwise the printer's port.
        if (port::IsServiceRunning(port::kStatusServiceName)) {
            answered_ = AskService();
            return;
        }
        std::string error;
        // The link stays open from one question to the next; after a failed one it is dropped, so
        // the next question opens a new one.
        if (!link_) link_ = printer::PrinterLink::Open(port_, error);
        answered_ = link_ && Observe(*link_);
        if (!answered_) link_.reset();
    }

    bool AskService() {
        const char* user = std::getenv("USER");
        const auto request = service::BuildRequest(service::kRequestStatus,
                                                   std::string("ktr print\\") + (user ? user : ""), printer_, port_);
        std::vector<std::uint8_t> reply;
        if (!port::CallPipe(port::kStatusServicePipe, request, reply, service::kReplyBytes, kCancelReplyMs) ||
            reply.size() < 4) {
            return false;
        }
        // The first four bytes are the result code, low byte first: 02 01 00 00 reads as 258. The
        // rest is a status reply as the printer itself would give it, so Take reads both.
        const auto result = static_cast<std::int32_t>(std::uint32_t{reply[0]} | std::uint32_t{reply[1]} << 8 |
                                                      std::uint32_t{reply[2]} << 16 | std::uint32_t{reply[3]} << 24);
        if (result != service::kResultText) return false;
        return Take({reply.data() + 4, reply.size() - 4});
    }

    bool Observe(printer::PrinterLink& link) {
        std::vector<std::uint8_t> reply;
        std::string error;
        if (link.ReadStatus(reply, kCancelReplyMs, error) != printer::PrinterLink::Read::Complete) return false;
        return Take(reply);
    }

    bool Take(std::span<const std::uint8_t> reply) {
        // Read into a local first, so an unreadable reply leaves the last good condition in place.
        gs::PrinterCondition condition;
        if (!gs::ReadCondition(reply, condition)) return false;
        condition_ = condition;
        everAnswered_ = true;
        // Job 0 leaves the count alone. After job 7 with 3 pages, a reply with job 0 keeps 3, and
        // one for job 8 with 1 page starts over and gives 1; within a job the count never goes
        // down.
        if (condition.job != 0) {
            if (condition.job != job_) pagesTaken_ = 0;
            job_ = condition.job;
            pagesTaken_ = std::max(pagesTaken_, condition.pagesPrinted);
        }
        return true;
    }

    // The waiting line: in place on a terminal, a line per change otherwise.
    void Show(const std::string& why, bool addCancelHint = true) {
        const std::string line = "waiting: " + why + (addCancelHint ? " (Ctrl+C cancels)" : "");
        // Decide calls this on every round, so an unchanged line is not printed again. EndLine
        // empties shown_, which lets the same text appear afresh.
        if (line == shown_) return;
        if (terminal_)
            std::cout << "\r" << line << "\x1b[K" << std::flush;
        else
            std::cout << line << std::endl;
        shown_ = line;
    }

    std::string printer_;
    std::string port_;
    std::chrono::seconds patience_;
    bool terminal_;
    struct sigaction previous_ {};
    std::unique_ptr<printer::PrinterLink> link_;
    Clock::time_point lastAsked_{};
    bool answered_ = false;
    bool everAnswered_ = false; // the printer told its state during the job
    gs::PrinterCondition condition_;
    std::uint32_t job_ = 0;
    std::uint32_t pagesTaken_ = 0;
    std::string shown_;
};

} // namespace

std::unique_ptr<PrintWait> MakePrintWait(const std::string& printer, const std::string& port,
                                         std::chrono::seconds patience) {
    return std::make_unique<ForegroundWait>(printer, port, patience);
}

} // namespace ktr::tool
