// The one SQLite connection of the process, a small statement wrapper, and the
// shared `Db` state that guards the connection with a lock.
//
// Threads: the connection is used only by whoever holds DbState's lock (the main
// loop for synchronous commands, worker tasks for imports).
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/store_failure.h"

namespace lumara {

class Stmt {
 public:
  Stmt() = default;
  Stmt(Stmt&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Stmt& operator=(Stmt&& other) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  // Positional parameters ?1, ?2, … in the order given. A count that differs from the
  // statement's parameter count is a database error.
  template <class... Args>
  Result<void> bind_all(const Args&... args) {
    if (sizeof...(Args) != static_cast<size_t>(sqlite3_bind_parameter_count(stmt_))) {
      return fail(CoreError::db("wrong number of parameters"));
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    int index = 0;
    int rc = SQLITE_OK;
    ((rc = rc == SQLITE_OK ? bind(++index, args) : rc), ...);
    if (rc != SQLITE_OK) return fail(error());
    return {};
  }

  // True while a row is available, false when done.
  Result<bool> step();
  // Steps to the end, for statements without rows.
  Result<void> run();
  // Steps to the end, calling `per_row` (which returns Result<void>) on each row; the
  // first error, of a step or of `per_row`, ends the walk and is returned.
  template <class PerRow>
  Result<void> each(PerRow&& per_row) {
    for (;;) {
      auto row = step();
      if (!row) return fail(row.error());
      if (!*row) return {};
      if (auto done = per_row(); !done) return done;
    }
  }
  // Steps to the end and collects the first column of every row, which must be an
  // integer (row ids, say).
  Result<std::vector<std::int64_t>> integers();
  void reset() { sqlite3_reset(stmt_); }

  // Column readers check the stored type; a mismatch is a database error.
  Result<std::int64_t> integer(int column) const;
  Result<std::string> text(int column) const;
  Result<std::optional<std::string>> text_or_null(int column) const;
  // The text without a copy, valid until the next step or reset.
  Result<std::string_view> text_view(int column) const;
  bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  friend class Connection;
  explicit Stmt(sqlite3_stmt* stmt) : stmt_(stmt) {}
  CoreError error() const;
  int bind(int index, std::int64_t value) { return sqlite3_bind_int64(stmt_, index, value); }
  int bind(int index, int value) { return sqlite3_bind_int64(stmt_, index, value); }
  int bind(int index, unsigned value) { return sqlite3_bind_int64(stmt_, index, value); }
  int bind(int index, std::uint16_t value) { return sqlite3_bind_int64(stmt_, index, value); }
  int bind(int index, double value) { return sqlite3_bind_double(stmt_, index, value); }
  int bind(int index, std::string_view value) {
    return sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  }
  int bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  int bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  int bind(int index, std::nullptr_t) { return sqlite3_bind_null(stmt_, index); }

  sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
 public:
  // Opens (or creates) the file read-write with extended result codes and the
  // 5000 ms busy wait, applies the connection settings, migrates a legacy file and
  // runs the schema script.
  static Result<Connection> open(const std::filesystem::path& path);
  // Opens an existing file for reading only, leaving its schema as it is: for a store
  // whose folder or disk takes no writes. SQLite's read-only mode is tried first, then
  // its immutable mode, which needs no -shm file beside a WAL database (a read-only
  // folder may have none, and it cannot be made there).
  static Result<Connection> open_read_only(const std::filesystem::path& path);

  Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  Result<void> exec(const char* sql);
  Result<Stmt> prepare(std::string_view sql);

  // Prepares `sql` and binds `args` to ?1, ?2, …; the caller steps through the rows.
  template <class... Args>
  Result<Stmt> query(std::string_view sql, const Args&... args) {
    auto stmt = prepare(sql);
    if (!stmt) return stmt;
    if (auto bound = stmt->bind_all(args...); !bound) return fail(bound.error());
    return stmt;
  }
  // The same for a statement without rows, run to its end.
  template <class... Args>
  Result<void> run(std::string_view sql, const Args&... args) {
    auto stmt = query(sql, args...);
    if (!stmt) return fail(stmt.error());
    return stmt->run();
  }
  sqlite3* raw() const { return db_; }
  // Whether SQLite opened the file for reading only (asked for, or its fallback when the
  // file or its folder cannot be written).
  bool read_only() const { return sqlite3_db_readonly(db_, "main") == 1; }
  CoreError error() const { return CoreError::db(sqlite3_errmsg(db_)); }

  // Runs `body` inside BEGIN IMMEDIATE … COMMIT; rolls back when it fails. Taking the
  // write lock at the start lets the busy wait apply: a read transaction that later
  // wants to write, while another process writes, fails at once instead of waiting.
  template <class Body>
  Result<void> transaction(Body&& body) {
    if (auto begun = exec("BEGIN IMMEDIATE"); !begun) return begun;
    Result<void> outcome = body();
    if (!outcome) {
      exec("ROLLBACK");
      return outcome;
    }
    if (auto done = exec("COMMIT"); !done) {
      exec("ROLLBACK");
      return done;
    }
    return {};
  }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// The shared `Db` state. A holder that leaves by an exception poisons the lock: the
// connection may be mid-transaction, so every later lock() fails with "database lock".
class DbState {
 public:
  explicit DbState(Connection connection) : connection_(std::move(connection)) {}
  // A store opened read-only (Connection::open_read_only) because of `why`.
  DbState(Connection connection, StoreProblem why)
      : read_only_(why), connection_(std::move(connection)) {}

  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : state_(std::exchange(other.state_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_(other.exceptions_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (state_ != nullptr && std::uncaught_exceptions() > exceptions_) state_->poisoned_ = true;
    }
    Connection& operator*() const { return state_->connection_; }
    Connection* operator->() const { return &state_->connection_; }

   private:
    friend class DbState;
    explicit Guard(DbState* state, std::unique_lock<std::mutex> lock)
        : state_(state), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
    DbState* state_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  Result<Guard> lock();
  bool poisoned() const { return poisoned_; }
  // Why nothing can be written, for a store opened read-only; nullopt otherwise.
  const std::optional<StoreProblem>& read_only() const { return read_only_; }

 private:
  const std::optional<StoreProblem> read_only_;
  mutable std::mutex mutex_;
  std::atomic<bool> poisoned_ = false;
  Connection connection_;
};

}  // namespace lumara
