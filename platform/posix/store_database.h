// The store's database: where it lives, opening it ready for use by several
// processes at once, and small wrappers for statements and transactions.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ktr::port::posix {

// KTR_STORE, else $XDG_DATA_HOME/ktr/store.db, else
// ~/.local/share/ktr/store.db. Empty with the failure text set when no home
// folder can be found.
std::filesystem::path StorePath();

// The variables a process finds its store by, and its user (whose home
// folder stands in for a missing HOME).
struct StoreEnvironment {
    std::string store;    // KTR_STORE
    std::string dataHome; // XDG_DATA_HOME
    std::string home;     // HOME
    uid_t user = 0;
};
// The store a process with `environment` uses, by the rule of StorePath;
// empty when no home folder can be found.
std::filesystem::path StorePathFor(const StoreEnvironment& environment);

// What a caller is about to do with the store.
enum class StoreUse {
    // Only read: the store must exist, and nothing in it or beside it is
    // created or changed (a read-only store file can be read).
    Read,
    // Change it: the store must exist; an older layout is brought up to
    // date and the leftovers of killed jobs are cleared first.
    Write,
    // As Write, but a missing store (and its folder) is created.
    Create,
};

class Database {
public:
    // Opens the store at StorePath() for `use`. Null with the failure text
    // set when there is none (unless created), when the file is not a store
    // of this package, or when it is of a newer layout.
    static std::unique_ptr<Database> Open(StoreUse use);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* raw() const { return db_; }
    const std::filesystem::path& path() const { return path_; }
    // The folder the database file sits in.
    std::filesystem::path folder() const { return path_.parent_path(); }

    // Runs SQL without parameters; false with the failure text set.
    bool Exec(const char* sql);
    // Records the connection's current error as the failure text.
    bool FailFromDatabase(std::string_view what);
    // Rows changed by the last statement.
    int Changes() const;

    // The layout version the file has (older stores are read as they are).
    int schemaVersion() const { return schemaVersion_; }
    // Before a change through a connection opened to read: brings an older
    // layout up to date and clears the leftovers of killed jobs.
    bool PrepareToWrite();

private:
    Database(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
    bool Prepare();
    int Configure(); // an SQLite result code
    int Identify();  // an SQLite result code; sets schemaVersion_
    int Upgrade();   // an SQLite result code

    sqlite3* db_;
    std::filesystem::path path_;
    int schemaVersion_ = 0;
};

// One prepared statement. Binding failures are remembered and reported by
// Next(), so a caller checks once.
class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::span<const std::uint8_t> bytes);

    enum class Step { Row, Done, Error };
    Step Next();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::vector<std::uint8_t> Blob(int column) const;

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
    bool rowsSeen_ = false;
    int lastResult_ = 0;

public:
    // The extended result code of the last failed step (constraint kinds).
    int lastResult() const { return lastResult_; }
};

// The texts of the first column of every row of `q`, as names; nullopt
// when a step fails.
std::optional<std::vector<std::u16string>> ReadNames(Statement& q);

// A write transaction that takes the write lock at its start (so two
// writers queue instead of failing half-way) and rolls back unless
// committed. Begun inside a write transaction already open on the
// connection (a printer-data unit), it is a savepoint of that one: its
// commit keeps its changes for the outer commit, its rollback undoes only
// them. Inside a read transaction it fails.
//
// A read transaction (Kind::Read) instead pins one snapshot of the store
// at its start: every read through the connection until it ends sees the
// same committed state.
class Transaction {
public:
    enum class Kind { Write, Read };
    explicit Transaction(Database& db, Kind kind = Kind::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool ok() const { return open_; }
    // SQLite's result of starting it.
    int result() const { return result_; }
    bool Commit();

private:
    Database& db_;
    bool open_ = false;
    // Top: began the connection's transaction; Savepoint: a savepoint of
    // an open write transaction; Joined: a read inside an open transaction.
    enum class Depth { Top, Savepoint, Joined } depth_ = Depth::Top;
    int result_ = 0;
};

} // namespace ktr::port::posix
