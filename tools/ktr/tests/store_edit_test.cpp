// Edits of a printer's tables made from several processes at once, writers
// killed at each of their writes, and readers beside a writer: every edit
// is kept, and the store always holds a whole table, the old or the new.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"
#include "tests/support/bin_dir.h"
#include "tests/support/run_ktr.h"
#include "tests/support/temp_store.h"
#include "ui/colour/receipt_colours.h"
#include "ui/core/printer_settings.h"
#include "ui/paper/favourites.h"

namespace ktr::test {
namespace {

constexpr const char* kPrinter = "Shared";

// One of the tables edited by a ktr command, and how to see its state.
struct Table {
    const char* what;
    // The command that adds the entry `name`.
    std::function<std::vector<std::string>(const std::string& name)> add;
    // The entries' names as the store holds them now; false when the
    // table, its count and the values that belong with it disagree.
    std::function<bool(port::PrinterHandle, std::set<std::string>& names)> read;
};

bool ReadPapers(port::PrinterHandle printer, std::set<std::string>& names) {
    // One snapshot of the store for the reads of the check.
    const PrinterDataUnit unit(printer, port::DataUnit::Read);
    if (!unit.began()) return false;
    const PrinterSettings settings(printer);
    const auto count = settings.TryDword(pd::APUI_PAPERNUM);
    const auto bytes = settings.Bytes(pd::APUI_PAPERINFO);
    if (!count || !bytes || bytes->size() != *count * sizeof(PaperRecord)) return false;
    const auto papers = settings.PaperTable();
    if (!papers) return false;
    for (const auto& p : *papers) names.insert(ToUtf8(FieldText(p.paperName)));
    return true;
}

bool ReadMedia(port::PrinterHandle printer, std::set<std::string>& names) {
    // One snapshot of the store for the reads of the check.
    const PrinterDataUnit unit(printer, port::DataUnit::Read);
    if (!unit.began()) return false;
    const PrinterSettings settings(printer);
    const auto count = settings.TryDword(pd::APUI_MEDIADATACOUNT);
    const auto bytes = settings.Bytes(pd::APUI_MEDIADATA);
    if (!count || !bytes || bytes->size() != *count * sizeof(MediaRecord)) return false;
    const auto media = settings.MediaTable();
    if (!media) return false;
    for (const auto& m : *media) names.insert(ToUtf8(FieldText(m.mediaName)));
    return true;
}

bool ReadFavouriteNames(port::PrinterHandle printer, std::set<std::string>& names) {
    // One snapshot of the store for the reads of the check.
    const PrinterDataUnit unit(printer, port::DataUnit::Read);
    if (!unit.began()) return false;
    std::string error;
    const auto f = ReadFavourites(PrinterSettings(printer), error);
    if (!f) return false;
    for (std::size_t i = 0; i < f->count; ++i) {
        // Every counted slot holds a saved favourite.
        if (f->block.slots[i].inUse != favourites::kInUse || f->Name(i).empty()) return false;
        names.insert(ToUtf8(f->Name(i)));
    }
    return true;
}

bool ReadReceiptNames(port::PrinterHandle printer, std::set<std::string>& names) {
    // One snapshot of the store for the reads of the check.
    const PrinterDataUnit unit(printer, port::DataUnit::Read);
    if (!unit.began()) return false;
    const PrinterSettings settings(printer);
    const auto entries = settings.Bytes(pd::APGD_RECEIPTCOL);
    const auto labels = settings.Bytes(pd::APGD_RECEIPTCOLMSG);
    const auto modes = settings.Bytes(pd::APGD_RECEIPTCOLDEVMODE);
    const auto table = ReadReceiptColours(settings);
    // A printer set up has none (no entries, a zeroed name value).
    const std::size_t n = entries ? entries->size() / kReceiptEntryBytes : 0;
    if (n > 0 && (!labels || !modes || labels->size() != n * sizeof(ReceiptColourName) ||
                  modes->size() != n * sizeof(DevMode))) {
        return false;
    }
    if (table.size() != n) return false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Each entry's name is stored with it.
        if (table.NameOf(i).empty()) return false;
        names.insert(ToUtf8(table.NameOf(i)));
    }
    return true;
}

const Table kTables[] = {
    {"papers",
     [](const std::string& name) {
         return std::vector<std::string>{"paper", "add", kPrinter, name, "--width", "50", "--length", "30", "-q"};
     },
     ReadPapers},
    {"favourites",
     [](const std::string& name) {
         return std::vector<std::string>{"favourites", "save", kPrinter, name, "-q"};
     },
     ReadFavouriteNames},
    {"media",
     [](const std::string& name) {
         return std::vector<std::string>{"media", "add", kPrinter, name, "--kind", "1", "--yes"};
     },
     ReadMedia},
    {"receipt colours",
     [](const std::string& name) {
         // A colour of its own for each name.
         const std::string colour = "10,20," + std::to_string(static_cast<unsigned char>(name.back()));
         return std::vector<std::string>{"receipt-colours", "register", kPrinter, colour, "--patch", "0",
                                         "--name",          name,       "-q"};
     },
     ReadReceiptNames},
};

// The table's names read through a fresh handle; fails the test when the
// store cannot be opened or the table is not whole.
std::set<std::string> Names(const Table& table) {
    std::set<std::string> names;
    const auto printer = port::OpenPrinter(FromUtf8(kPrinter), port::PrinterAccess::Use);
    EXPECT_NE(printer, nullptr) << port::LastError();
    if (!printer) return names;
    EXPECT_TRUE(table.read(printer, names)) << table.what << ": the table and its counts disagree";
    port::ClosePrinter(printer);
    return names;
}

class StoreEdits : public ::testing::Test {
protected:
    void SetUp() override {
        const auto run = RunKtr(store_.folder(), {"printer", "add", kPrinter});
        ASSERT_EQ(run.code, 0) << run.err;
    }
    TempStore store_;
};

TEST_F(StoreEdits, EightProcessesEditingEachTableAtOnceKeepEveryEdit) {
    for (const auto& table : kTables) {
        SCOPED_TRACE(table.what);
        const auto before = Names(table);
        std::vector<RunningKtr> running;
        std::vector<std::string> added;
        for (int i = 1; i <= 8; ++i) {
            const std::string name = "E" + std::to_string(i);
            added.push_back(name);
            running.push_back(StartKtr(store_.folder(), name, table.add(name)));
        }
        for (auto& r : running) {
            const auto run = WaitKtr(r);
            EXPECT_EQ(run.code, 0) << run.err;
        }
        const auto after = Names(table);
        for (const auto& name : before) EXPECT_TRUE(after.count(name)) << "lost " << name;
        for (const auto& name : added) EXPECT_TRUE(after.count(name)) << "lost " << name;
    }
}

TEST_F(StoreEdits, ReadersBesideTheWritersSeeOnlyWholeTables) {
    const auto printer = port::OpenPrinter(FromUtf8(kPrinter), port::PrinterAccess::Use);
    ASSERT_NE(printer, nullptr) << port::LastError();
    for (const auto& table : kTables) {
        SCOPED_TRACE(table.what);
        std::atomic<bool> writing{true};
        int reads = 0, broken = 0, shrunk = 0;
        std::thread reader([&] {
            std::set<std::string> seen;
            // Nobody removes an entry: a read without one seen before saw
            // a half-written table or a lost edit.
            while (writing) {
                std::set<std::string> names;
                ++reads;
                if (!table.read(printer, names)) {
                    ++broken;
                    continue;
                }
                for (const auto& name : seen) shrunk += names.count(name) == 0 ? 1 : 0;
                seen = std::move(names);
            }
        });
        std::vector<RunningKtr> running;
        for (int i = 1; i <= 8; ++i) {
            const std::string name = "R" + std::to_string(i);
            running.push_back(StartKtr(store_.folder(), name, table.add(name)));
        }
        for (auto& r : running) EXPECT_EQ(WaitKtr(r).code, 0);
        writing = false;
        reader.join();
        EXPECT_GT(reads, 0);
        EXPECT_EQ(broken, 0) << "of " << reads << " reads";
        EXPECT_EQ(shrunk, 0) << "of " << reads << " reads";
    }
    port::ClosePrinter(printer);
}

// Runs ktr under strace, killed at its `n`th pwrite64 call; true when it
// was killed there (false once it finished before that many writes).
bool RunKilledAtWrite(const std::filesystem::path& folder, const std::vector<std::string>& args, int n) {
    const auto ktr = BinDir() / "ktr";
    std::vector<std::string> command{"strace",
                                     "-f",
                                     "-qq",
                                     "-o",
                                     "/dev/null",
                                     "-e",
                                     "trace=pwrite64",
                                     "-e",
                                     "inject=pwrite64:signal=KILL:when=" + std::to_string(n),
                                     ktr.string()};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (auto& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        const auto out = (folder / "strace.out").string();
        if (!freopen(out.c_str(), "w", stdout) || !freopen(out.c_str(), "a", stderr)) _exit(126);
        execvp("strace", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // strace ends with the signal that ended the program, or its code.
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL;
    return WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL;
}

bool StraceWorks(const std::filesystem::path& folder) {
    return std::system(("strace -f -qq -o /dev/null true >" + (folder / "probe").string() + " 2>&1").c_str()) == 0;
}

std::string IntegrityOf(const std::filesystem::path& database) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return result;
}

TEST_F(StoreEdits, AWriterKilledAtEachOfItsWritesLeavesTheOldOrTheNewTable) {
    if (!StraceWorks(store_.folder())) GTEST_SKIP() << "strace cannot trace here";
    // Every round starts from the same store: one added entry per table.
    for (const auto& table : kTables) {
        const auto run = RunKtr(store_.folder(), table.add("Old"));
        ASSERT_EQ(run.code, 0) << run.err;
    }
    const auto model = store_.folder() / "model.db";
    const auto wal = store_.database().string() + "-wal";
    std::filesystem::copy_file(store_.database(), model);
    if (std::filesystem::exists(wal)) std::filesystem::copy_file(wal, model.string() + "-wal");
    for (const auto& table : kTables) {
        SCOPED_TRACE(table.what);
        const auto old = Names(table);
        ASSERT_TRUE(old.count("Old"));
        int killedAt = 0;
        for (int n = 1; n < 200; ++n) {
            SCOPED_TRACE("killed at write " + std::to_string(n));
            std::filesystem::remove(wal);
            std::filesystem::remove(store_.database().string() + "-shm");
            std::filesystem::copy_file(model, store_.database(), std::filesystem::copy_options::overwrite_existing);
            if (std::filesystem::exists(model.string() + "-wal"))
                std::filesystem::copy_file(model.string() + "-wal", wal);
            const bool killed = RunKilledAtWrite(store_.folder(), table.add("New"), n);
            EXPECT_EQ(IntegrityOf(store_.database()), "ok");
            auto now = Names(table);
            const bool added = now.erase("New") == 1;
            EXPECT_EQ(now, old) << "neither the old table nor the new";
            if (!killed) {
                EXPECT_TRUE(added) << "the edit that ran to its end is kept";
                break;
            }
            killedAt = n;
        }
        EXPECT_GT(killedAt, 0) << "the writer was never killed";
    }
}

} // namespace
} // namespace ktr::test
