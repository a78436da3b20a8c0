// Jobs and spooler documents: the job record, and the document's bytes
// reaching a file port whole or not at all.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <set>

#include "platform/posix/tests/store_fixture.h"

namespace ktr::test {
namespace {

using JobsTest = StoreTest;

// Names come back without their folder and sorted, since a directory iterator gives no fixed
// order. Subfolders are not entered: "out" would show up as one name and its files not at all.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

// Counts the jobs of all printers through a connection of its own, so the number does not come
// from the code under test. If the open or the prepare fails there is no row and -1 is returned,
// which cannot pass for an empty table: a caller expecting one more job would compare -1 with 0
// and fail.
std::int64_t CountJobs(const std::filesystem::path& db) {
    sqlite3* raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw, "SELECT count(*) FROM jobs", -1, &stmt, nullptr);
    std::int64_t count = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW) count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return count;
}

// A short write counts as a failure too: for a piece of 4 bytes the call must succeed and also
// report 4.
bool Write(port::PrinterHandle printer, const std::vector<std::uint8_t>& bytes) {
    std::uint32_t written = 0;
    return port::WriteDocument(printer, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written) &&
           written == bytes.size();
}

// The port is changed by removing the printer and adding it again under the same name. Handles
// opened earlier belong to the removed printer, so open a Printer after this call, not before. A
// failed ASSERT returns from this helper only, not from the test that called it.
void SetPort(const std::u16string& portName) {
    ASSERT_TRUE(port::DeletePrinter(StoreTest::kPrinter));
    ASSERT_TRUE(AddPrinterOn(StoreTest::kPrinter, portName)) << port::LastError();
}

TEST_F(JobsTest, JobRecordStartsWithPrinterDeviceModeAndCanBeUpdated) {
    Printer admin(kPrinter, port::PrinterAccess::Administer);
    // This has to come before the document is started: the job is expected to begin with these
    // four bytes although StartDocument is not given them.
    ASSERT_TRUE(port::SetPrinterDevMode(admin.get(), Bytes({1, 2, 3, 4})));
    Printer user(kPrinter, port::PrinterAccess::Use);
    const auto id = port::StartDocument(user.get(), u"// *** Setting Command *** //", u"RAW");
    ASSERT_NE(id, 0u) << port::LastError();

    port::JobInfo job;
    ASSERT_TRUE(port::GetJob(user.get(), id, job));
    EXPECT_EQ(job.id, id);
    EXPECT_EQ(job.documentName, u"// *** Setting Command *** //");
    EXPECT_EQ(job.dataType, u"RAW");
    EXPECT_FALSE(job.owner.empty());
    EXPECT_EQ(job.devMode, Bytes({1, 2, 3, 4}));

    // The owner may change the job through a handle opened for use.
    job.documentName = u"Labels";
    job.dataType = u"NT EMF 1.008";
    // The new mode is 1384 bytes where the old one was 4, so the update must replace the length as
    // well as the content.
    job.devMode = std::vector<std::uint8_t>(1384, 0x42);
    ASSERT_TRUE(port::SetJob(user.get(), job)) << port::LastError();
    port::JobInfo again;
    // Read through the other handle, which shows that the change is in the job record and not just
    // in what the first handle holds.
    ASSERT_TRUE(port::GetJob(admin.get(), id, again));
    EXPECT_EQ(again.documentName, u"Labels");
    EXPECT_EQ(again.dataType, u"NT EMF 1.008");
    EXPECT_EQ(again.devMode, job.devMode);
    EXPECT_EQ(again.owner, job.owner);

    // Only one job has been started, so the next number belongs to none.
    EXPECT_FALSE(port::GetJob(user.get(), id + 1, again));
    EXPECT_TRUE(port::EndDocument(user.get()));
    // The record stays after the document ends.
    EXPECT_TRUE(port::GetJob(user.get(), id, again));
}

// A job number counts only together with the printer of the handle it is used on. The second
// handle has administer access, so the refusals come from the job belonging elsewhere and not from
// missing rights.
TEST_F(JobsTest, JobsOfOnePrinterAreNotSeenThroughAnother) {
    ASSERT_TRUE(AddPrinterOn(u"Other"));
    Printer a(kPrinter, port::PrinterAccess::Use);
    Printer b(u"Other", port::PrinterAccess::Administer);
    const auto id = port::StartDocument(a.get(), u"doc", u"RAW");
    ASSERT_NE(id, 0u);
    port::JobInfo job;
    EXPECT_FALSE(port::GetJob(b.get(), id, job));
    // The number is filled in by hand because the failed GetJob gives no record to start from.
    job.id = id;
    EXPECT_FALSE(port::SetJob(b.get(), job));
    EXPECT_FALSE(port::CancelJob(b.get(), id));
}

