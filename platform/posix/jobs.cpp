// Jobs: the record each spooler document leaves in the store, and the
// document's bytes on their way to the printer's port.
#include "platform/posix/jobs.h"

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/posix/document_copy.h"
#include "platform/posix/last_error.h"
#include "platform/posix/names.h"
#include "platform/posix/ports.h"
#include "platform/posix/process_identity.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace ktr::port::posix {

namespace {

// Finished jobs kept per printer; older ones are dropped when a new
// document starts.
constexpr std::int64_t kFinishedJobsKept = 1000;
// How often a writer looks whether its job was cancelled meanwhile.
constexpr auto kCancelCheckInterval = std::chrono::milliseconds(250);
// Without a wait handler, a job is shown waiting once its printer has taken
// nothing for this long.
constexpr auto kWaitingShown = std::chrono::seconds(1);

// The account name, from the user database first; the environment only
// when the account has no entry.
std::string CurrentUserName() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A missing entry also returns 0 but leaves `found` null, so both are tested. The name points
    // into `buffer` and is copied into the returned string before the buffer goes.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
        *found->pw_name) {
        return found->pw_name;
    }
    for (const char* variable : {"USER", "LOGNAME"}) {
        if (const char* name = std::getenv(variable); name && *name) return name;
    }
    // Gives text such as "uid 1000", so a job's owner is never empty.
    return "uid " + std::to_string(::geteuid());
}

bool SetState(PrinterState& printer, const OpenDocument& document, JobState state, const PortFailure& failure = {}) {
    Transaction tx(*printer.db);
    if (!tx.ok()) return false;
    // A printed job was taken whole; otherwise the pages taken stay as the
    // printer's reports left them.
    Statement u(*printer.db,
                "UPDATE jobs SET state = ?1, size = ?2, pages = ?3, fault = ?4, "
                "reason = CASE WHEN state = ?8 AND reason <> '' THEN reason WHEN ?5 <> '' THEN ?5 "
                "WHEN ?1 = ?6 THEN '' ELSE reason END, "
                "pages_taken = CASE WHEN ?1 = ?6 THEN ?3 ELSE pages_taken END WHERE id = ?7");
    u.Bind(1, static_cast<std::int64_t>(state))
        .Bind(2, static_cast<std::int64_t>(document.written))
        .Bind(3, std::int64_t{document.pages})
        .Bind(4, static_cast<std::int64_t>(failure.fault))
        .Bind(5, failure.reason)
        .Bind(6, static_cast<std::int64_t>(JobState::Printed))
        .Bind(7, std::int64_t{document.jobId})
        .Bind(8, static_cast<std::int64_t>(JobState::Cancelled));
    return u.Next() != Statement::Step::Error && tx.Commit();
}

// The job waits for its printer (`reason` says why), or goes on.
bool SetWaiting(PrinterState& printer, OpenDocument& document, const std::string& reason) {
    const bool waiting = !reason.empty();
    if (document.waiting == waiting && document.waitReason == reason) return true;
    Transaction tx(*printer.db);
    if (!tx.ok()) return false;
    // With how far the job has come, which ktr jobs shows meanwhile.
    Statement u(*printer.db,
                "UPDATE jobs SET state = ?1, reason = ?2, size = ?6, pages = ?7 WHERE id = ?3 AND state IN (?4, ?5)");
    u.Bind(1, static_cast<std::int64_t>(waiting ? JobState::Waiting : JobState::Spooling))
        .Bind(2, reason)
        .Bind(3, std::int64_t{document.jobId})
        .Bind(4, static_cast<std::int64_t>(JobState::Spooling))
        .Bind(5, static_cast<std::int64_t>(JobState::Waiting))
        .Bind(6, static_cast<std::int64_t>(document.written))
        .Bind(7, std::int64_t{document.pages});
    if (u.Next() == Statement::Step::Error || !tx.Commit()) return false;
    document.waiting = waiting;
    document.waitReason = reason;
    return true;
}

