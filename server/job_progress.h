// How far a job has got and why it waits, told truly: the job's pages
// count as printed when the printer says it printed them, and while the
// printer cannot go on the job says why (job-state-reasons printer-stopped,
// "waiting: the printer is stopped: paper out" as job-state-message).
#pragma once

#include <cstdint>
#include <string>

#include <pappl/pappl.h>

#include "platform/spooler.h"

namespace ktr::server {

// Sets the job's job-state-message and keeps a copy for the web pages:
// PAPPL hands out its own message without a lock, and a job thread may
// replace it while a page is being written.
void SetJobMessage(pappl_job_t* job, const std::string& text);
// The message last set through SetJobMessage, or "".
std::string JobMessage(pappl_job_t* job);

// The job waits for the printer: printer-stopped and "waiting: WHY".
// Told once for each new reason.
void ShowJobWaiting(pappl_job_t* job, const std::string& why);
// The printer can print again: the job that waited goes on (or stays
// queued) and says so. Nothing for a job that did not wait.
void ShowJobGoingOn(pappl_job_t* job);
// The printer's own count of the pages of the job it prints, from a status
// reading: the job being printed on `printer` counts them.
void ReportPrinterPages(pappl_printer_t* printer, std::uint32_t pages);

// One job's pages on their way to the printer, from the job's start to its
// end. While it exists, status readings of the printer count its pages.
class JobProgress {
public:
    // `countsPages`: the job's impressions are counted here (PAPPL counts
    // those of raster and image jobs itself).
    JobProgress(pappl_job_t* job, std::string portName, bool countsPages);
    ~JobProgress();
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;

    // A page was handed to the printer's port.
    void PageSent();
    // The printer has printed the whole document.
    void Finished();
    // The port's wait while the printer takes no data: the job waits for as
    // long as the printer is stopped or does not answer, saying why, until
    // it goes on or the job is cancelled.
    port::PortWaitHandler WaitHandler();

    // Called with the registry locked.
    void PrinterPagesLocked(std::uint32_t pages);

private:
    void ReportLocked(std::uint32_t printed);

    pappl_job_t* job_;
    pappl_printer_t* printer_;
    std::string port_;
    bool countsPages_;
    bool socket_;
    std::uint32_t sent_ = 0, reported_ = 0;
};

} // namespace ktr::server