TEST_F(JobsTest, DocumentReachesFileWholeAndExact) {
    Printer printer(kPrinter, port::PrinterAccess::Use);
    // Collects each byte in the order it is written: 100 pieces of 4 bytes and one band of 200000
    // make 200400 in the end.
    std::vector<std::uint8_t> expected;
    ASSERT_NE(port::StartDocument(printer.get(), u"doc", u"RAW"), 0u);
    // Small pieces and one larger than any buffer.
    for (int i = 0; i < 100; ++i) {
        // The second byte is the piece's number, so a lost, repeated or swapped piece changes the
        // result. The 0 and 0xFF show that the data is not handled as text.
        const auto piece = Bytes({0x1B, i, 0, 0xFF});
        ASSERT_TRUE(Write(printer.get(), piece));
        expected.insert(expected.end(), piece.begin(), piece.end());
    }
    std::vector<std::uint8_t> band(200000);
    // The cast keeps the low 8 bits: index 36 gives 252 and index 37 gives 259 - 256 = 3. The
    // pattern repeats only after 256 bytes, so a shift by any other distance shows up.
    for (std::size_t i = 0; i < band.size(); ++i) band[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(Write(printer.get(), band));
    expected.insert(expected.end(), band.begin(), band.end());
    // An empty write is accepted with neither data nor a place for the count, and it must add
    // nothing to the output.
    ASSERT_TRUE(port::WriteDocument(printer.get(), nullptr, 0, nullptr));
    // The output name may appear only once the document has ended, so this check must stay ahead
    // of EndDocument.
    EXPECT_FALSE(std::filesystem::exists(output()));
    ASSERT_TRUE(port::EndDocument(printer.get())) << port::LastError();
    EXPECT_EQ(ReadFile(output()), expected);
    // Nothing but the store and the output is left in the folder.
    for (const auto& name : FilesIn(store_.folder())) {
        // rfind with position 0 tests for a prefix. It lets through the database and the files
        // SQLite may keep beside it under the same name with a suffix, such as a journal.
        EXPECT_TRUE(name.string().rfind("store.db", 0) == 0 || name == "label.prn") << name;
    }
}

TEST_F(JobsTest, DocumentNotEndedLeavesPreviousOutput) {
    // An earlier output gives the dropped document something to damage; its bytes differ from the
    // 'n' written below, so even a partial overwrite would be seen.
    WriteFile(output(), Bytes({'o', 'l', 'd'}));
    {
        // The block limits the life of the handle. The checks after it depend on the handle being
        // closed by then, with EndDocument not called.
        Printer printer(kPrinter, port::PrinterAccess::Use);
        const auto id = port::StartDocument(printer.get(), u"doc", u"RAW");
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(Write(printer.get(), std::vector<std::uint8_t>(100000, 'n')));
        // Closing the handle drops the open document.
    }
    EXPECT_EQ(ReadFile(output()), Bytes({'o', 'l', 'd'}));
    for (const auto& name : FilesIn(store_.folder())) EXPECT_EQ(name.string().find(".tmp"), std::string::npos);
}

TEST_F(JobsTest, WriterKilledMidDocumentLeavesPreviousOutput) {
    WriteFile(output(), Bytes({'o', 'l', 'd'}));
    // The pipe carries one byte from child to parent, telling that a document is really under way.
    // Without it the kill could come before anything was written and the test would prove nothing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // The child opens its own handle after the fork. An SQLite connection must not be carried
        // across a fork, so do not move this above it.
        auto printer = port::OpenPrinter(kPrinter, port::PrinterAccess::Use);
        // _exit leaves at once, without running exit handlers or flushing output buffers copied
        // from the parent. The child must never return into the test framework, or the remaining
        // tests would run twice.
        if (!printer || port::StartDocument(printer, u"doc", u"RAW") == 0) _exit(1);
        const std::vector<std::uint8_t> chunk(65536, 'n');
        bool told = false;
        // The loop has no normal end, so the child is still inside its document when the signal
        // arrives.
        for (;;) {
            std::uint32_t written = 0;
            if (!port::WriteDocument(printer, chunk.data(), 65536, &written)) _exit(1);
            if (!told) {
                // Sent only after a chunk was accepted, so the job exists by then. If the byte
                // could not be written, told stays false and the next round tries again.
                told = write(ready[1], "x", 1) == 1;
            }
        }
    }
    // The parent must give up its copy of the write end. Otherwise, if the child left early, the
    // read below would wait forever instead of returning 0 and failing the ASSERT.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // SIGKILL cannot be caught, so no destructor or other cleanup runs in the child.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that left through _exit(1) would not count as signalled, so this confirms that it
    // was stopped while writing and did not fail by itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(output()), Bytes({'o', 'l', 'd'}));

    // The killed job is left spooling with its temporary file, until the
    // store is next opened to be changed: then it is marked failed and the
    // file is removed.
    const auto leftovers = [&] {
        int count = 0;
        // The comparison adds 1 for each matching name and 0 for the others. The folder is listed
        // anew on each call, so the count can be compared before and after the cleanup.
        for (const auto& name : FilesIn(store_.folder())) count += name.string().find(".ktr-") != std::string::npos;
        return count;
    };
    EXPECT_EQ(leftovers(), 1);
    // Opening for use and listing the jobs change nothing in the store, so the dead job must still
    // read as spooling here.
    Printer reader(kPrinter, port::PrinterAccess::Use);
    auto jobs = port::EnumJobs(reader.get());
    ASSERT_TRUE(jobs && jobs->size() == 1);
    EXPECT_EQ(jobs->front().state, port::JobState::Spooling);
    // Adding a different printer is enough of a change. The killed job belongs to the first
    // printer, so the cleanup is not limited to the printer being worked on.
    ASSERT_TRUE(AddPrinterOn(u"Another")) << port::LastError();
    jobs = port::EnumJobs(reader.get());
    ASSERT_TRUE(jobs && jobs->size() == 1);
    EXPECT_EQ(jobs->front().state, port::JobState::Failed);
    EXPECT_EQ(leftovers(), 0);
    // The cleanup must discard the partial data, not move it into place as the output.
    EXPECT_EQ(ReadFile(output()), Bytes({'o', 'l', 'd'}));
}

