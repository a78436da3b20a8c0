// Printers in the store: adding, listing, level-2 information, the device
// mode, the driver's files and where the store itself lives.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "platform/posix/tests/store_fixture.h"
#include "tests/support/bin_dir.h"

namespace ktr::test {
namespace {

using PrintersTest = StoreTest;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before the change, because the pointer from getenv may
    // not survive a setenv or unsetenv. A null `value` removes the variable, which is not the same
    // as setting it to an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that was absent before is removed again and not left behind empty. Nested scopes
    // unwind in reverse order, so each one finds what the scope around it had set.
    ~ScopedEnv() {
        if (previous_) {
            setenv(name_, previous_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    std::optional<std::string> previous_;
};

TEST_F(PrintersTest, AddedPrinterShowsItsInformation) {
    port::NewPrinter shared;
    shared.name = u"Label Line 2";
    shared.portName = u"FILE:/tmp/a.prn,USB001";
    shared.shareName = u"labels";
    shared.serverName = u"printhost";
    ASSERT_TRUE(port::AddPrinter(shared)) << port::LastError();

    Printer printer(u"label line 2", port::PrinterAccess::Use); // names ignore case
    ASSERT_TRUE(printer);
    port::PrinterInfo2 info;
    ASSERT_TRUE(port::GetPrinterInfo(printer.get(), info));
    EXPECT_EQ(info.printerName, u"Label Line 2");
    EXPECT_EQ(info.serverName, u"printhost");
    EXPECT_EQ(info.shareName, u"labels");
    EXPECT_EQ(info.portName, u"FILE:/tmp/a.prn,USB001");
    EXPECT_EQ(info.driverName, u"Prismalane KTR-9100E");
    // The test sets no attributes itself, yet expects both flags on a printer that was given a
    // share name and a server name.
    EXPECT_EQ(info.attributes, port::kAttributeShared | port::kAttributeNetwork);
    EXPECT_TRUE(info.devMode.empty());

    const auto names = port::ListPrinters();
    ASSERT_TRUE(names);
    // Comparing whole vectors checks the order too. The fixture's printer comes first, both by
    // time of adding and by name.
    EXPECT_EQ(*names, (std::vector<std::u16string>{kPrinter, u"Label Line 2"}));
}

TEST_F(PrintersTest, BadOrDuplicateNamesAreRefused) {
    port::NewPrinter printer;
    printer.portName = u"FILE:";
    // The port is valid throughout, so the name alone can cause each refusal: empty, with a comma,
    // with a backslash, the fixture's "KTR Test" in other case, and with a control character.
    for (const char16_t* name : {u"", u"a,b", u"server\\queue", u"KTR TEST", u"tab\there"}) {
        printer.name = name;
        EXPECT_FALSE(port::AddPrinter(printer)) << ToUtf8(name);
        EXPECT_FALSE(port::LastError().empty());
    }
    // Now the name is good and the port is empty, which singles out the check of the port.
    printer.name = u"No port";
    printer.portName = u"";
    EXPECT_FALSE(port::AddPrinter(printer));
    // Only the fixture's printer is left, so the refused calls added nothing.
    EXPECT_EQ(port::ListPrinters()->size(), 1u);

    EXPECT_FALSE(port::OpenPrinter(u"Missing", port::PrinterAccess::Use));
    EXPECT_NE(port::LastError().find("'Missing'"), std::string::npos);
    EXPECT_FALSE(port::DeletePrinter(u"Missing"));
}

TEST_F(PrintersTest, DeviceModeIsReplacedWhole) {
    Printer admin(kPrinter, port::PrinterAccess::Administer);
    // The long value goes in first and the two bytes after it. If the second call overwrote only
    // the start, 1382 old bytes would still follow 7 and 8.
    std::vector<std::uint8_t> devMode(1384, 0x11);
    ASSERT_TRUE(port::SetPrinterDevMode(admin.get(), devMode)) << port::LastError();
    ASSERT_TRUE(port::SetPrinterDevMode(admin.get(), Bytes({7, 8})));
    port::PrinterInfo2 info;
    // The temporary Printer lives until the call has returned, so its handle is still open while
    // the information is read.
    ASSERT_TRUE(port::GetPrinterInfo(Printer(kPrinter, port::PrinterAccess::Use).get(), info));
    EXPECT_EQ(info.devMode, Bytes({7, 8}));
}

TEST_F(PrintersTest, DriverFilesLieInThePackageFolder) {
    Printer printer(kPrinter, port::PrinterAccess::Use);
    port::DriverInfo driver;
    {
        // The variable is removed so that the default folder is tested even when the environment
        // running the tests sets one.
        ScopedEnv dir("KTR_DRIVER_DIR", nullptr);
        ASSERT_TRUE(port::GetDriverInfo(printer.get(), driver)) << port::LastError();
        // The adapter library sits with all the package's libraries.
        EXPECT_EQ(std::filesystem::weakly_canonical(ToUtf8(driver.driverDirectory)),
                  std::filesystem::weakly_canonical(ktr::test::BinDir()));
    }
    {
        // With the variable set, the folder is reported as given, and the driver and help file
        // paths are built on it.
        ScopedEnv dir("KTR_DRIVER_DIR", "/opt/ktr/drivers");
        ASSERT_TRUE(port::GetDriverInfo(printer.get(), driver));
        EXPECT_EQ(driver.driverDirectory, u"/opt/ktr/drivers");
        EXPECT_EQ(driver.driverPath, u"/opt/ktr/drivers/ZRT45GR.so");
        EXPECT_EQ(driver.helpFile, u"/opt/ktr/drivers/ZRT45SH.chm");
    }
}

TEST(StoreLocation, VariableThenDataFolderThenHome) {
    TempStore scratch;
    // Declared after `scratch`, so KTR_STORE is put back before the temporary store is destroyed.
    // This also undoes what SelectStore writes to the variable further down.
    ScopedEnv store("KTR_STORE", nullptr);
    port::NewPrinter printer;
    printer.name = u"Where";
    printer.portName = u"FILE:";
    {
        // The temporary path behind c_str() is gone after this declaration. That is enough, since
        // setenv copies the value and ScopedEnv does not keep it.
        ScopedEnv data("XDG_DATA_HOME", (scratch.folder() / "data").c_str());
        // The same printer is added in each of the three blocks. A duplicate name would be
        // refused, so each success also shows that the location was worked out afresh and led to a
        // different store.
        ASSERT_TRUE(port::AddPrinter(printer)) << port::LastError();
        EXPECT_TRUE(std::filesystem::exists(scratch.folder() / "data" / "ktr" / "store.db"));
    }
    {
        // XDG_DATA_HOME has to be absent here, because it is preferred to the home folder.
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", (scratch.folder() / "home").c_str());
        ASSERT_TRUE(port::AddPrinter(printer)) << port::LastError();
        const auto file = scratch.folder() / "home" / ".local" / "share" / "ktr" / "store.db";
        EXPECT_TRUE(std::filesystem::exists(file));
        // Folders made for the default store are the user's alone.
        const auto perms = std::filesystem::status(file.parent_path()).permissions();
        // The mask keeps the nine permission bits, which must come to 0700: everything for the
        // owner, nothing for group and others.
        EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    }
    {
        ASSERT_TRUE(port::SelectStore((scratch.folder() / "chosen" / "s.db").string()));
        // The choice is published in the process's environment, where programs started later
        // inherit it.
        EXPECT_EQ(std::string(std::getenv("KTR_STORE")), (scratch.folder() / "chosen" / "s.db").string());
        ASSERT_TRUE(port::AddPrinter(printer)) << port::LastError();
        EXPECT_TRUE(std::filesystem::exists(scratch.folder() / "chosen" / "s.db"));
        EXPECT_FALSE(port::SelectStore(""));
        // Kept absolute for programs started in another folder.
        const auto cwd = std::filesystem::current_path();
        // The relative path is resolved against the folder current at the time of the call:
        // "rel/s.db" chosen from the scratch folder must come out as that folder followed by
        // rel/s.db, even after the working folder changes back.
        std::filesystem::current_path(scratch.folder());
        ASSERT_TRUE(port::SelectStore("rel/s.db"));
        std::filesystem::current_path(cwd);
        EXPECT_EQ(std::string(std::getenv("KTR_STORE")), (scratch.folder() / "rel" / "s.db").string());
    }
}

std::int64_t Pragma(const std::filesystem::path& db, const char* sql) {
    sqlite3* raw = nullptr;
    sqlite3_open(db.c_str(), &raw);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
    std::int64_t value = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return value;
}

TEST_F(PrintersTest, StoreRefusesANewerSchema) {
    // This pins the current schema version; a new layout has to change the 3 here and in the other
    // tests that compare user_version.
    EXPECT_EQ(Pragma(store_.database(), "PRAGMA user_version"), 3);
    Pragma(store_.database(), "PRAGMA user_version = 99");
    EXPECT_FALSE(port::OpenPrinter(kPrinter, port::PrinterAccess::Use));
    EXPECT_NE(port::LastError().find("version 99"), std::string::npos) << port::LastError();
}

// Each round takes a current store back to an older layout, and the job it prints brings the store
// up to version 3 again, so the next round finds all the columns it drops. The round for layout 1
// also meets the job left by the round for layout 2.
TEST_F(PrintersTest, StoreOfAnOlderLayoutIsReadAsItIsAndUpdatedOnTheFirstJob) {
    // Layout 1: no application id, jobs without pages, output and process;
    // layout 2: jobs without the pages the printer took, fault and reason.
    for (const int layout : {2, 1}) {
        SCOPED_TRACE(layout);
        // Layout 1 lacks these three columns as well as the three dropped below for both layouts,
        // six in all.
        if (layout == 1) {
            Pragma(store_.database(), "ALTER TABLE jobs DROP COLUMN pages");
            Pragma(store_.database(), "ALTER TABLE jobs DROP COLUMN output");
            Pragma(store_.database(), "ALTER TABLE jobs DROP COLUMN process");
            Pragma(store_.database(), "PRAGMA application_id = 0");
        }
        Pragma(store_.database(), "ALTER TABLE jobs DROP COLUMN pages_taken");
        Pragma(store_.database(), "ALTER TABLE jobs DROP COLUMN fault");
        Pragma(store_.database(), "ALTER TABLE jobs DROP COLUMN reason");
        Pragma(store_.database(), ("PRAGMA user_version = " + std::to_string(layout)).c_str());
        Printer printer(kPrinter, port::PrinterAccess::Use);
        ASSERT_TRUE(printer) << port::LastError();
        const auto jobs = port::EnumJobs(printer.get());
        ASSERT_TRUE(jobs) << port::LastError();
        // A column the old layout does not have must read as empty text. In the first round there
        // are no jobs yet; in the second the earlier job is checked.
        for (const auto& job : *jobs) EXPECT_EQ(job.reason, u"");
        // Opening the printer and listing its jobs must leave the old version number in place;
        // only the document started next may raise it.
        EXPECT_EQ(Pragma(store_.database(), "PRAGMA user_version"), layout);
        const auto id = port::StartDocument(printer.get(), u"doc", u"RAW");
        ASSERT_NE(id, 0u) << port::LastError();
        ASSERT_TRUE(port::EndDocument(printer.get()));
        EXPECT_EQ(Pragma(store_.database(), "PRAGMA user_version"), 3);
        port::JobInfo job;
        ASSERT_TRUE(port::GetJob(printer.get(), id, job));
        EXPECT_EQ(job.output, FromPath(output()));
        EXPECT_EQ(job.state, port::JobState::Printed);
    }
}

TEST(StoreFile, ReadingNeverCreatesOrChangesAFile) {
    TempStore store;
    const auto path = store.database();
    sqlite3* foreign = nullptr;
    const auto foreignFile = store.folder() / "other.db";
    sqlite3_open(foreignFile.c_str(), &foreign);
    // The foreign database has a `printers` table on purpose, so that finding a table of that name
    // is not enough to take the file for a store.
    sqlite3_exec(foreign, "CREATE TABLE printers (x); INSERT INTO printers VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(foreign);
    const auto foreignBytes = ReadFile(foreignFile);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes; // empty with `exists` false: no file
        bool exists;
        // A part of the expected error text, not the whole of it.
        const char* message;
    };
    const Case cases[] = {
        {"missing", {}, false, "no store at"},
        {"empty", {}, true, "empty file"},
        {"not a database", std::vector<std::uint8_t>(4096, 'x'), true, "not a store of this package"},
        {"another program's database", foreignBytes, true, "not a store of this package"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the round before left, including the store that the "missing" case creates.
        // In the first round there may be nothing to remove, which is no error.
        std::filesystem::remove(path);
        if (c.exists) WriteFile(path, c.bytes);
        EXPECT_FALSE(port::ListPrinters());
        EXPECT_NE(port::LastError().find(c.message), std::string::npos) << port::LastError();
        EXPECT_NE(port::LastError().find(path.string()), std::string::npos) << port::LastError();
        EXPECT_FALSE(port::OpenPrinter(u"P", port::PrinterAccess::Use));
        EXPECT_FALSE(port::GetDefaultPrinter());
        // Adding succeeds only in the "missing" case, where it creates the store; a file already
        // there is refused, even an empty one. It must come after the reading calls, which would
        // otherwise find a store.
        EXPECT_EQ(AddPrinterOn(u"P"), !c.exists);
        if (c.exists) {
            // The bytes are compared after the three reads and the refused add, so none of the
            // four may have touched the file.
            EXPECT_EQ(ReadFile(path), c.bytes);
        } else {
            EXPECT_TRUE(port::ListPrinters()) << port::LastError();
        }
        // Nothing but the file (or the new store) is beside it.
        for (const auto& entry : std::filesystem::directory_iterator(store.folder())) {
            const auto name = entry.path().filename().string();
            // rfind with position 0 tests for a prefix, so store.db-wal and store.db-shm pass
            // along with store.db.
            EXPECT_TRUE(name.rfind("store.db", 0) == 0 || name == "other.db") << name;
        }
    }
}

TEST(StoreFile, AddingAPrinterCreatesTheStoreAndItsFolders) {
    TempStore store;
    // Neither "a" nor "b" exists yet, so adding the printer has to make both levels.
    const auto path = store.folder() / "a" / "b" / "store.db";
    ASSERT_TRUE(port::SelectStore(path.string()));
    ASSERT_TRUE(AddPrinterOn(u"P")) << port::LastError();
    EXPECT_EQ(Pragma(path, "PRAGMA user_version"), 3);
    EXPECT_EQ(Pragma(path, "PRAGMA application_id"), 0x4B545231);
    EXPECT_EQ(Pragma(path, "SELECT journal_mode = 'wal' FROM pragma_journal_mode"), 1);
    const auto names = port::ListPrinters();
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, std::vector<std::u16string>{u"P"});
}

// The store holds every user's printer settings of this account: in a
// folder others may read (a shared one, an umask of 022), the file and its
// log are still the user's alone.
TEST(StoreFile, TheStoreAndItsLogAreCreatedForTheUserAlone) {
    TempStore store;
    const auto folder = store.folder() / "shared";
    std::filesystem::create_directory(folder);
    // Set explicitly, because the umask can take bits away from a newly created folder. With the
    // folder open to all, only the files' own modes keep others out.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    const auto path = folder / "store.db";
    ASSERT_TRUE(port::SelectStore(path.string()));
    // The umask belongs to the whole process, so it is restored before an assertion can leave the
    // test. Under 022 a file created with 0666 would end up as 0644, which the check for 0600
    // below would catch.
    const mode_t previous = ::umask(022);
    const bool added = AddPrinterOn(u"P");
    ::umask(previous);
    ASSERT_TRUE(added) << port::LastError();
    // Held open with a change in it, so the log and its index exist.
    const auto handle = port::OpenPrinter(u"P", port::PrinterAccess::Administer);
    ASSERT_NE(handle, nullptr);
    // The unit stays open while the modes are checked, since SQLite normally deletes the log and
    // its index when the last connection closes.
    ASSERT_EQ(port::BeginPrinterDataUnit(handle, port::DataUnit::Edit), port::kOk);
    const std::uint8_t one[4] = {1, 0, 0, 0};
    ASSERT_EQ(port::SetPrinterData(handle, u"APUI_DWSLEEPTIMER", port::DataType::Dword, one), port::kOk);
    // The empty suffix stands for the database file itself.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        struct stat info {};
        ASSERT_EQ(::stat((path.string() + suffix).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(port::EndPrinterDataUnit(handle, true), port::kOk);
    port::ClosePrinter(handle);
}

TEST_F(PrintersTest, OnePrinterAtMostIsTheDefault) {
    // An empty string means that no printer is the default; a store that cannot be read gives no
    // value at all.
    EXPECT_EQ(port::GetDefaultPrinter(), std::u16string());
    port::NewPrinter other;
    other.name = u"Other";
    other.portName = u"FILE:";
    other.attributes = port::kAttributeDefault; // not taken from a new printer
    ASSERT_TRUE(port::AddPrinter(other));
    EXPECT_EQ(port::GetDefaultPrinter(), std::u16string());
    // The name is matched without regard to case, and the spelling stored with the printer comes
    // back.
    ASSERT_TRUE(port::SetDefaultPrinter(u"other"));
    EXPECT_EQ(port::GetDefaultPrinter(), u"Other");
    ASSERT_TRUE(port::SetDefaultPrinter(kPrinter));
    EXPECT_EQ(port::GetDefaultPrinter(), kPrinter);
    // A failed call must leave the earlier default as it was.
    EXPECT_FALSE(port::SetDefaultPrinter(u"Missing"));
    EXPECT_EQ(port::GetDefaultPrinter(), kPrinter);
    // An empty name clears the default.
    ASSERT_TRUE(port::SetDefaultPrinter(u""));
    EXPECT_EQ(port::GetDefaultPrinter(), std::u16string());
}

TEST(StoreFile, NotADatabaseIsReported) {
    TempStore store;
    // The file is all 'x' from its first byte, so it lacks the header SQLite looks for, however
    // large it is.
    WriteFile(store.database(), std::vector<std::uint8_t>(4096, 'x'));
    EXPECT_FALSE(port::ListPrinters());
    EXPECT_NE(port::LastError().find(store.database().string()), std::string::npos) << port::LastError();
    EXPECT_EQ(ReadFile(store.database()), std::vector<std::uint8_t>(4096, 'x'));
}

} // namespace
} // namespace ktr::test
