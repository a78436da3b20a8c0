#include "platform/posix/store_database.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include "platform/posix/last_error.h"
#include "platform/posix/leftovers.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace ktr::port::posix {

namespace {

// The layout this adapter reads and writes, kept in PRAGMA user_version.
// Stores of an older layout are read as they are and brought up to date
// the first time they are changed.
constexpr int kSchemaVersion = 3;
// Marks the file as a store of this package (PRAGMA application_id, "KTR1").
// Stores of the first layout were written before it and carry 0.
constexpr std::int64_t kApplicationId = 0x4B545231;

// Writers wait this long for one another before a call fails.
constexpr int kBusyTimeoutMs = 5000;

// The first layout; kUpgrades take it to kSchemaVersion, the same way for a
// new store as for an old one.
constexpr const char* kFirstSchema = R"sql(
CREATE TABLE drivers (
  name        TEXT PRIMARY KEY COLLATE NOCASE,
  directory   TEXT NOT NULL DEFAULT '',
  driver_file TEXT NOT NULL,
  help_file   TEXT NOT NULL
);
CREATE TABLE printers (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  name       TEXT NOT NULL UNIQUE COLLATE NOCASE,
  server     TEXT NOT NULL DEFAULT '',
  share      TEXT NOT NULL DEFAULT '',
  ports      TEXT NOT NULL,
  driver     TEXT NOT NULL REFERENCES drivers(name),
  attributes INTEGER NOT NULL DEFAULT 0,
  devmode    BLOB NOT NULL DEFAULT x''
);
CREATE TABLE printer_data (
  printer_id INTEGER NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
  name       TEXT NOT NULL COLLATE NOCASE,
  type       INTEGER NOT NULL CHECK (type IN (1, 3, 4)),
  value      BLOB NOT NULL,
  PRIMARY KEY (printer_id, name)
) WITHOUT ROWID;
CREATE TABLE jobs (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  printer_id INTEGER NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
  document   TEXT NOT NULL,
  data_type  TEXT NOT NULL,
  owner      TEXT NOT NULL,
  devmode    BLOB NOT NULL DEFAULT x'',
  state      INTEGER NOT NULL,
  size       INTEGER NOT NULL DEFAULT 0,
  submitted  INTEGER NOT NULL
);
CREATE INDEX jobs_by_printer ON jobs(printer_id, id);
)sql";

// kUpgrades[n] takes layout n + 1 to n + 2.
constexpr const char* kUpgrades[] = {
    // 2: a job knows its pages, where its output went and the process that
    // writes it (so a job whose process was killed can be told apart).
    R"sql(
ALTER TABLE jobs ADD COLUMN pages INTEGER NOT NULL DEFAULT 0;
ALTER TABLE jobs ADD COLUMN output TEXT NOT NULL DEFAULT '';
ALTER TABLE jobs ADD COLUMN process TEXT NOT NULL DEFAULT '';
)sql",
    // 3: what the printer made of a job: the pages it took, and why the
    // job waits, failed or was cancelled.
    R"sql(
ALTER TABLE jobs ADD COLUMN pages_taken INTEGER NOT NULL DEFAULT 0;
ALTER TABLE jobs ADD COLUMN fault INTEGER NOT NULL DEFAULT 0;
ALTER TABLE jobs ADD COLUMN reason TEXT NOT NULL DEFAULT '';
)sql",
};
static_assert(std::size(kUpgrades) == kSchemaVersion - 1);

// The tables every layout has; a file of the first layout is known by them.
constexpr const char* kStoreTables[] = {"drivers", "printers", "printer_data", "jobs"};

// SQLite leaves a few lock conflicts to the caller instead of waiting
// (while another process turns a new store to WAL, or recovers the log
// after a crash). They are waited out here, within the same time limit.
class BusyWait {
public:
    BusyWait() : deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs)) {}
    // True after a short pause when `rc` is a lock conflict and time is left.
    bool Again(int rc) {
        if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_));
        pause_ = std::min(pause_ * 2, 20);
        return true;
    }

private:
    std::chrono::steady_clock::time_point deadline_;
    int pause_ = 1;
};

std::filesystem::path HomeFolder(const std::string& home, uid_t user) {
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(user); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Creates the missing folders above the database, private to the user
// (the default location holds only this user's store).
bool CreateParentFolders(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    if (folder.empty()) return true;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    std::vector<std::filesystem::path> missing;
    for (auto p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            return Fail("cannot create the store folder " + it->string() + ": " + std::strerror(errno));
        }
    }
    return true;
}