TEST_F(JobsTest, PortKinds) {
    // The folder has to exist before the ports are set, because a port in a missing folder is
    // refused when its printer is added, as checked further down.
    std::filesystem::create_directory(store_.folder() / "out");
    struct Case {
        std::u16string port;
        std::filesystem::path file; // empty: the port cannot take documents
    };
    const auto folder = store_.folder();
    // The prefix is taken in either case and may be left out when a path is given. In a list of
    // ports the file is used and the USB port after it does not get in the way.
    const Case cases[] = {
        {u"FILE:" + FromPath(folder / "out" / "a.prn"), folder / "out" / "a.prn"},
        {u"file:" + FromPath(folder / "out" / "b.prn") + u", USB001", folder / "out" / "b.prn"},
        {FromPath(folder / "out" / "c.prn"), folder / "out" / "c.prn"},
        // A bare file port keeps each job beside the store (the job number
        // is filled in below).
        {u"FILE:", folder / "output" / "KTR Test" / "job-"},
        {u"USB001", {}},
        {u"sim:ktr", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.port));
        SetPort(c.port);
        Printer printer(kPrinter, port::PrinterAccess::Use);
        // Taken before the start, since a refused start is also expected to add a job. The earlier
        // rounds have left jobs of their own, so only the difference means anything.
        const auto jobsBefore = CountJobs(store_.database());
        const auto id = port::StartDocument(printer.get(), u"doc", u"RAW");
        if (c.file.empty()) {
            EXPECT_EQ(id, 0u);
            EXPECT_FALSE(port::LastError().empty());
            // The job is kept, failed, with the reason.
            EXPECT_EQ(CountJobs(store_.database()), jobsBefore + 1);
            const auto jobs = port::EnumJobs(printer.get());
            ASSERT_TRUE(jobs && !jobs->empty());
            EXPECT_EQ(jobs->back().state, port::JobState::Failed);
            // The message is read after the jobs were listed, so this also relies on a successful
            // EnumJobs leaving the last error as it was.
            EXPECT_EQ(ToUtf8(jobs->back().reason), port::LastError());
            continue;
        }
        ASSERT_NE(id, 0u) << port::LastError();
        ASSERT_TRUE(Write(printer.get(), Bytes({1, 2, 3})));
        ASSERT_TRUE(port::EndDocument(printer.get())) << port::LastError();
        auto file = c.file;
        // The job number is known only after the start: for job 7 the placeholder "job-" becomes
        // "job-7.prn" in the same folder.
        if (file.filename() == "job-") file.replace_filename("job-" + std::to_string(id) + ".prn");
        EXPECT_EQ(ReadFile(file), Bytes({1, 2, 3}));
        port::JobInfo job;
        ASSERT_TRUE(port::GetJob(printer.get(), id, job));
        EXPECT_EQ(job.output, FromPath(file));
        EXPECT_EQ(job.bytes, 3u);
    }
    // A port that can never take a document is refused when the printer is
    // added; a relative one is kept absolute.
    for (const auto& refused : {u"FILE:" + FromPath(folder / "missing" / "d.prn"),
                                u"FILE:" + FromPath(folder / "out") + u"/", FromPath(folder / "out")}) {
        SCOPED_TRACE(ToUtf8(refused));
        port::NewPrinter p;
        p.name = u"Refused";
        p.portName = refused;
        EXPECT_FALSE(port::AddPrinter(p));
        EXPECT_NE(port::LastError().find("port"), std::string::npos) << port::LastError();
    }
    const auto previous = std::filesystem::current_path();
    // A relative port is resolved against the folder that is current when the printer is added.
    // The old folder is restored right after that, so the absolute path read below cannot come
    // from a later lookup.
    std::filesystem::current_path(folder);
    SetPort(u"out/e.prn, USB001");
    std::filesystem::current_path(previous);
    Printer relative(kPrinter, port::PrinterAccess::Use);
    port::PrinterInfo2 info;
    ASSERT_TRUE(port::GetPrinterInfo(relative.get(), info));
    // Only the file part is made absolute; the rest of the port list is kept as it was given.
    EXPECT_EQ(info.portName, FromPath(folder / "out" / "e.prn") + u", USB001");
    // Unlike the refused ports above, this one is accepted when the printer is added, and only
    // starting a document on it fails.
    SetPort(u"USB001");
    Printer printer(kPrinter, port::PrinterAccess::Use);
    EXPECT_EQ(port::StartDocument(printer.get(), u"doc", u"RAW"), 0u);
    EXPECT_NE(port::LastError().find("'USB001'"), std::string::npos) << port::LastError();
}

