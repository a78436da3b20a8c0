/*
 * Works in three passes: it collects the unfinished jobs whose process has ended, marks them
 * failed in one transaction, then has temporary files removed from their output folders. Files
 * come last, after the commit, so a pass that fails earlier removes nothing. When no such job is
 * found, no transaction is opened.
 */
#include "platform/posix/leftovers.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/jobs.h"
#include "platform/posix/ports.h"
#include "platform/posix/process_identity.h"
#include "platform/posix/store_database.h"

namespace ktr::port::posix {

bool ClearLeftovers(Database& db) {
    struct Orphan {
        std::int64_t id;
        std::string output;
    };
    std::vector<Orphan> orphans;
    {
        // Jobs with no recorded process are left out, as there is nothing to test for having
        // ended.
        Statement q(db, "SELECT id, process, output FROM jobs WHERE state IN (?1, ?2) AND process <> ''");
        q.Bind(1, static_cast<std::int64_t>(JobState::Spooling)).Bind(2, static_cast<std::int64_t>(JobState::Waiting));
        for (;;) {
            const auto step = q.Next();
            if (step == Statement::Step::Error) return false;
            if (step == Statement::Step::Done) break;
            if (ProcessHasEnded(q.Text(1))) orphans.push_back({q.Int(0), q.Text(2)});
        }
    }
    if (orphans.empty()) return true;
    Transaction tx(db);
    if (!tx.ok()) return false;
    for (const auto& orphan : orphans) {
        // Still spooling: another process may have cleared it meanwhile.
        Statement u(db,
                    "UPDATE jobs SET state = ?1, reason = 'the process printing it ended before the job did' "
                    "WHERE id = ?2 AND state IN (?3, ?4)");
        u.Bind(1, static_cast<std::int64_t>(JobState::Failed))
            .Bind(2, orphan.id)
            .Bind(3, static_cast<std::int64_t>(JobState::Spooling))
            .Bind(4, static_cast<std::int64_t>(JobState::Waiting));
        if (u.Next() == Statement::Step::Error) return false;
    }
    if (!tx.Commit()) return false;
    for (const auto& orphan : orphans) {
        const std::filesystem::path output(orphan.output);
        // Passes on the folder, /out for /out/a.pdf. An empty or relative path is skipped, since
        // it would be resolved against this process's current folder.
        if (output.is_absolute()) RemoveStaleTemporaryFiles(output.parent_path());
    }
    return true;
}

} // namespace ktr::port::posix
