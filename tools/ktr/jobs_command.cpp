// ktr jobs and ktr cancel: the jobs the store keeps, and cancelling those
// still printing or waiting for their printer.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "tools/ktr/arguments.h"
#include "tools/ktr/chosen_printer.h"
#include "tools/ktr/command.h"
#include "tools/ktr/stored_value.h"
#include "tools/ktr/table_text.h"

namespace ktr::tool {

namespace {

// The states a person sees: a job abandoned by its program counts as failed.
std::string StateName(port::JobState state) {
    switch (state) {
    case port::JobState::Spooling: return "printing";
    case port::JobState::Waiting: return "waiting";
    case port::JobState::Printed: return "printed";
    case port::JobState::Cancelled: return "cancelled";
    case port::JobState::Abandoned:
    case port::JobState::Failed: return "failed";
    }
    return "state " + std::to_string(static_cast<std::uint32_t>(state));
}

bool Unfinished(port::JobState state) { return state == port::JobState::Spooling || state == port::JobState::Waiting; }

std::string Reason(const port::JobInfo& job) {
    if (!job.reason.empty()) return ToUtf8(job.reason);
    if (job.state == port::JobState::Abandoned) return "the printing program ended it unfinished";
    return "-";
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
    "usage: ktr jobs [PRINTER | --all] [--state STATE] [--purge]\n"
    "\n"
    "Lists the jobs the store keeps, oldest first, of PRINTER (without it:\n"
    "KTR_PRINTER, else the default printer, else every printer), or with\n"
    "--all of every printer: id, printer, documents, state (printing, waiting, printed,\n"
    "failed, cancelled), pages the printer took of the pages sent, bytes, the\n"
    "time it was started, why it waits, failed or was cancelled, and the\n"
    "output file while it exists. A job whose process was killed is marked\n"
    "failed the next time the store is changed. The newest 1000 finished jobs\n"
    "of each printer are kept; older ones go, with the output files the store\n"
    "kept for them.\n"
    "\n"
    "  --all          the jobs of every printer\n"
    "  --state STATE  only the jobs in this state\n"
    "  --purge        remove the finished jobs (of the printers listed) and\n"
    "                 their kept output files\n";

const OptionSpec kJobsOptions[] = {{"state", true}, {"purge", false}, {"all", false}, kPrinterOption};

// PRINTER, or every printer of the store.
bool ChosenPrinters(const ParsedArguments& parsed, std::size_t at, std::vector<std::u16string>& printers,
                    std::string& error, bool& usage) {
    usage = false;
    if (parsed.positional.size() <= at) {
        const auto all = port::ListPrinters();
        if (!all) {
            error = port::LastError();
            return false;
        }
        printers = *all;
        return true;
    }
    std::u16string name;
    if (!ParseName(parsed.positional[at], "the printer name", name, error)) {
        usage = true;
        return false;
    }
    printers.push_back(name);
    return true;
}

int Jobs(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("jobs", kJobsHelp, args, kJobsOptions, 0, 1, code);
    if (!parsed) return code;
    const auto wanted = parsed->Value("state");
    if (wanted && *wanted != "printing" && *wanted != "waiting" && *wanted != "printed" && *wanted != "failed" &&
        *wanted != "cancelled") {
        return UsageError("jobs", "option --state takes printing, waiting, printed, failed or cancelled");
    }
    if (wanted && parsed->Has("purge")) return UsageError("jobs", "options --state and --purge exclude each other");
    std::vector<std::u16string> printers;
    std::string error;
    bool usage = false;
    const bool all = parsed->Has("all");
    if (all && (!parsed->positional.empty() || parsed->Has("printer"))) {
        return UsageError("jobs", "give either PRINTER or --all");
    }
    if (!all && parsed->positional.empty()) {
        // The printer of this shell or the default, as every printer
        // command has it; every printer when neither is set.
        std::u16string chosen;
        const int found = ChoosePrinter(parsed->Value("printer"), chosen, error);
        if (found == kExitFailure) return Failure("jobs", error);
        if (found == kExitOk) printers.push_back(chosen);
        if (found == kExitUsage && parsed->Has("printer")) return UsageError("jobs", error);
    } else if (parsed->Has("printer")) {
        return UsageError("jobs", "give the printer either as --printer NAME or as PRINTER");
    }
    if (printers.empty() && !ChosenPrinters(*parsed, 0, printers, error, usage))
        return usage ? UsageError("jobs", error) : Failure("jobs", error);
    if (parsed->Has("purge")) {
        std::uint32_t removed = 0;
        for (const auto& name : printers) {
            OpenedPrinter printer(name, port::PrinterAccess::Use);
            if (!printer) return Failure("jobs", port::LastError());
            const auto count = port::PurgeJobs(printer.get());
            if (!count) return Failure("jobs", port::LastError());
            removed += *count;
        }
        if (!parsed->quiet)
            std::cout << "removed " << removed << (removed == 1 ? " finished job\n" : " finished jobs\n");
        return kExitOk;
    }
    std::vector<std::vector<std::string>> rows = {
        {"ID", "PRINTER", "DOCUMENTS", "STATE", "PAGES", "BYTES", "STARTED", "REASON", "OUTPUT"}};
    for (const auto& name : printers) {
        OpenedPrinter printer(name, port::PrinterAccess::Use);
        if (!printer) return Failure("jobs", port::LastError());
        const auto jobs = port::EnumJobs(printer.get());
        if (!jobs) return Failure("jobs", port::LastError());
        for (const auto& job : *jobs) {
            const auto state = StateName(job.state);
            if (wanted && state != *wanted) continue;
            std::error_code ec;
            const std::string output = ToUtf8(job.output);
            const bool exists = !output.empty() && std::filesystem::exists(std::filesystem::path(output), ec);
            rows.push_back({std::to_string(job.id), ToUtf8(name), ToUtf8(job.documentName), state,
                            std::to_string(job.pagesTaken) + "/" + std::to_string(job.pages), std::to_string(job.bytes),
                            LocalTime(job.submitted), Reason(job), exists ? output : "-"});
        }
    }
    if (rows.size() == 1) {
        std::cout << "no jobs\n";
        return kExitOk;
    }
    PrintTable(rows, std::cout);
    return kExitOk;
}

constexpr std::string_view kCancelHelp =
    "usage: ktr cancel JOB [-q]\n"
    "       ktr cancel PRINTER JOB [-q]\n"
    "       ktr cancel --all [PRINTER] [-q]\n"
    "\n"
    "Cancels job JOB while it is printing or waiting for its printer: the\n"
    "process printing it stops, and the job is recorded cancelled with the\n"
    "pages the printer had taken. --all cancels every such job of PRINTER, or\n"
    "of every printer. A job that has ended cannot be cancelled. Your own\n"
    "jobs, or any job of a printer you may administer.\n";

const OptionSpec kCancelOptions[] = {{"all", false}};

// Cancels one job; false (with the failure said) when it cannot be.
bool CancelOne(port::PrinterHandle printer, const std::u16string& name, std::uint32_t jobId, bool quiet) {
    port::JobInfo job;
    if (!port::GetJob(printer, jobId, job)) {
        Failure("cancel", port::LastError());
        return false;
    }
    if (!Unfinished(job.state)) {
        Failure("cancel", "job " + std::to_string(jobId) + " of '" + ToUtf8(name) + "' has ended (" +
                              StateName(job.state) + "); nothing to cancel");
        return false;
    }
    if (!port::CancelJob(printer, jobId)) {
        Failure("cancel", port::LastError());
        return false;
    }
    if (!quiet) {
        std::cout << "cancelled job " << jobId << " of '" << ToUtf8(name) << "'";
        if (job.state == port::JobState::Waiting && !job.reason.empty())
            std::cout << " (it was waiting: " << ToUtf8(job.reason) << ")";
        std::cout << "\n";
    }
    return true;
}

int Cancel(Arguments args) {
    int code = 0;
    const auto parsed = ParseCommandLine("cancel", kCancelHelp, args, kCancelOptions, 0, 2, code);
    if (!parsed) return code;
    std::string error;
    if (parsed->Has("all")) {
        if (parsed->positional.size() > 1) return UsageError("cancel", "--all takes at most a PRINTER");
        std::vector<std::u16string> printers;
        bool usage = false;
        if (!ChosenPrinters(*parsed, 0, printers, error, usage))
            return usage ? UsageError("cancel", error) : Failure("cancel", error);
        std::size_t cancelled = 0;
        bool ok = true;
        for (const auto& name : printers) {
            OpenedPrinter printer(name, port::PrinterAccess::Use);
            if (!printer) return Failure("cancel", port::LastError());
            const auto jobs = port::EnumJobs(printer.get());
            if (!jobs) return Failure("cancel", port::LastError());
            for (const auto& job : *jobs) {
                if (!Unfinished(job.state)) continue;
                if (CancelOne(printer.get(), name, job.id, parsed->quiet))
                    ++cancelled;
                else
                    ok = false;
            }
        }
        if (cancelled == 0 && ok && !parsed->quiet) std::cout << "no job is printing or waiting\n";
        return ok ? kExitOk : kExitFailure;
    }
    if (parsed->positional.empty()) return UsageError("cancel", "expected JOB (or --all)");
    const std::string_view jobText = parsed->positional.back();
    std::int64_t id = 0;
    if (!ParseInteger(jobText, 1, UINT32_MAX, id)) {
        return UsageError("cancel", "JOB must be a job number from 1 to " + std::to_string(UINT32_MAX));
    }
    const auto jobId = static_cast<std::uint32_t>(id);
    std::u16string name;
    if (parsed->positional.size() == 2) {
        if (!ParseName(parsed->positional[0], "the printer name", name, error)) return UsageError("cancel", error);
    } else {
        const auto found = port::JobPrinter(jobId);
        if (!found) return Failure("cancel", port::LastError());
        name = *found;
    }
    OpenedPrinter printer(name, port::PrinterAccess::Use);
    if (!printer) return Failure("cancel", port::LastError());
    return CancelOne(printer.get(), name, jobId, parsed->quiet) ? kExitOk : kExitFailure;
}

} // namespace

extern const Command kJobsCommand;
const Command kJobsCommand = {"jobs", "list the jobs of a printer or of all", kJobsHelp, Jobs};
extern const Command kCancelCommand;
const Command kCancelCommand = {"cancel", "cancel a job that is printing or waiting", kCancelHelp, Cancel};

} // namespace ktr::tool