// Makes a new store at `file`: built whole under a temporary name beside it
// and linked into place, so the path never shows a half-made store and a
// store another process made meanwhile is kept.
bool CreateStoreFile(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    auto temp = file;
    temp.replace_filename("." + file.filename().string() + ".ktr-" + std::to_string(::getpid()) + "-" +
                          std::to_string(counter++) + ".new");
    const auto removeTemp = [&] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((temp.string() + suffix).c_str());
    };
    // The file is made here, private to the user whatever the folder and
    // the umask: SQLite gives its log and the log's index the mode of the
    // database file.
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Fail("cannot create the store " + file.string() + ": " + std::strerror(errno));
    const bool privateMode = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    sqlite3* raw = nullptr;
    int rc = privateMode ? sqlite3_open_v2(temp.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) : SQLITE_CANTOPEN;
    std::string failure;
    if (rc != SQLITE_OK) {
        failure = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    } else {
        // WAL lets readers go on while one process writes; the mode is kept
        // in the file.
        char* message = nullptr;
        std::string sql = std::string("PRAGMA journal_mode = WAL; BEGIN; ") + kFirstSchema;
        for (const char* upgrade : kUpgrades) sql += upgrade;
        sql += "PRAGMA application_id = " + std::to_string(kApplicationId) +
               "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT;";
        rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) failure = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        if (rc == SQLITE_OK) {
            sqlite3_stmt* mode = nullptr;
            sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &mode, nullptr);
            if (sqlite3_step(mode) != SQLITE_ROW ||
                std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0))) != "wal") {
                failure = "it cannot use write-ahead logging";
                rc = SQLITE_ERROR;
            }
            sqlite3_finalize(mode);
        }
    }
    if (sqlite3_close(raw) != SQLITE_OK && rc == SQLITE_OK) {
        failure = "cannot close it";
        rc = SQLITE_ERROR;
    }
    if (rc != SQLITE_OK) {
        removeTemp();
        return Fail("cannot create the store " + file.string() + ": " + failure);
    }
    const bool linked = ::link(temp.c_str(), file.c_str()) == 0 || errno == EEXIST;
    const int linkError = errno;
    removeTemp();
    if (!linked) return Fail("cannot create the store " + file.string() + ": " + std::strerror(linkError));
    return true;
}
// "file:PATH?immutable=1", with the characters a URI gives a meaning to
// escaped.
std::string ImmutableUri(const std::filesystem::path& file) {
    std::string uri = "file:";
    for (const char c : std::filesystem::absolute(file).string()) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

} // namespace

std::filesystem::path StorePathFor(const StoreEnvironment& environment) {
    if (!environment.store.empty()) return environment.store;
    // Relative XDG paths are to be ignored.
    if (!environment.dataHome.empty() && environment.dataHome.front() == '/') {
        return std::filesystem::path(environment.dataHome) / "ktr" / "store.db";
    }
    const auto home = HomeFolder(environment.home, environment.user);
    if (home.empty()) return {};
    return home / ".local" / "share" / "ktr" / "store.db";
}

std::filesystem::path StorePath() {
    auto path = StorePathFor({Variable("KTR_STORE"), Variable("XDG_DATA_HOME"), Variable("HOME"), getuid()});
    if (path.empty()) Fail("no store: set KTR_STORE, XDG_DATA_HOME or HOME");
    return path;
}

std::unique_ptr<Database> Database::Open(StoreUse use) {
    auto path = StorePath();
    if (path.empty()) return nullptr;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            Fail("cannot reach the store " + path.string() + ": " + std::strerror(errno));
            return nullptr;
        }
        if (use != StoreUse::Create) {
            Fail("there is no store at " + path.string() + " (adding a printer creates it: ktr printer add NAME)");
            return nullptr;
        }
        if (!CreateParentFolders(path) || !CreateStoreFile(path)) return nullptr;
    } else if (!S_ISREG(info.st_mode)) {
        Fail("the store path " + path.string() + (S_ISDIR(info.st_mode) ? " is a folder" : " is not a file"));
        return nullptr;
    } else if (info.st_size == 0) {
        Fail(path.string() + " is an empty file, not a store of this package (it was left as it is)");
        return nullptr;
    }
    // Never created here: a file that vanished meanwhile is not made anew
    // as an empty database. A file without write permission opens read-only;
    // when its folder cannot take the log's index either, and no log is
    // pending, nobody can be writing it, and it is read as it stands.
    sqlite3* raw = nullptr;
    int rc = SQLITE_OK;
    const bool frozen = use == StoreUse::Read && ::access(path.c_str(), W_OK) != 0 &&
                        ::access(path.parent_path().empty() ? "." : path.parent_path().c_str(), W_OK) != 0 &&
                        ::access((path.string() + "-wal").c_str(), F_OK) != 0;
    if (frozen) {
        rc = sqlite3_open_v2(ImmutableUri(path).c_str(), &raw,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr);
    } else {
        rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
        Fail("cannot open the store " + path.string() + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
        sqlite3_close(raw);
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database(raw, std::move(path)));
    if (!db->Prepare() || (use != StoreUse::Read && !db->PrepareToWrite())) return nullptr;
    return db;
}