TEST_F(JobsTest, EveryPrinterKeepsItsOwnJobFiles) {
    // Names that once shared one file: non-ASCII names, and one so long
    // that a file named after it would pass the 255-byte limit.
    std::u16string longName;
    // The character takes 3 bytes in UTF-8, so the name has 80 * 3 = 240 bytes. That leaves 15
    // before the limit for whatever is added to it.
    for (int i = 0; i < 80; ++i) longName += u'\u6807';
    // "a/b" holds a path separator, and "a_b" is what it would become if the slash were simply
    // replaced, so the two must still be told apart.
    const std::u16string names[] = {u"\u6807\u7B7E", u"\u6253\u5370", u"a/b", u"a_b", longName};
    std::set<std::filesystem::path> outputs;
    for (const auto& name : names) {
        SCOPED_TRACE(ToUtf8(name));
        ASSERT_TRUE(AddPrinterOn(name)) << port::LastError();
        Printer printer(name, port::PrinterAccess::Use);
        // Two jobs for each of the five names must give ten different files. Each holds its own
        // job index, 0 or 1, so a file overwritten by the second job would be noticed.
        for (int job = 0; job < 2; ++job) {
            const auto id = port::StartDocument(printer.get(), u"doc", u"RAW");
            ASSERT_NE(id, 0u) << port::LastError();
            ASSERT_TRUE(Write(printer.get(), Bytes({job})));
            ASSERT_TRUE(port::EndDocumentPage(printer.get()));
            ASSERT_TRUE(port::EndDocument(printer.get())) << port::LastError();
            port::JobInfo info;
            ASSERT_TRUE(port::GetJob(printer.get(), id, info));
            EXPECT_EQ(info.pages, 1u);
            EXPECT_EQ(info.state, port::JobState::Printed);
            const std::filesystem::path file(ToUtf8(info.output));
            EXPECT_EQ(ReadFile(file), Bytes({job}));
            EXPECT_LE(file.parent_path().filename().string().size(), 255u);
            // The slash in "a/b" must not create a further level: each printer has exactly one
            // folder directly below "output".
            EXPECT_EQ(file.parent_path().parent_path(), store_.folder() / "output");
            // insert reports false in second when the path is already in the set, that is, when
            // two jobs shared a file.
            EXPECT_TRUE(outputs.insert(file).second) << file;
        }
    }
    // The first two keep their names as they are.
    EXPECT_TRUE(std::filesystem::exists(store_.folder() / "output" / "\u6807\u7B7E"));
}

