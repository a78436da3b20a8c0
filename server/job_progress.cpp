#include "server/job_progress.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "server/printer_status.h"

namespace ktr::server {

namespace {

// How often a job that waits asks the printer's state.
constexpr auto kAskEvery = std::chrono::seconds(2);

// The jobs told to wait, with what they were told. PAPPL's locks are never
// taken under this mutex.
std::mutex waitingMutex;
std::map<pappl_job_t*, std::string>& Waiting() {
    static std::map<pappl_job_t*, std::string> waiting;
    return waiting;
}

// The job each printer is printing. Under this mutex only a job's own lock
// is taken (its impressions).
std::mutex registryMutex;
std::map<pappl_printer_t*, JobProgress*>& Printing() {
    static std::map<pappl_printer_t*, JobProgress*> printing;
    return printing;
}

void ShowWaiting(pappl_job_t* job, const std::string& why, bool stopped) {
    {
        std::lock_guard lock(waitingMutex);
        auto [it, added] = Waiting().emplace(job, why);
        if (!added && it->second == why) return;
        it->second = why;
    }
    if (stopped) papplJobSetReasons(job, PAPPL_JREASON_PRINTER_STOPPED, PAPPL_JREASON_NONE);
    SetJobMessage(job, "waiting: " + why);
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Waiting: %s.", why.c_str());
}

bool ForgetWaiting(pappl_job_t* job) {
    std::lock_guard lock(waitingMutex);
    return Waiting().erase(job) > 0;
}

// Jobs told "queued" after a wait, until they start.
std::set<pappl_job_t*>& Queued() {
    static std::set<pappl_job_t*> queued;
    return queued;
}

// Copies of the jobs' messages, by printer and job id (a job's address may
// be reused once PAPPL frees it), at most kMessagesKept of them.
constexpr std::size_t kMessagesKept = 1000;
std::mutex messagesMutex;
using JobKey = std::pair<int, int>;
std::map<JobKey, std::string>& Messages() {
    static std::map<JobKey, std::string> messages;
    return messages;
}

JobKey KeyOf(pappl_job_t* job) { return {papplPrinterGetID(papplJobGetPrinter(job)), papplJobGetID(job)}; }

} // namespace

void SetJobMessage(pappl_job_t* job, const std::string& text) {
    {
        std::lock_guard lock(messagesMutex);
        auto& messages = Messages();
        messages[KeyOf(job)] = text;
        // Job ids grow: the first printer's oldest jobs go first.
        while (messages.size() > kMessagesKept) messages.erase(messages.begin());
    }
    papplJobSetMessage(job, "%s", text.c_str());
}

std::string JobMessage(pappl_job_t* job) {
    std::lock_guard lock(messagesMutex);
    const auto it = Messages().find(KeyOf(job));
    return it == Messages().end() ? std::string() : it->second;
}

void ShowJobWaiting(pappl_job_t* job, const std::string& why) { ShowWaiting(job, why, true); }

void ShowJobGoingOn(pappl_job_t* job) {
    if (!ForgetWaiting(job)) return;
    papplJobSetReasons(job, PAPPL_JREASON_NONE, PAPPL_JREASON_PRINTER_STOPPED);
    const bool printing = papplJobGetState(job) == IPP_JSTATE_PROCESSING;
    if (!printing) {
        std::lock_guard lock(waitingMutex);
        Queued().insert(job);
    }
    SetJobMessage(job, printing ? "printing" : "queued");
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "The printer goes on.");
}

void ReportPrinterPages(pappl_printer_t* printer, std::uint32_t pages) {
    std::lock_guard lock(registryMutex);
    const auto it = Printing().find(printer);
    if (it != Printing().end()) it->second->PrinterPagesLocked(pages);
}

JobProgress::JobProgress(pappl_job_t* job, std::string portName, bool countsPages)
    : job_(job),
      printer_(papplJobGetPrinter(job)),
      port_(std::move(portName)),
      countsPages_(countsPages),
      socket_(port_.rfind("socket://", 0) == 0) {
    {
        std::lock_guard lock(registryMutex);
        Printing()[printer_] = this;
    }
    // A job that was told it is queued is now being printed.
    bool queued = false;
    {
        std::lock_guard lock(waitingMutex);
        queued = Queued().erase(job_) > 0;
    }
    if (queued) SetJobMessage(job_, "printing");
}

JobProgress::~JobProgress() {
    {
        std::lock_guard lock(registryMutex);
        const auto it = Printing().find(printer_);
        if (it != Printing().end() && it->second == this) Printing().erase(it);
    }
    ForgetWaiting(job_);
    std::lock_guard lock(waitingMutex);
    Queued().erase(job_);
}

void JobProgress::PageSent() {
    ShowJobGoingOn(job_);
    std::lock_guard lock(registryMutex);
    ++sent_;
    // A file takes a page as it is written; a printer says when it has
    // printed it.
    if (!socket_) ReportLocked(sent_);
}

void JobProgress::Finished() {
    ShowJobGoingOn(job_);
    std::uint32_t pages = 0;
    {
        std::lock_guard lock(registryMutex);
        ReportLocked(sent_);
        pages = sent_;
    }
    SetJobMessage(job_, "printed " + std::to_string(pages) + (pages == 1 ? " page" : " pages"));
}

void JobProgress::PrinterPagesLocked(std::uint32_t pages) { ReportLocked(std::min(pages, sent_)); }

void JobProgress::ReportLocked(std::uint32_t printed) {
    if (!countsPages_ || printed <= reported_) return;
    papplJobSetImpressionsCompleted(job_, static_cast<int>(printed - reported_));
    reported_ = printed;
}

port::PortWaitHandler JobProgress::WaitHandler() {
    // The handler runs inside the printer's document calls: it asks the
    // printer through its port, never the store, whose printer is locked
    // while a document is written.
    return [this, asked = std::chrono::steady_clock::time_point{}, ready = false, why = std::string()](
               const port::PortWait& wait, std::string& reason) mutable {
        if (papplJobIsCanceled(job_)) {
            reason = "cancelled";
            return port::PortFault::Cancelled;
        }
        // The printer closed its side at the end: it has the whole document.
        if (wait.ended) return port::PortFault::None;
        if (std::chrono::steady_clock::now() - asked >= kAskEvery) {
            asked = std::chrono::steady_clock::now();
            const PrinterStatus status = ReadPortStatus(port_);
            ready = status.canPrint;
            why = ready ? std::string("the printer takes no data") : status.message;
            if (status.answers && status.printerJob != 0) {
                std::lock_guard lock(registryMutex);
                PrinterPagesLocked(status.pagesPrinted);
            }
            ShowWaiting(job_, why, !ready);
        }
        // A printer that says it is ready but takes nothing is given the
        // port's own time.
        if (ready && wait.waited >= wait.bound) return port::PortFault::NoAnswer;
        reason = why;
        return port::PortFault::None;
    };
}

} // namespace ktr::server
