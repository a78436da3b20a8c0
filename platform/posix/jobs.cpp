// Jobs: the record each spooler document leaves in the store, and the
// document's bytes on their way to the printer's port.
#include "platform/posix/jobs.h"

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <ctime>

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

// Writes the final state together with the size and page count, which until then are kept only in
// the open document. A job whose row is gone matches nothing, and that still counts as success.
bool SetState(PrinterState& printer, const OpenDocument& document, JobState state) {
    Transaction tx(*printer.db);
    if (!tx.ok()) return false;
    Statement u(*printer.db, "UPDATE jobs SET state = ?1, size = ?2, pages = ?3 WHERE id = ?4");
    u.Bind(1, static_cast<std::int64_t>(state))
        .Bind(2, static_cast<std::int64_t>(document.written))
        .Bind(3, std::int64_t{document.pages})
        .Bind(4, std::int64_t{document.jobId});
    return u.Next() != Statement::Step::Error && tx.Commit();
}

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
    // Moving the document out frees the handle at once, whatever the store answers below.
    auto document = std::move(printer.document);
    document->writer->Abandon();
    const auto error = LastError(); // keep the reason the caller is about to report
    // The result is ignored: the document is over in any case, and the caller reports the earlier
    // failure.
    SetState(printer, *document, state);
    Fail(error);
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
// store of the first layout has no pages, output or process yet.
constexpr int kJobColumnCount = 9;
// The fixed columns take positions 0 to 8, so `extra` is at position kJobColumnCount. The order
// must match the positions ReadJob uses.
std::string JobColumns(const Database& db, std::string_view extra, std::string_view where) {
    const bool current = db.schemaVersion() >= 2;
    // Constants stand in for the columns an older store lacks, so the positions stay the same for
    // both layouts.
    return std::string("SELECT id, document, data_type, owner, state, size, submitted, ") +
           (current ? "pages, output" : "0, ''") + ", " + std::string(extra) + " FROM jobs " + std::string(where);
}

// The statement must stand on a row of a JobColumns query. devMode is left empty, as only GetJob
// fetches it.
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
    return job;
}

} // namespace

void AbandonDocument(PrinterState& printer) {
    // Without an open document this does nothing, so it may be called more than once.
    if (!printer.document) return;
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
    // Only a job still spooling is changed. For a finished one the update matches no row, its
    // state stays as it was, and the call still succeeds.
    Statement u(*p->db, "UPDATE jobs SET state = ?1 WHERE id = ?2 AND state = ?3");
    u.Bind(1, static_cast<std::int64_t>(JobState::Cancelled))
        .Bind(2, std::int64_t{jobId})
        .Bind(3, static_cast<std::int64_t>(JobState::Spooling));
    if (u.Next() == Statement::Step::Error || !tx.Commit()) return false;
    // A document of this handle stops at once; one of another handle or
    // process at its next write.
    if (p->document && p->document->jobId == jobId) {
        // Runs after the commit, so the output is dropped only once the cancellation is stored.
        p->document->writer->Abandon();
        p->document.reset();
    }
    return true;
}