// The history: the newest finished jobs of a printer are kept, and the
// files the store kept for older ones go with them; a file the port names
// is the person's own.
TEST_F(JobsTest, TheHistoryDropsTheOldestFinishedJobsWithTheirKeptFiles) {
    SetPort(u"FILE:");
    // The two files differ in where they lie: this one is below the store's "output" folder, the
    // other is outside it. Their rows are otherwise alike, so the place decides which file may be
    // removed.
    const auto kept = store_.folder() / "output" / "old-job.prn";
    const auto own = store_.folder() / "mine.prn";
    std::filesystem::create_directories(kept.parent_path());
    WriteFile(kept, Bytes({1}));
    WriteFile(own, Bytes({2}));
    {
        // A thousand finished jobs, the two oldest with outputs.
        sqlite3* raw = nullptr;
        sqlite3_open(store_.database().c_str(), &raw);
        std::string sql = "BEGIN;";
        // The SELECT inserts one row per printer, so the thousand is right only while the store
        // holds a single printer. All rows carry the same submitted time, and the order of
        // insertion makes i = 0 the oldest.
        for (int i = 0; i < 1000; ++i) {
            const std::string output = i == 0 ? kept.string() : i == 1 ? own.string() : "";
            sql +=
                "INSERT INTO jobs (printer_id, document, data_type, owner, state, submitted, output) "
                "SELECT id, 'old', 'RAW', 'someone', 2, 0, '" +
                output + "' FROM printers;";
        }
        sql += "COMMIT;";
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }
    Printer printer(kPrinter, port::PrinterAccess::Use);
    const auto id = port::StartDocument(printer.get(), u"new", u"RAW");
    ASSERT_NE(id, 0u) << port::LastError();
    ASSERT_TRUE(port::EndDocument(printer.get()));
    // A thousand were finished when it started: none was dropped yet.
    auto jobs = port::EnumJobs(printer.get());
    ASSERT_TRUE(jobs);
    // The 1000 inserted jobs and the new one.
    EXPECT_EQ(jobs->size(), 1001u);
    EXPECT_TRUE(std::filesystem::exists(kept));
    // The next job drops the oldest, and the file kept for it.
    const auto open = port::StartDocument(printer.get(), u"open", u"RAW");
    ASSERT_NE(open, 0u) << port::LastError();
    jobs = port::EnumJobs(printer.get());
    ASSERT_TRUE(jobs);
    // At this start 1001 jobs were finished, one over the thousand, so i = 0 went. 1000 finished
    // jobs and the open one remain.
    EXPECT_EQ(jobs->size(), 1001u);
    EXPECT_FALSE(std::filesystem::exists(kept));
    // The row for this file, i = 1, is still in the history at this point. The same check after
    // the purge is the one made with its row gone.
    EXPECT_TRUE(std::filesystem::exists(own));

    // Purging drops every finished job and its kept file, not one still open.
    const auto purged = port::PurgeJobs(printer.get());
    ASSERT_TRUE(purged) << port::LastError();
    // Of the 1001 jobs listed before, all but the open one.
    EXPECT_EQ(*purged, 1000u);
    jobs = port::EnumJobs(printer.get());
    ASSERT_TRUE(jobs);
    ASSERT_EQ(jobs->size(), 1u);
    EXPECT_EQ(jobs->front().id, open);
    EXPECT_TRUE(std::filesystem::exists(own));
    port::JobInfo info;
    EXPECT_FALSE(port::GetJob(printer.get(), id, info));
    // The purge must leave the open document usable, so its handle can still end it.
    EXPECT_TRUE(port::EndDocument(printer.get()));
}

