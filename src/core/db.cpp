/*
 * Opens SQLite files and wraps their statements. A read-write open applies the connection
 * settings, moves a file from the single-translation layout to the keyed one, runs the schema
 * script and adds the `simple_norm` column to an `ayat` table that lacks it, in that order. A
 * read-only open tries two URI modes and keeps the first one that can read the schema. `Stmt`
 * steps rows and reads columns only when their stored type matches, while `DbState::lock` hands
 * the connection to one holder at a time unless an exception has poisoned it.
 */
#include "core/db.h"

namespace lumara {
namespace {

constexpr const char* kSettings =
    "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;";

// True only for a file written by a build whose translations table had no `key`
// column (one translation per database).
constexpr const char* kLegacyTest =
    "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'translations') AND NOT EXISTS "
    "(SELECT 1 FROM pragma_table_info('translations') WHERE name = 'key')";

// The vocab and FTS tables are dropped before `translations`, the table they are built on, and the
// sources and meta rows that describe the dropped translation go with them. The schema script then
// recreates `translations` with its `key` column.
constexpr const char* kLegacyDrop =
    "DROP TABLE IF EXISTS translations_vocab; DROP TABLE IF EXISTS translations_stem_fts; "
    "DROP TABLE IF EXISTS translations_fts; DROP TABLE translations; "
    "DELETE FROM sources WHERE id LIKE 'quranenc-%'; "
    "DELETE FROM meta WHERE key IN ('translation_key', 'translation_info', 'stem_index');";

// Readers of that legacy build read the Indonesian translation.
constexpr const char* kLegacyLocale =
    "INSERT OR IGNORE INTO settings (key, value) VALUES ('locale', 'id')";

// Stores written before the Simple Clean spelling was kept beside `norm`; the text
// step of setup fills the column.
constexpr const char* kSimpleNormMissing =
    "SELECT NOT EXISTS (SELECT 1 FROM pragma_table_info('ayat') WHERE name = 'simple_norm')";
// SQLite's ADD COLUMN accepts NOT NULL only with a non-null default, hence the empty-string
// default.
constexpr const char* kAddSimpleNorm =
    "ALTER TABLE ayat ADD COLUMN simple_norm TEXT NOT NULL DEFAULT ''";

// Every statement is IF NOT EXISTS, so the script can run on each open without changing an
// existing file. `translations_fts` is an external-content index over `translations` by rowid, so
// FTS5 keeps it in step only when it is written alongside that table. `translations_vocab` lists
// the terms of that index. The CHECK on `last_read` allows only id 1, which keeps at most one row.
// `"end"` is quoted because END is an SQL keyword.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sources (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  licence TEXT NOT NULL,
  attribution TEXT NOT NULL,
  attribution_url TEXT NOT NULL,
  source_url TEXT NOT NULL,
  sha256 TEXT NOT NULL,
  version TEXT NOT NULL,
  imported_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS surahs (
  n INTEGER PRIMARY KEY,
  name_ar TEXT NOT NULL,
  name_translit TEXT NOT NULL,
  name_en TEXT NOT NULL,
  meaning_id TEXT NOT NULL,
  revelation TEXT NOT NULL,
  ayat_count INTEGER NOT NULL,
  start_page INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ayat (
  surah INTEGER NOT NULL,
  ayah INTEGER NOT NULL,
  text TEXT NOT NULL,
  norm TEXT NOT NULL,
  page INTEGER NOT NULL,
  juz INTEGER NOT NULL,
  simple_norm TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (surah, ayah)
);
CREATE INDEX IF NOT EXISTS ayat_page ON ayat (page);
CREATE VIRTUAL TABLE IF NOT EXISTS ayat_search USING fts5 (
  uthmani, alef, simple, tokenize = 'trigram'
);
CREATE TABLE IF NOT EXISTS translations (
  key TEXT NOT NULL,
  surah INTEGER NOT NULL,
  ayah INTEGER NOT NULL,
  text TEXT NOT NULL,
  footnotes TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (key, surah, ayah)
);
CREATE VIRTUAL TABLE IF NOT EXISTS translations_fts USING fts5 (
  text, key UNINDEXED,
  content = 'translations', content_rowid = 'rowid',
  tokenize = 'unicode61 remove_diacritics 2'
);
CREATE VIRTUAL TABLE IF NOT EXISTS translations_stem_fts USING fts5 (
  stem, key UNINDEXED,
  tokenize = 'unicode61 remove_diacritics 2'
);
CREATE VIRTUAL TABLE IF NOT EXISTS translations_vocab USING fts5vocab (translations_fts, 'row');
CREATE TABLE IF NOT EXISTS tajweed (
  surah INTEGER NOT NULL,
  ayah INTEGER NOT NULL,
  rule TEXT NOT NULL,
  start INTEGER NOT NULL,
  "end" INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS tajweed_ayah ON tajweed (surah, ayah);
CREATE TABLE IF NOT EXISTS mushaf_pages (
  page INTEGER PRIMARY KEY,
  lines TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS bookmarks (
  id INTEGER PRIMARY KEY,
  surah INTEGER NOT NULL,
  ayah INTEGER NOT NULL,
  page INTEGER NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  UNIQUE (surah, ayah)
);
CREATE TABLE IF NOT EXISTS starred (
  surah INTEGER NOT NULL,
  ayah INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (surah, ayah)
);
CREATE TABLE IF NOT EXISTS search_history (
  id INTEGER PRIMARY KEY,
  query TEXT NOT NULL,
  searched_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS last_read (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  surah INTEGER NOT NULL,
  ayah INTEGER NOT NULL,
  updated_at TEXT NOT NULL
);
)sql";

}  // namespace

// The self-check stops a statement from finalizing the handle it is about to take. Finalizing a
// null handle does nothing, so an empty `Stmt` can be assigned over.
Stmt& Stmt::operator=(Stmt&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Stmt::~Stmt() {
  sqlite3_finalize(stmt_);
}

// The message belongs to the connection, so it has to be read before another call on that
// connection replaces it.
CoreError Stmt::error() const {
  return CoreError::db(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

// The message is taken first, then the reset returns the statement to its start so that a later
// bind or step begins afresh.
Result<bool> Stmt::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  CoreError failure = error();
  sqlite3_reset(stmt_);
  return fail(std::move(failure));
}

// Rows the statement returns are stepped over and discarded.
Result<void> Stmt::run() {
  for (;;) {
    auto row = step();
    if (!row) return fail(row.error());
    if (!*row) return {};
  }
}

// A row whose first column is not an integer (NULL, say) ends the walk with that error, and the
// values collected so far are dropped.
Result<std::vector<std::int64_t>> Stmt::integers() {
  std::vector<std::int64_t> values;
  auto walked = each([&]() -> Result<void> {
    auto value = integer(0);
    if (!value) return fail(value.error());
    values.push_back(*value);
    return {};
  });
  if (!walked) return fail(walked.error());
  return values;
}

// No conversion takes place: a REAL 5.0 or the TEXT '5' is an error here, not 5.
Result<std::int64_t> Stmt::integer(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
    return fail(CoreError::db("column " + std::to_string(column) + " is not an integer"));
  }
  return sqlite3_column_int64(stmt_, column);
}

Result<std::string_view> Stmt::text_view(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) {
    return fail(CoreError::db("column " + std::to_string(column) + " is not text"));
  }
  // The length comes from the byte count, read after the text pointer, so text with an embedded
  // NUL keeps its full length.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

Result<std::string> Stmt::text(int column) const {
  auto view = text_view(column);
  if (!view) return fail(view.error());
  return std::string(*view);
}

// NULL gives an empty optional. Any other non-text type is still an error.
Result<std::optional<std::string>> Stmt::text_or_null(int column) const {
  if (is_null(column)) return std::optional<std::string>{};
  auto value = text(column);
  if (!value) return fail(value.error());
  return std::optional<std::string>{std::move(*value)};
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // `close_v2` accepts a null handle. When statements are still open, it leaves the handle to
    // close once the last of them is finalized.
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  sqlite3_close_v2(db_);
}

Result<void> Connection::exec(const char* sql) {
  char* message = nullptr;
  // `sqlite3_exec` runs every statement in `sql` and stops at the first failure. The message it
  // allocates is preferred, then freed.
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return fail(CoreError::db(std::move(text)));
  }
  return {};
}

Result<Stmt> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // Passing the size means `sql` need not end in a NUL. Only its first statement is prepared, and
  // any text after it is ignored.
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    return fail(error());
  }
  return Stmt(stmt);
}

namespace {

// `path` as the path part of an SQLite file: URI, with the characters that would end
// it or start an escape percent-encoded.
std::string uri_path(const std::filesystem::path& path) {
  std::string out;
  for (const char c : path.string()) {
    // These three characters would end the path or start an escape in a URI. For example, "a?b"
    // becomes "a%3Fb" and "%" becomes "%25".
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Result<Connection> Connection::open_read_only(const std::filesystem::path& path) {
  std::error_code ec;
  // Nothing is created here, so a missing path fails before SQLite is called.
  if (!std::filesystem::is_regular_file(path, ec)) {
    return fail(CoreError::io(path.string() + ": no database file"));
  }
  CoreError last = CoreError::db(sqlite3_errstr(SQLITE_CANTOPEN));
  for (const char* mode : {"mode=ro", "immutable=1"}) {
    const std::string uri = "file:" + uri_path(path) + "?" + mode;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    // The wrapper is built before `rc` is checked, so a handle left by a failed open is closed as
    // well.
    Connection db(raw);
    if (rc != SQLITE_OK) {
      last = CoreError::db(raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
      continue;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    // Reading the schema shows whether this mode can read the file at all.
    if (auto probe = db.exec("SELECT count(*) FROM sqlite_schema"); !probe) {
      last = probe.error();
      continue;
    }
    // The first mode that reads the schema wins. When both fail, the error of the last attempt is
    // returned.
    return db;
  }
  return fail(last);
}

Result<Connection> Connection::open(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  // No mutex of SQLite's own: a connection is used by one thread at a time (the Db lock
  // or a task's own connection), and its locking would be paid on every column read.
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection db(raw);  // closes the handle on every early return
  if (rc != SQLITE_OK) {
    return fail(CoreError::db(raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);

  // The settings come first, so the migration and the schema run with foreign keys on and in WAL
  // mode.
  if (auto r = db.exec(kSettings); !r) return fail(r.error());

  auto test = db.prepare(kLegacyTest);
  if (!test) return fail(test.error());
  auto row = test->step();
  if (!row) return fail(row.error());
  // An empty result counts as not legacy. The statement is then finalized, because SQLite refuses
  // to drop a table while a statement on the connection is still pending.
  const bool legacy = *row && sqlite3_column_int(test->raw(), 0) != 0;
  *test = Stmt();

  if (legacy) {
    // The drops and the default locale go in one transaction, so a failure leaves the old layout
    // whole and the next open tries again.
    auto migrated = db.transaction([&]() -> Result<void> {
      if (auto r = db.exec(kLegacyDrop); !r) return r;
      // The settings table may predate this build as well; make sure it exists.
      if (auto r = db.exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, "
                           "value TEXT NOT NULL)");
          !r)
        return r;
      // OR IGNORE keeps a locale the reader already chose.
      return db.exec(kLegacyLocale);
    });
    if (!migrated) return fail(migrated.error());
  }

  // The schema runs after the migration so that it recreates the dropped tables in their keyed
  // form.
  if (auto r = db.exec(kSchema); !r) return fail(r.error());

  auto missing = db.prepare(kSimpleNormMissing);
  if (!missing) return fail(missing.error());
  auto answer = missing->step();
  if (!answer) return fail(answer.error());
  // On a new file the schema already created the column, so this is true only for an older `ayat`
  // table. The query is finalized before the ALTER for the same reason as the legacy test.
  const bool add_column = *answer && sqlite3_column_int(missing->raw(), 0) != 0;
  *missing = Stmt();
  if (add_column) {
    if (auto r = db.exec(kAddSimpleNorm); !r) return fail(r.error());
  }
  return db;
}

Result<DbState::Guard> DbState::lock() {
  // The poison flag is checked only once the mutex is held. On failure the lock is released as
  // this returns, and on success it moves into the Guard and stays held until the Guard is
  // destroyed.
  std::unique_lock<std::mutex> held(mutex_);
  if (poisoned_) return fail(CoreError::invalid("database lock"));
  return Guard(this, std::move(held));
}

}  // namespace lumara