// Returns the job number, or 0 on failure. The document is attached to the handle only at the very
// end, so a failure at any step leaves the handle without one.
std::uint32_t StartDocument(PrinterHandle printer, std::u16string_view documentName, std::u16string_view dataType) {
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
        // Name and ports are read afresh from the store rather than from the handle, so changes
        // made since it was opened count.
        target = PortTarget{FirstPort(q.Text(1)), q.Text(0), p->db->folder()};
        devMode = q.Blob(2);
    }
    // A new job is the first change a printing process makes.
    if (!p->db->PrepareToWrite()) return 0;

    Transaction tx(*p->db);
    if (!tx.ok()) return 0;
    // The job starts with the printer's device mode; the document's own
    // comes with SetJob.
    Statement insert(*p->db,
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
    const auto id = sqlite3_last_insert_rowid(p->db->raw());
    // Job numbers are handed out as 32-bit values with 0 meaning failure, so 4294967295 is the
    // last usable one. Returning here rolls the insert back.
    if (id <= 0 || id > UINT32_MAX) {
        Fail("the store has run out of job numbers");
        return 0;
    }
    // The port is opened inside the transaction: one that cannot take the
    // document leaves no job behind (the insert is rolled back).
    target.jobId = static_cast<std::uint32_t>(id);
    auto writer = OpenPortWriter(target);
    if (!writer) return 0;
    Statement output(*p->db, "UPDATE jobs SET output = ?1 WHERE id = ?2");
    output.Bind(1, writer->Destination()).Bind(2, id);
    if (output.Next() == Statement::Step::Error) return 0;
    // Skipping 1000 finished jobs from the newest finds the first one to drop. With finished jobs
    // 1 to 1005 that is job 5, so 1 to 5 go and 1000 stay. With 1000 or fewer the inner query is
    // empty and nothing is deleted. The new job is still spooling, so it is neither counted nor
    // removed.
    Statement prune(*p->db,
                    "DELETE FROM jobs WHERE printer_id = ?1 AND state <> ?2 AND id <= "
                    "(SELECT id FROM jobs WHERE printer_id = ?1 AND state <> ?2 ORDER BY id DESC LIMIT 1 OFFSET ?3)");
    prune.Bind(1, p->printerId).Bind(2, static_cast<std::int64_t>(JobState::Spooling)).Bind(3, kFinishedJobsKept);
    if (prune.Next() == Statement::Step::Error) return 0;
    // Without the commit there is no job record, so the opened output is given up too.
    if (!tx.Commit()) {
        writer->Abandon();
        return 0;
    }

    auto open = std::make_unique<OpenDocument>();
    open->jobId = static_cast<std::uint32_t>(id);
    open->writer = std::move(writer);
    // Counting from now, the first look at the store comes 250 ms after the start at the earliest.
    open->lastCancelCheck = std::chrono::steady_clock::now();
    p->document = std::move(open);
    return static_cast<std::uint32_t>(id);
}

bool WriteDocument(PrinterHandle printer, const void* data, std::uint32_t size, std::uint32_t* written) {
    // Cleared first, so each failure reports zero bytes; a success reports the full size.
    if (written) *written = 0;
    auto p = FindPrinter(printer);
    if (!p) return false;
    if (!p->document) return Fail("no document is open on this handle");
    if (size > 0 && !data) return Fail("no bytes to write");
    auto& document = *p->document;
    const auto now = std::chrono::steady_clock::now();
    // Spares the store a query per write: with writes at 100, 200 and 300 ms after the last check,
    // only the third one looks.
    if (now - document.lastCancelCheck >= kCancelCheckInterval) {
        document.lastCancelCheck = now;
        bool failed = false;
        const auto state = CurrentState(*p, document.jobId, failed);
        // A store error here does not stop the document; the next check or EndDocument asks again.
        // A removed job gives nullopt, which also differs from Spooling.
        if (!failed && state != JobState::Spooling) {
            Fail("job " + std::to_string(document.jobId) + (state ? " was cancelled" : " has been removed"));
            // The state is left alone, because the store already holds the cancellation or has no
            // such job.
            document.writer->Abandon();
            p->document.reset();
            return false;
        }
    }
    if (!document.writer->Write({static_cast<const std::uint8_t*>(data), size})) {
        DropDocument(*p, JobState::Failed);
        return false;
    }
    document.written += size;
    if (written) *written = size;
    return true;
}

// Asks the store once more, without regard to the check interval, so a cancellation since the last
// write still stops the output.
bool EndDocument(PrinterHandle printer) {
    auto p = FindPrinter(printer);
    if (!p) return false;
    if (!p->document) return Fail("no document is open on this handle");
    const auto jobId = p->document->jobId;
    bool failed = false;
    const auto state = CurrentState(*p, jobId, failed);
    // Unlike in WriteDocument, a store error ends the document here, since no later check could
    // catch a cancellation.
    if (failed) {
        DropDocument(*p, JobState::Failed);
        return false;
    }
    if (state != JobState::Spooling) {
        // Cancelled meanwhile: the output is dropped, as asked.
        p->document->writer->Abandon();
        p->document.reset();
        if (state) return true;
        return Fail("job " + std::to_string(jobId) + " has been removed with its printer");
    }
    // The job counts as printed only once the writer has finished; a failure here is recorded as
    // Failed instead.
    if (!p->document->writer->Finish()) {
        DropDocument(*p, JobState::Failed);
        return false;
    }
    // Detached before the record is written, so the handle can take a new document even if the
    // store refuses the update.
    const auto done = std::move(p->document);
    return SetState(*p, *done, JobState::Printed);
}

} // namespace ktr::port