TEST_F(JobsTest, AJobIsFoundByItsNumberAndTellsWhatThePrinterTook) {
    Printer printer(kPrinter, port::PrinterAccess::Use);
    const auto id = port::StartDocument(printer.get(), u"doc", u"RAW");
    ASSERT_NE(id, 0u) << port::LastError();
    // The lookup needs only the number and no printer handle, and gives back the name of the
    // printer the job belongs to.
    EXPECT_EQ(port::JobPrinter(id), std::optional<std::u16string>(kPrinter));
    EXPECT_FALSE(port::JobPrinter(id + 100));
    EXPECT_NE(port::LastError().find("no job " + std::to_string(id + 100)), std::string::npos);
    // Progress is set while the document is still open. The reason given here is replaced by the
    // one from AbortDocument below, so a job holds one reason at a time.
    ASSERT_TRUE(port::SetJobProgress(printer.get(), id, 2, u"the printer is stopped: paper out"));
    port::JobInfo info;
    ASSERT_TRUE(port::GetJob(printer.get(), id, info));
    EXPECT_EQ(info.pagesTaken, 2u);
    EXPECT_EQ(info.reason, u"the printer is stopped: paper out");
    // A job that cannot go on is failed with its reason, not cancelled.
    ASSERT_TRUE(port::AbortDocument(printer.get(), u"page 2: not a PNG, JPEG, PNM or PDF file"));
    ASSERT_TRUE(port::GetJob(printer.get(), id, info));
    EXPECT_EQ(info.state, port::JobState::Failed);
    EXPECT_EQ(info.reason, u"page 2: not a PNG, JPEG, PNM or PDF file");
    EXPECT_FALSE(port::CancelJob(printer.get(), id + 100));
}

TEST_F(JobsTest, OneDocumentAtATimePerHandle) {
    Printer printer(kPrinter, port::PrinterAccess::Use);
    // With no document started, both writing and ending are refused.
    EXPECT_FALSE(Write(printer.get(), Bytes({1})));
    EXPECT_FALSE(port::EndDocument(printer.get()));
    const auto first = port::StartDocument(printer.get(), u"one", u"RAW");
    ASSERT_NE(first, 0u);
    // The refused second start must not disturb the first document, which is still ended normally
    // on the next line.
    EXPECT_EQ(port::StartDocument(printer.get(), u"two", u"RAW"), 0u);
    ASSERT_TRUE(port::EndDocument(printer.get()));
    const auto second = port::StartDocument(printer.get(), u"two", u"RAW");
    // Numbers grow from job to job. As the first is not 0, this also shows that the second start
    // succeeded.
    EXPECT_GT(second, first);
    EXPECT_TRUE(port::EndDocument(printer.get()));
}

TEST_F(JobsTest, CancelledJobDropsItsOutput) {
    WriteFile(output(), Bytes({'o', 'l', 'd'}));
    Printer writer(kPrinter, port::PrinterAccess::Use);
    const auto id = port::StartDocument(writer.get(), u"doc", u"RAW");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Write(writer.get(), Bytes({1, 2, 3})));
    {
        // Cancelled from elsewhere, as the status monitor does.
        Printer monitor(kPrinter, port::PrinterAccess::Use);
        ASSERT_TRUE(port::CancelJob(monitor.get(), id)) << port::LastError();
    }
    // Ending a job that was cancelled meanwhile is not an error for the writer, but its bytes must
    // not replace the old output.
    EXPECT_TRUE(port::EndDocument(writer.get()));
    EXPECT_EQ(ReadFile(output()), Bytes({'o', 'l', 'd'}));

    // A finished job stays finished.
    const auto done = port::StartDocument(writer.get(), u"doc", u"RAW");
    ASSERT_TRUE(Write(writer.get(), Bytes({4})));
    ASSERT_TRUE(port::EndDocument(writer.get()));
    // Cancelling a finished job reports success and changes nothing: the output just written
    // stays.
    EXPECT_TRUE(port::CancelJob(writer.get(), done));
    EXPECT_EQ(ReadFile(output()), Bytes({4}));
}

TEST_F(JobsTest, RemovingThePrinterFailsItsOpenDocument) {
    WriteFile(output(), Bytes({'o', 'l', 'd'}));
    Printer writer(kPrinter, port::PrinterAccess::Use);
    ASSERT_NE(port::StartDocument(writer.get(), u"doc", u"RAW"), 0u);
    ASSERT_TRUE(Write(writer.get(), Bytes({1})));
    ASSERT_TRUE(port::DeletePrinter(kPrinter));
    // Unlike a cancelled job, a document whose printer is gone fails at its end. In both cases the
    // previous output is kept.
    EXPECT_FALSE(port::EndDocument(writer.get()));
    EXPECT_EQ(ReadFile(output()), Bytes({'o', 'l', 'd'}));
}

} // namespace
} // namespace ktr::test