Database::~Database() { sqlite3_close(db_); }

bool Database::Prepare() {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (!Exec("PRAGMA foreign_keys = ON")) return false;
    // Every step below may be retried as a whole.
    for (BusyWait wait;;) {
        const int rc = Configure();
        if (rc == SQLITE_OK) return true;
        if (!wait.Again(rc)) return false;
    }
}

bool Database::PrepareToWrite() {
    for (BusyWait wait; schemaVersion_ < kSchemaVersion;) {
        const int rc = Upgrade();
        if (rc != SQLITE_OK && !wait.Again(rc)) return false;
    }
    return ClearLeftovers(*this);
}

int Database::Configure() {
    if (const int rc = Identify(); rc != SQLITE_OK) return rc;
    // With WAL (set when the store was made), NORMAL keeps every committed
    // write through a crash of any process; only a power loss may lose the
    // last commits.
    if (const int rc = sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        FailFromDatabase("store");
        return rc;
    }
    return SQLITE_OK;
}

int Database::Identify() {
    std::int64_t application = 0;
    std::int64_t version = 0;
    {
        // Finished before any write starts: a statement left on its row
        // keeps a read snapshot open, and a writer holding a snapshot
        // cannot take the write lock once another process has committed.
        Statement q(*this,
                    "SELECT (SELECT application_id FROM pragma_application_id), "
                    "(SELECT user_version FROM pragma_user_version)");
        if (q.Next() != Statement::Step::Row) {
            const int rc = q.lastResult();
            if ((sqlite3_errcode(db_) & 0xFF) == SQLITE_NOTADB) {
                Fail(path_.string() + " is not a store of this package (not a database)");
            }
            return rc == SQLITE_OK ? SQLITE_ERROR : rc;
        }
        application = q.Int(0);
        version = q.Int(1);
    }
    bool ours = application == kApplicationId;
    if (!ours && application == 0 && version == 1) {
        // The first layout, from before the application id.
        std::string sql = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (";
        for (const char* table : kStoreTables) sql += std::string(table == kStoreTables[0] ? "'" : ", '") + table + "'";
        Statement q(*this, (sql + ")").c_str());
        if (q.Next() != Statement::Step::Row) return q.lastResult();
        ours = q.Int(0) == static_cast<std::int64_t>(std::size(kStoreTables));
    }
    if (!ours) {
        Fail(path_.string() + " is not a store of this package (a database of another program; it was left as it is)");
        return SQLITE_ERROR;
    }
    if (version > kSchemaVersion) {
        Fail("the store " + path_.string() + " has layout version " + std::to_string(version) +
             ", newer than this program's " + std::to_string(kSchemaVersion));
        return SQLITE_ERROR;
    }
    if (version < 1) {
        Fail("the store " + path_.string() + " has an unknown layout version " + std::to_string(version));
        return SQLITE_ERROR;
    }
    schemaVersion_ = static_cast<int>(version);
    return SQLITE_OK;
}

int Database::Upgrade() {
    Transaction tx(*this);
    if (!tx.ok()) return tx.result();
    // Another process may have done it while this one waited.
    if (const int rc = Identify(); rc != SQLITE_OK) return rc;
    for (int v = schemaVersion_; v < kSchemaVersion; ++v) {
        if (!Exec(kUpgrades[v - 1])) return SQLITE_ERROR;
    }
    const auto stamp = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                       "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (!Exec(stamp.c_str()) || !tx.Commit()) return SQLITE_ERROR;
    schemaVersion_ = kSchemaVersion;
    return SQLITE_OK;
}

bool Database::Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return FailFromDatabase("store");
    return true;
}

bool Database::FailFromDatabase(std::string_view what) {
    return Fail(std::string(what) + ": " + sqlite3_errmsg(db_) + " (" + path_.string() + ")");
}

int Database::Changes() const { return sqlite3_changes(db_); }

