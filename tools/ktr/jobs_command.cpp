// ktr jobs and ktr cancel: the jobs the store keeps, and cancelling one
// that is still being spooled.
#include <algorithm>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/command.h"
#include "tools/ktr/stored_value.h"
#include "tools/ktr/table_text.h"

namespace ktr::tool {

namespace {

// Gives the word shown in the STATE column and in the refusal of ktr cancel. A value outside the
// listed cases is shown by its number instead of being dropped.
std::string StateName(port::JobState state) {
    switch (state) {
    case port::JobState::Spooling: return "spooling";
    case port::JobState::Printed: return "printed";
    case port::JobState::Cancelled: return "cancelled";
    case port::JobState::Abandoned: return "abandoned";
    case port::JobState::Failed: return "failed";
    }
    return "state " + std::to_string(static_cast<std::uint32_t>(state));
}

// Formats seconds since the epoch in this machine's time zone. When the time cannot be converted
// or formatted, the plain number is returned, so the STARTED column is never blank. A four-digit
// year gives 19 characters, well within the 32 of the buffer.
std::string LocalTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32];
#if defined(_WIN32)
    // localtime_s takes the result first and returns 0 on success, while localtime_r takes it last
    // and returns null on failure; both branches reduce to one flag.
    const bool converted = localtime_s(&local, &t) == 0;
#else
    const bool converted = localtime_r(&t, &local) != nullptr;
#endif
    if (!converted || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
        return std::to_string(seconds);
    }
    return text;
}

constexpr std::string_view kJobsHelp =
    "usage: ktr jobs [PRINTER]\n"
    "\n"
    "Lists the jobs the store keeps, oldest first, of PRINTER or of every\n"
    "printer: id, printer, document, state (spooling, printed, cancelled,\n"
    "abandoned, failed), pages, bytes, the time it was started, and where its\n"
    "output went. A job whose process was killed is marked failed the next\n"
    "time the store is changed.\n";

// Gathers the rows of all wanted printers before printing, so an error halfway gives a failure and
// no partial table.
int Jobs(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("jobs", kJobsHelp, args, {}, 0, 1, code);
    if (!parsed) return code;
    std::vector<std::u16string> printers;
    if (parsed->positional.empty()) {
        const auto all = port::ListPrinters();
        // An empty optional means the printers could not be listed. An empty list is no error and
        // ends as "no jobs".
        if (!all) return Failure("jobs", port::LastError());
        printers = *all;
    } else {
        std::u16string name;
        std::string error;
        if (!ParseName(parsed->positional[0], "the printer name", name, error)) return UsageError("jobs", error);
        printers.push_back(name);
    }
    // Row 0 is the heading. It goes through the same table as the jobs, and the test for "no jobs"
    // below counts on it being there.
    std::vector<std::vector<std::string>> rows = {
        {"ID", "PRINTER", "DOCUMENT", "STATE", "PAGES", "BYTES", "STARTED", "OUTPUT"}};
    for (const auto& name : printers) {
        OpenedPrinter printer(name, port::PrinterAccess::Use);
        // One printer that cannot be opened ends the whole listing, even when jobs of earlier
        // printers have been gathered.
        if (!printer) return Failure("jobs", port::LastError());
        const auto jobs = port::EnumJobs(printer.get());
        if (!jobs) return Failure("jobs", port::LastError());
        for (const auto& job : *jobs) {
            rows.push_back({std::to_string(job.id), ToUtf8(name), ToUtf8(job.documentName), StateName(job.state),
                            std::to_string(job.pages), std::to_string(job.bytes), LocalTime(job.submitted),
                            job.output.empty() ? "-" : ToUtf8(job.output)});
        }
    }
    // Only the heading is left, so no job was found.
    if (rows.size() == 1) {
        std::cout << "no jobs\n";
        return kExitOk;
    }
    PrintTable(rows, std::cout);
    return kExitOk;
}

constexpr std::string_view kCancelHelp =
    "usage: ktr cancel PRINTER JOB [-q]\n"
    "\n"
    "Cancels job JOB of PRINTER while it is being spooled: its output is thrown\n"
    "away and the process printing it stops at its next write. A job that has\n"
    "ended cannot be cancelled. Your own jobs, or any job of a printer you may\n"
    "administer.\n";

// Looks the job up before cancelling it, so that an unknown job and one that has ended get
// different messages.
int Cancel(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("cancel", kCancelHelp, args, {}, 2, 2, code);
    if (!parsed) return code;
    std::u16string name;
    std::string error;
    if (!ParseName(parsed->positional[0], "the printer name", name, error)) return UsageError("cancel", error);
    std::int64_t id = 0;
    // Job numbers start at 1 here, so 0 is a usage error. The upper bound makes the cast to 32
    // bits below lossless.
    if (!ParseInteger(parsed->positional[1], 1, UINT32_MAX, id)) {
        return UsageError("cancel", "JOB must be a job number from 1 to " + std::to_string(UINT32_MAX));
    }
    OpenedPrinter printer(name, port::PrinterAccess::Use);
    if (!printer) return Failure("cancel", port::LastError());
    const auto jobId = static_cast<std::uint32_t>(id);
    port::JobInfo job;
    if (!port::GetJob(printer.get(), jobId, job)) return Failure("cancel", port::LastError());
    // This check is there for the clearer message, which says how the job ended. The job can still
    // end between here and CancelJob, and then the result of that call decides.
    if (job.state != port::JobState::Spooling) {
        return Failure("cancel", "job " + std::to_string(jobId) + " of '" + ToUtf8(name) + "' has ended (" +
                                     StateName(job.state) + "); nothing to cancel");
    }
    if (!port::CancelJob(printer.get(), jobId)) return Failure("cancel", port::LastError());
    // -q drops only this confirmation; the exit code is the same.
    if (!parsed->quiet) std::cout << "cancelled job " << jobId << " of '" << ToUtf8(name) << "'\n";
    return kExitOk;
}

} // namespace

// As const objects these two would be local to this file; the extern declarations let other files
// refer to them.
extern const Command kJobsCommand;
const Command kJobsCommand = {"jobs", "list the jobs of a printer or of all", kJobsHelp, Jobs};
extern const Command kCancelCommand;
const Command kCancelCommand = {"cancel", "cancel a job that is being spooled", kCancelHelp, Cancel};

} // namespace ktr::tool