// Removes a dropped job's output file when it is one the store keeps for
// that job alone (the "output" folder of a bare FILE: port); a file the
// port names is the person's own and is left.
void RemoveKeptOutput(const Database& db, const std::string& output) {
    if (output.empty()) return;
    const std::filesystem::path file(output);
    const auto kept = (db.folder() / "output").lexically_normal().string() + "/";
    if (file.lexically_normal().string().rfind(kept, 0) != 0) return;
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

bool StillPrinting(std::optional<JobState> state) { return state == JobState::Spooling || state == JobState::Waiting; }

// The job's state, or nullopt when the job (or its printer) is gone.
std::optional<JobState> CurrentState(PrinterState& printer, std::uint32_t jobId, bool& failed) {
    Statement q(*printer.db, "SELECT state FROM jobs WHERE id = ?1");
    q.Bind(1, std::int64_t{jobId});
    switch (q.Next()) {
    // nullopt alone would be ambiguous, so `failed` tells a store error from a job that no longer
    // exists.
    case Statement::Step::Error: failed = true; return std::nullopt;
    case Statement::Step::Done: failed = false; return std::nullopt;
    case Statement::Step::Row: break;
    }
    failed = false;
    return static_cast<JobState>(q.Int(0));
}

// Ends the open document without output, recording why.
void DropDocument(PrinterState& printer, JobState state) {
    auto document = std::move(printer.document);
    document->writer->Abandon();
    // Keep the reason the caller is about to report.
    const auto error = LastError();
    auto failure = CurrentPortFailure();
    if (failure.fault == PortFault::None && state == JobState::Failed) failure = {PortFault::Other, error};
    SetState(printer, *document, failure.fault == PortFault::Cancelled ? JobState::Cancelled : state, failure);
    Fail(error);
    SetPortFailureJob(document->jobId);
}

// How a document's writer waits for its printer: a job cancelled meanwhile
// ends the wait; otherwise the handle's wait handler decides (without one,
// the port's own bound), and the job's record tells why it waits.
PortFault WaitForPrinter(PrinterState& printer, OpenDocument& document, const PortWait& wait, std::string& reason) {
    bool failed = false;
    const auto state = CurrentState(printer, document.jobId, failed);
    if (!failed && !StillPrinting(state)) {
        reason = "job " + std::to_string(document.jobId) + (state ? " was cancelled" : " has been removed");
        return PortFault::Cancelled;
    }
    PortFault fault = PortFault::None;
    std::string why;
    if (wait.ended) {
        if (printer.waitHandler) fault = printer.waitHandler(wait, why);
        reason = why;
        return fault;
    }
    if (printer.waitHandler) {
        fault = printer.waitHandler(wait, why);
    } else if (wait.waited >= wait.bound) {
        fault = PortFault::NoAnswer;
    } else if (wait.waited >= kWaitingShown) {
        why = wait.connected ? "the printer takes no data" : "the printer does not answer";
    }
    if (fault != PortFault::None) {
        reason = why;
        return fault;
    }
    SetWaiting(printer, document, why);
    return PortFault::None;
}

// Owners change their own jobs; anyone else needs administer access.
bool MayChangeJob(const PrinterState& printer, const std::string& owner) {
    // CanAdminister is asked only when neither the handle's access nor the owner's name settles
    // it. The name comes from the same CurrentUserName that StartDocument stored as owner.
    return printer.access == PrinterAccess::Administer || owner == CurrentUserName() || CanAdminister(printer);
}

// Reads the job's owner; fails when the job is not one of this printer's.
bool FindJob(PrinterState& printer, std::uint32_t jobId, std::string& owner) {
    // Filtering by printer as well keeps a handle from reaching another printer's jobs by number.
    Statement q(*printer.db, "SELECT owner FROM jobs WHERE id = ?1 AND printer_id = ?2");
    q.Bind(1, std::int64_t{jobId}).Bind(2, printer.printerId);
    switch (q.Next()) {
    case Statement::Step::Error: return false;
    case Statement::Step::Done: return Fail("printer " + Quoted(printer.name) + " has no job " + std::to_string(jobId));
    case Statement::Step::Row: break;
    }
    owner = q.Text(0);
    return true;
}

// The columns ReadJob reads, then `extra`, from the jobs `where` says. A
// store of the first layout has no pages, output or process yet, one of
// the second no pages taken, fault or reason.
constexpr int kJobColumnCount = 12;
std::string JobColumns(const Database& db, std::string_view extra, std::string_view where) {
    return std::string("SELECT id, document, data_type, owner, state, size, submitted, ") +
           (db.schemaVersion() >= 2 ? "pages, output" : "0, ''") + ", " +
           (db.schemaVersion() >= 3 ? "pages_taken, fault, reason" : "0, 0, ''") + ", " + std::string(extra) +
           " FROM jobs " + std::string(where);
}

JobInfo ReadJob(const Statement& q) {
    JobInfo job;
    job.id = static_cast<std::uint32_t>(q.Int(0));
    job.documentName = FromUtf8(q.Text(1));
    job.dataType = FromUtf8(q.Text(2));
    job.owner = FromUtf8(q.Text(3));
    job.state = static_cast<JobState>(q.Int(4));
    job.bytes = static_cast<std::uint64_t>(q.Int(5));
    job.submitted = q.Int(6);
    job.pages = static_cast<std::uint32_t>(q.Int(7));
    job.output = FromUtf8(q.Text(8));
    job.pagesTaken = static_cast<std::uint32_t>(q.Int(9));
    job.fault = static_cast<PortFault>(q.Int(10));
    job.reason = FromUtf8(q.Text(11));
    return job;
}

} // namespace