Statement::Statement(Database& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db.raw(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        db.FailFromDatabase("store");
        failed_ = true;
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::int64_t value) {
    if (!failed_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) failed_ = true;
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    if (!failed_ && sqlite3_bind_text64(stmt_, index, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8) != SQLITE_OK) {
        failed_ = true;
    }
    return *this;
}

Statement& Statement::BindBlob(int index, std::span<const std::uint8_t> bytes) {
    // A null pointer would bind SQL NULL, not an empty value.
    const int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                                 : sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (!failed_ && rc != SQLITE_OK) failed_ = true;
    return *this;
}

Statement::Step Statement::Next() {
    if (failed_) {
        if (stmt_) db_.FailFromDatabase("store");
        lastResult_ = SQLITE_ERROR;
        return Step::Error;
    }
    // A lock conflict before the first row can be waited out and retried;
    // inside a write transaction there are none.
    for (BusyWait wait;;) {
        lastResult_ = sqlite3_step(stmt_);
        if (rowsSeen_ || !sqlite3_get_autocommit(db_.raw()) || !wait.Again(lastResult_)) break;
        sqlite3_reset(stmt_);
    }
    if (lastResult_ == SQLITE_ROW) {
        rowsSeen_ = true;
        return Step::Row;
    }
    if (lastResult_ == SQLITE_DONE) return Step::Done;
    db_.FailFromDatabase("store");
    return Step::Error;
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::vector<std::uint8_t> Statement::Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    if (!sqlite3_get_autocommit(db.raw())) {
        if (kind == Kind::Read) {
            // Inside a unit already: its snapshot (or write lock) serves.
            open_ = true;
            depth_ = Depth::Joined;
            return;
        }
        if (sqlite3_txn_state(db.raw(), nullptr) != SQLITE_TXN_WRITE) {
            result_ = SQLITE_READONLY;
            Fail("store: a change was asked for inside a read-only unit");
            return;
        }
        result_ = sqlite3_exec(db.raw(), "SAVEPOINT ktr_change", nullptr, nullptr, nullptr);
        if (result_ == SQLITE_OK) {
            open_ = true;
            depth_ = Depth::Savepoint;
        } else {
            db.FailFromDatabase("store");
        }
        return;
    }
    // A statement still on a row holds a read snapshot; taking the write
    // lock on top of it can wait forever on another process's commit.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.raw(), nullptr); s; s = sqlite3_next_stmt(db.raw(), s)) {
        if (sqlite3_stmt_busy(s)) {
            result_ = SQLITE_MISUSE;
            Fail("store: a write began while a read was still open");
            return;
        }
    }
    for (BusyWait wait;;) {
        if (kind == Kind::Write) {
            result_ = sqlite3_exec(db.raw(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        } else {
            // A deferred transaction takes its snapshot at its first read,
            // made here so that a lock conflict (log recovery) is waited
            // out now rather than failing a read later.
            result_ =
                sqlite3_exec(db.raw(), "BEGIN DEFERRED; SELECT count(*) FROM printers", nullptr, nullptr, nullptr);
            if (result_ != SQLITE_OK && !sqlite3_get_autocommit(db.raw())) {
                sqlite3_exec(db.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        if (result_ == SQLITE_OK) {
            open_ = true;
            return;
        }
        if (!wait.Again(result_)) break;
    }
    db.FailFromDatabase("store");
}

Transaction::~Transaction() {
    if (!open_) return;
    if (depth_ == Depth::Top) {
        sqlite3_exec(db_.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (depth_ == Depth::Savepoint && !sqlite3_get_autocommit(db_.raw())) {
        sqlite3_exec(db_.raw(), "ROLLBACK TO ktr_change; RELEASE ktr_change", nullptr, nullptr, nullptr);
    }
}

bool Transaction::Commit() {
    if (!open_) return false;
    if (depth_ == Depth::Savepoint && !db_.Exec("RELEASE ktr_change")) return false;
    if (depth_ != Depth::Top) {
        open_ = false;
        return true;
    }
    if (!db_.Exec("COMMIT")) return false; // still open: the destructor rolls back
    open_ = false;
    return true;
}

std::optional<std::vector<std::u16string>> ReadNames(Statement& q) {
    std::vector<std::u16string> names;
    for (;;) {
        switch (q.Next()) {
        case Statement::Step::Error: return std::nullopt;
        case Statement::Step::Done: return names;
        case Statement::Step::Row: names.push_back(FromUtf8(q.Text(0))); break;
        }
    }
}

} // namespace ktr::port::posix

namespace ktr::port {

bool SelectStore(std::string_view path) {
    if (path.empty()) return posix::Fail("the store path must not be empty");
    if (path.find('\0') != std::string_view::npos) return posix::Fail("the store path holds a NUL character");
    // Absolute, so programs started from another folder find the same store.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return posix::Fail("cannot resolve the store path " + std::string(path) + ": " + ec.message());
    if (::setenv("KTR_STORE", absolute.c_str(), 1) != 0) return posix::Fail("cannot set KTR_STORE");
    return true;
}

} // namespace ktr::port