void AbandonDocument(PrinterState& printer) {
    if (!printer.document) return;
    // Its own port did not fail it: a failure kept from another document
    // is not its reason.
    ClearPortFailure();
    DropDocument(printer, JobState::Abandoned);
}

} // namespace ktr::port::posix

namespace ktr::port {

using namespace posix;

bool GetJob(PrinterHandle printer, std::uint32_t jobId, JobInfo& out) {
    auto p = FindPrinter(printer);
    if (!p) return false;
    Statement q(*p->db, JobColumns(*p->db, "devmode", "WHERE id = ?1 AND printer_id = ?2").c_str());
    q.Bind(1, std::int64_t{jobId}).Bind(2, p->printerId);
    switch (q.Next()) {
    case Statement::Step::Error: return false;
    case Statement::Step::Done: return Fail("printer " + Quoted(p->name) + " has no job " + std::to_string(jobId));
    case Statement::Step::Row: break;
    }
    out = ReadJob(q);
    // Position 9, the first after the fixed columns, is the devmode asked for above.
    out.devMode = q.Blob(kJobColumnCount);
    return true;
}

std::optional<std::vector<JobInfo>> EnumJobs(PrinterHandle printer) {
    auto p = FindPrinter(printer);
    if (!p) return std::nullopt;
    // NULL fills the extra column, so listing does not load every job's device mode.
    Statement q(*p->db, JobColumns(*p->db, "NULL", "WHERE printer_id = ?1 ORDER BY id").c_str());
    q.Bind(1, p->printerId);
    std::vector<JobInfo> jobs;
    for (;;) {
        switch (q.Next()) {
        // Jobs gathered so far are dropped on an error; a printer without jobs gives an empty list
        // instead.
        case Statement::Step::Error: return std::nullopt;
        case Statement::Step::Done: return jobs;
        case Statement::Step::Row: jobs.push_back(ReadJob(q)); break;
        }
    }
}

bool AbortDocument(PrinterHandle printer, std::u16string_view reason) {
    auto p = FindPrinter(printer);
    if (!p) return false;
    if (!p->document) return Fail("no document is open on this handle");
    std::string why;
    if (!CheckText(reason, "reason", why)) return false;
    auto document = std::move(p->document);
    document->writer->Abandon();
    bool failed = false;
    const auto state = CurrentState(*p, document->jobId, failed);
    // A job cancelled meanwhile stays cancelled.
    if (failed || !StillPrinting(state)) return !failed;
    return SetState(*p, *document, JobState::Failed, {PortFault::None, why});
}

bool EndDocumentPage(PrinterHandle printer) {
    auto p = FindPrinter(printer);
    if (!p) return false;
    if (!p->document) return Fail("no document is open on this handle");
    // Counted in memory only. SetState stores the number when the document is printed, fails or is
    // abandoned; a cancelled one ends without it.
    ++p->document->pages;
    return true;
}

// Changes the document name, data type and device mode only; state, owner, size and the other
// fields of `job` are ignored.
bool SetJob(PrinterHandle printer, const JobInfo& job) {
    auto p = FindPrinter(printer);
    if (!p) return false;
    std::string document, dataType;
    if (!CheckText(job.documentName, "document name", document) || !CheckText(job.dataType, "data type", dataType)) {
        return false;
    }
    Transaction tx(*p->db);
    std::string owner;
    // The owner is read inside the transaction that makes the change, so check and update see the
    // same job. Returning early leaves the transaction uncommitted.
    if (!tx.ok() || !FindJob(*p, job.id, owner) || !MayChangeJob(*p, owner)) return false;
    Statement u(*p->db, "UPDATE jobs SET document = ?1, data_type = ?2, devmode = ?3 WHERE id = ?4");
    u.Bind(1, document).Bind(2, dataType).BindBlob(3, job.devMode).Bind(4, std::int64_t{job.id});
    return u.Next() != Statement::Step::Error && tx.Commit();
}

bool CancelJob(PrinterHandle printer, std::uint32_t jobId) {
    auto p = FindPrinter(printer);
    if (!p) return false;
    Transaction tx(*p->db);
    std::string owner;
    if (!tx.ok() || !FindJob(*p, jobId, owner) || !MayChangeJob(*p, owner)) return false;
    Statement u(*p->db, "UPDATE jobs SET state = ?1, reason = ?2 WHERE id = ?3 AND state IN (?4, ?5)");
    u.Bind(1, static_cast<std::int64_t>(JobState::Cancelled))
        .Bind(2, "cancelled by " + CurrentUserName())
        .Bind(3, std::int64_t{jobId})
        .Bind(4, static_cast<std::int64_t>(JobState::Spooling))
        .Bind(5, static_cast<std::int64_t>(JobState::Waiting));
    if (u.Next() == Statement::Step::Error || !tx.Commit()) return false;
    // A document of this handle stops at once; one of another handle or
    // process at its next write, or while it waits for its printer.
    if (p->document && p->document->jobId == jobId) {
        p->document->writer->Abandon();
        p->document.reset();
    }
    return true;
}

bool SetJobProgress(PrinterHandle printer, std::uint32_t jobId, std::uint32_t pagesTaken, std::u16string_view reason) {
    auto p = FindPrinter(printer);
    if (!p) return false;
    std::string why;
    if (!CheckText(reason, "reason", why)) return false;
    if (!p->db->PrepareToWrite()) return false;
    Transaction tx(*p->db);
    std::string owner;
    if (!tx.ok() || !FindJob(*p, jobId, owner) || !MayChangeJob(*p, owner)) return false;
    Statement u(*p->db,
                "UPDATE jobs SET pages_taken = ?1, reason = CASE WHEN ?2 <> '' THEN ?2 ELSE reason END "
                "WHERE id = ?3");
    u.Bind(1, std::int64_t{pagesTaken}).Bind(2, why).Bind(3, std::int64_t{jobId});
    return u.Next() != Statement::Step::Error && tx.Commit();
}

std::optional<std::u16string> JobPrinter(std::uint32_t jobId) {
    auto db = Database::Open(StoreUse::Read);
    if (!db) return std::nullopt;
    Statement q(*db,
                "SELECT printers.name FROM jobs JOIN printers ON printers.id = jobs.printer_id WHERE jobs.id = ?1");
    q.Bind(1, std::int64_t{jobId});
    switch (q.Next()) {
    case Statement::Step::Error: return std::nullopt;
    case Statement::Step::Done: Fail("there is no job " + std::to_string(jobId)); return std::nullopt;
    case Statement::Step::Row: break;
    }
    return FromUtf8(q.Text(0));
}

std::optional<std::uint32_t> PurgeJobs(PrinterHandle printer) {
    auto p = FindPrinter(printer);
    if (!p) return std::nullopt;
    if (!p->db->PrepareToWrite()) return std::nullopt;
    std::vector<std::string> outputs;
    Transaction tx(*p->db);
    if (!tx.ok()) return std::nullopt;
    {
        Statement q(*p->db, "SELECT output FROM jobs WHERE printer_id = ?1 AND state NOT IN (?2, ?3)");
        q.Bind(1, p->printerId)
            .Bind(2, static_cast<std::int64_t>(JobState::Spooling))
            .Bind(3, static_cast<std::int64_t>(JobState::Waiting));
        for (;;) {
            const auto step = q.Next();
            if (step == Statement::Step::Error) return std::nullopt;
            if (step == Statement::Step::Done) break;
            outputs.push_back(q.Text(0));
        }
    }
    Statement d(*p->db, "DELETE FROM jobs WHERE printer_id = ?1 AND state NOT IN (?2, ?3)");
    d.Bind(1, p->printerId)
        .Bind(2, static_cast<std::int64_t>(JobState::Spooling))
        .Bind(3, static_cast<std::int64_t>(JobState::Waiting));
    if (d.Next() == Statement::Step::Error || !tx.Commit()) return std::nullopt;
    for (const auto& output : outputs) RemoveKeptOutput(*p->db, output);
    return static_cast<std::uint32_t>(outputs.size());
}

void posix::SetDocumentCopy(PrinterHandle printer, posix::DocumentCopy copy) {
    auto p = FindPrinter(printer);
    if (p) p->documentCopy = std::move(copy);
}

void SetPortWaitHandler(PrinterHandle printer, PortWaitHandler handler) {
    auto p = FindPrinter(printer);
    if (p) p->waitHandler = std::move(handler);
}

std::uint32_t StartDocument(PrinterHandle printer, std::u16string_view documentName, std::u16string_view dataType) {
    ClearPortFailure();
    auto p = FindPrinter(printer);
    if (!p) return 0;
    if (p->document) {
        Fail("a document is already open on this handle (job " + std::to_string(p->document->jobId) + ")");
        return 0;
    }
    std::string document, type;
    if (!CheckText(documentName, "document name", document) || !CheckText(dataType, "data type", type)) return 0;

    PortTarget target;
    std::vector<std::uint8_t> devMode;
    {
        // Done with before the transaction below (see Database::Configure).
        Statement q(*p->db, "SELECT name, ports, devmode FROM printers WHERE id = ?1");
        q.Bind(1, p->printerId);
        switch (q.Next()) {
        case Statement::Step::Error: return 0;
        case Statement::Step::Done: Fail("printer " + Quoted(p->name) + " has been removed"); return 0;
        case Statement::Step::Row: break;
        }
        target.port = FirstPort(q.Text(1));
        target.printerName = q.Text(0);
        target.storeFolder = p->db->folder();
        devMode = q.Blob(2);
    }
    // A new job is the first change a printing process makes.
    if (!p->db->PrepareToWrite()) return 0;

    std::int64_t id = 0;
    std::vector<std::string> dropped;
    {
        Transaction tx(*p->db);
        if (!tx.ok()) return 0;
        // The job starts with the printer's device mode; the document's own
        // comes with SetJob.
        Statement insert(
            *p->db,
            "INSERT INTO jobs (printer_id, document, data_type, owner, devmode, state, submitted, process) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        insert.Bind(1, p->printerId)
            .Bind(2, document)
            .Bind(3, type)
            .Bind(4, CurrentUserName())
            .BindBlob(5, devMode)
            .Bind(6, static_cast<std::int64_t>(JobState::Spooling))
            .Bind(7, static_cast<std::int64_t>(std::time(nullptr)))
            .Bind(8, ThisProcess());
        if (insert.Next() == Statement::Step::Error) return 0;
        id = sqlite3_last_insert_rowid(p->db->raw());
        if (id <= 0 || id > UINT32_MAX) {
            Fail("the store has run out of job numbers");
            return 0;
        }
        // The history: the newest finished jobs are kept, and the output
        // files of older ones in the store's own folder go with them.
        const char* older =
            "FROM jobs WHERE printer_id = ?1 AND state NOT IN (?2, ?3) AND id <= "
            "(SELECT id FROM jobs WHERE printer_id = ?1 AND state NOT IN (?2, ?3) "
            "ORDER BY id DESC LIMIT 1 OFFSET ?4)";
        auto bind = [&](Statement& q) {
            q.Bind(1, p->printerId)
                .Bind(2, static_cast<std::int64_t>(JobState::Spooling))
                .Bind(3, static_cast<std::int64_t>(JobState::Waiting))
                .Bind(4, kFinishedJobsKept);
        };
        {
            Statement q(*p->db, (std::string("SELECT output ") + older).c_str());
            bind(q);
            for (;;) {
                const auto step = q.Next();
                if (step == Statement::Step::Error) return 0;
                if (step == Statement::Step::Done) break;
                dropped.push_back(q.Text(0));
            }
        }
        Statement prune(*p->db, (std::string("DELETE ") + older).c_str());
        bind(prune);
        if (prune.Next() == Statement::Step::Error || !tx.Commit()) return 0;
    }
    for (const auto& output : dropped) RemoveKeptOutput(*p->db, output);

    // The port is opened once the job is recorded, outside any transaction
    // (it may wait for a printer that does not answer); a port that cannot
    // take the document fails the job, with the reason.
    auto open = std::make_unique<OpenDocument>();
    open->jobId = static_cast<std::uint32_t>(id);
    open->lastCancelCheck = std::chrono::steady_clock::now();
    target.jobId = open->jobId;
    PrinterState& state = *p;
    OpenDocument& opened = *open;
    target.wait = [&state, &opened](const PortWait& wait, std::string& reason) {
        return WaitForPrinter(state, opened, wait, reason);
    };
    open->writer = OpenPortWriter(target);
    if (!open->writer) {
        const auto error = LastError();
        auto failure = CurrentPortFailure();
        if (failure.fault == PortFault::None) failure = {PortFault::Other, error};
        SetState(*p, *open, failure.fault == PortFault::Cancelled ? JobState::Cancelled : JobState::Failed, failure);
        Fail(error);
        SetPortFailureJob(open->jobId);
        return 0;
    }
    SetWaiting(*p, *open, "");
    {
        Transaction tx(*p->db);
        if (!tx.ok()) return 0;
        Statement output(*p->db, "UPDATE jobs SET output = ?1 WHERE id = ?2");
        output.Bind(1, open->writer->Destination()).Bind(2, id);
        if (output.Next() == Statement::Step::Error || !tx.Commit()) {
            const auto error = LastError();
            open->writer->Abandon();
            SetState(*p, *open, JobState::Failed, {PortFault::Other, error});
            Fail(error);
            return 0;
        }
    }
    p->document = std::move(open);
    return static_cast<std::uint32_t>(id);
}

bool WriteDocument(PrinterHandle printer, const void* data, std::uint32_t size, std::uint32_t* written) {
    if (written) *written = 0;
    auto p = FindPrinter(printer);
    if (!p) return false;
    // A write after the port failed the document leaves that failure told.
    if (!p->document) return Fail("no document is open on this handle");
    ClearPortFailure();
    if (size > 0 && !data) return Fail("no bytes to write");
    auto& document = *p->document;
    const auto now = std::chrono::steady_clock::now();
    if (now - document.lastCancelCheck >= kCancelCheckInterval) {
        document.lastCancelCheck = now;
        bool failed = false;
        const auto state = CurrentState(*p, document.jobId, failed);
        if (!failed && !StillPrinting(state)) {
            FailPort(PortFault::Cancelled,
                     "job " + std::to_string(document.jobId) + (state ? " was cancelled" : " has been removed"));
            SetPortFailureJob(document.jobId);
            document.writer->Abandon();
            p->document.reset();
            return false;
        }
    }
    if (!document.writer->Write({static_cast<const std::uint8_t*>(data), size})) {
        DropDocument(*p, JobState::Failed);
        return false;
    }
    if (document.waiting) SetWaiting(*p, document, "");
    if (p->documentCopy) p->documentCopy({static_cast<const std::uint8_t*>(data), size});
    document.written += size;
    if (written) *written = size;
    return true;
}

bool EndDocument(PrinterHandle printer) {
    auto p = FindPrinter(printer);
    if (!p) return false;
    if (!p->document) return Fail("no document is open on this handle");
    ClearPortFailure();
    const auto jobId = p->document->jobId;
    bool failed = false;
    const auto state = CurrentState(*p, jobId, failed);
    if (failed) {
        DropDocument(*p, JobState::Failed);
        return false;
    }
    if (!StillPrinting(state)) {
        // Cancelled meanwhile: the output is dropped, as asked.
        p->document->writer->Abandon();
        p->document.reset();
        if (state) return true;
        return Fail("job " + std::to_string(jobId) + " has been removed with its printer");
    }
    if (!p->document->writer->Finish()) {
        DropDocument(*p, JobState::Failed);
        return false;
    }
    const auto done = std::move(p->document);
    return SetState(*p, *done, JobState::Printed);
}

} // namespace ktr::port
