#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "core/db.h"
#include "support/fixtures.h"

namespace lumara {
namespace {

using testing::ScratchDir;

// Reads the first column of every row as text. If prepare fails, the expectation records it and
// the loop does not run, so the caller gets an empty vector.
std::vector<std::string> column_of(Connection& db, const std::string& sql) {
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt.has_value()) << sql;
  std::vector<std::string> out;
  while (stmt && *stmt->step()) out.push_back(*stmt->text(0));
  return out;
}

std::int64_t count(Connection& db, const std::string& sql) {
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt.has_value()) << sql;
  EXPECT_TRUE(*stmt->step());
  return *stmt->integer(0);
}

TEST(Database, NewFileGetsFullSchemaNoRowsAndWal) {
  ScratchDir dir;
  auto db = Connection::open(dir.path() / "quran.db");
  ASSERT_TRUE(db.has_value()) << db.error().detail();
  // In LIKE the underscore matches any one character, so '%fts_%' drops names with any character
  // after "fts", such as the shadow tables of translations_fts, while translations_fts itself
  // stays. The ayat_search_* tables contain no "fts" and so stay in the list.
  const auto names = column_of(*db,
                               "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                               "AND name NOT LIKE '%fts_%' ORDER BY name");
  const std::vector<std::string> expected = {"ayat",
                                             "ayat_page",
                                             "ayat_search",
                                             "ayat_search_config",
                                             "ayat_search_content",
                                             "ayat_search_data",
                                             "ayat_search_docsize",
                                             "ayat_search_idx",
                                             "bookmarks",
                                             "last_read",
                                             "meta",
                                             "mushaf_pages",
                                             "search_history",
                                             "settings",
                                             "sources",
                                             "starred",
                                             "surahs",
                                             "tajweed",
                                             "tajweed_ayah",
                                             "translations",
                                             "translations_fts",
                                             "translations_stem_fts",
                                             "translations_vocab"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(column_of(*db, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_EQ(count(*db, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(count(*db, "PRAGMA synchronous"), 1);  // NORMAL
  // A new file holds no settings rows at all, so no default locale is written there.
  EXPECT_EQ(count(*db, "SELECT count(*) FROM settings"), 0);
}

// The inner block closes the first connection before the second open, so the reopen sees a current
// file that holds data; the locale count shows that opening such a file writes no default.
TEST(Database, ReopeningACurrentFileChangesNothing) {
  ScratchDir dir;
  const auto path = dir.path() / "quran.db";
  {
    auto db = Connection::open(path);
    ASSERT_TRUE(db);
    ASSERT_TRUE(
        db->exec("INSERT INTO settings VALUES ('theme', 'dark');"
                 "INSERT INTO bookmarks (surah, ayah, page, created_at) VALUES (2, 255, 42, 'x')"));
  }
  auto db = Connection::open(path);
  ASSERT_TRUE(db);
  EXPECT_EQ(column_of(*db, "SELECT value FROM settings"), std::vector<std::string>{"dark"});
  EXPECT_EQ(count(*db, "SELECT count(*) FROM bookmarks"), 1);
  EXPECT_EQ(count(*db, "SELECT count(*) FROM settings WHERE key = 'locale'"), 0);
}

// last_read accepts one row only: the second, with 2 in its first column, is refused by a CHECK
// constraint. A bookmark that differs from an existing one only in created_at is refused by the
// UNIQUE rule on surah and ayah.
TEST(Database, ConstraintsRefuseSecondLastReadRowAndDuplicateBookmark) {
  ScratchDir dir;
  auto db = Connection::open(dir.path() / "quran.db");
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec("INSERT INTO last_read VALUES (1, 1, 1, 't')"));
  auto second = db->exec("INSERT INTO last_read VALUES (2, 1, 1, 't')");
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().detail().find("CHECK constraint failed"), std::string::npos);

  ASSERT_TRUE(
      db->exec("INSERT INTO bookmarks (surah, ayah, page, created_at) VALUES (1, 1, 1, 't')"));
  auto twin =
      db->exec("INSERT INTO bookmarks (surah, ayah, page, created_at) VALUES (1, 1, 1, 'u')");
  ASSERT_FALSE(twin);
  EXPECT_EQ(twin.error().code(), ErrorCode::Database);
  EXPECT_NE(twin.error().detail().find("UNIQUE constraint failed"), std::string::npos);
}

// A file written by a build that kept one translation per database, without `key`.
void write_legacy_file(const std::filesystem::path& path, bool with_locale) {
  // Writes through the raw sqlite3 API rather than Connection, so the file gets exactly the old
  // schema and no migration runs while it is being written.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  std::string sql = R"sql(
    CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE sources (id TEXT PRIMARY KEY, name TEXT NOT NULL, licence TEXT NOT NULL,
      attribution TEXT NOT NULL, attribution_url TEXT NOT NULL, source_url TEXT NOT NULL,
      sha256 TEXT NOT NULL, version TEXT NOT NULL, imported_at TEXT NOT NULL);
    CREATE TABLE translations (surah INTEGER NOT NULL, ayah INTEGER NOT NULL, text TEXT NOT NULL,
      PRIMARY KEY (surah, ayah));
    CREATE VIRTUAL TABLE translations_fts USING fts5 (text, content = 'translations');
    CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
    CREATE TABLE bookmarks (id INTEGER PRIMARY KEY, surah INTEGER NOT NULL, ayah INTEGER NOT NULL,
      page INTEGER NOT NULL, note TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL,
      UNIQUE (surah, ayah));
    CREATE TABLE search_history (id INTEGER PRIMARY KEY, query TEXT NOT NULL, searched_at TEXT NOT NULL);
    INSERT INTO translations VALUES (1, 1, 'Dengan nama Allah');
    INSERT INTO sources VALUES ('quranenc-indonesian-affairs', 'Terjemahan', 'quranenc', 'Kemenag', '', '', 'ab', '1', 't');
    INSERT INTO sources VALUES ('tanzil-uthmani', '', 'cc', '', '', '', 'cd', '1.1', 't');
    INSERT INTO meta VALUES ('translation_key', 'indonesian_affairs');
    INSERT INTO meta VALUES ('stem_index', '1');
    INSERT INTO meta VALUES ('other', 'kept');
    INSERT INTO bookmarks (surah, ayah, page, created_at) VALUES (2, 255, 42, 't');
    INSERT INTO search_history (query, searched_at) VALUES ('rahmat', 't');
    INSERT INTO settings VALUES ('theme', 'dark');
  )sql";
  // The locale row is optional so the migration is checked both when a locale is already stored
  // and when it must add one.
  if (with_locale) sql += "INSERT INTO settings VALUES ('locale', 'en');";
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_close(raw);
}

// The migration empties the old translation rows and adds the key column. It drops the
// translation's sources row and keeps the other, and deletes the translation_key and stem_index
// meta rows while other meta stays. Bookmarks, history and theme survive, and locale becomes "id"
// only when none was stored, while a stored "en" is kept.
TEST(Database, LegacyTranslationFileIsMigrated) {
  for (const bool with_locale : {false, true}) {
    SCOPED_TRACE(with_locale ? "locale stored" : "no locale");
    ScratchDir dir;
    const auto path = dir.path() / "quran.db";
    write_legacy_file(path, with_locale);
    auto db = Connection::open(path);
    ASSERT_TRUE(db) << db.error().detail();
    EXPECT_EQ(count(*db, "SELECT count(*) FROM translations"), 0);
    EXPECT_EQ(
        count(*db, "SELECT count(*) FROM pragma_table_info('translations') WHERE name = 'key'"), 1);
    EXPECT_EQ(column_of(*db, "SELECT id FROM sources"), std::vector<std::string>{"tanzil-uthmani"});
    EXPECT_EQ(column_of(*db, "SELECT key FROM meta"), std::vector<std::string>{"other"});
    EXPECT_EQ(count(*db, "SELECT count(*) FROM bookmarks"), 1);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM search_history"), 1);
    EXPECT_EQ(column_of(*db, "SELECT value FROM settings WHERE key = 'locale'"),
              std::vector<std::string>{with_locale ? "en" : "id"});
    EXPECT_EQ(column_of(*db, "SELECT value FROM settings WHERE key = 'theme'"),
              std::vector<std::string>{"dark"});
  }
}

// A store written before the Simple Clean spelling was kept beside `norm`: the column is
// added, empty, and the rows stay (setup fills it).
TEST(Database, AyatWithoutSimpleNormGetsTheColumn) {
  ScratchDir dir;
  const auto path = dir.path() / "quran.db";
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "CREATE TABLE ayat (surah INTEGER NOT NULL, ayah INTEGER NOT NULL, "
                         "text TEXT NOT NULL, norm TEXT NOT NULL, page INTEGER NOT NULL, "
                         "juz INTEGER NOT NULL, PRIMARY KEY (surah, ayah));"
                         "INSERT INTO ayat VALUES (1, 1, 't', 'n', 1, 1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  for (int open = 0; open < 2; ++open) {  // and opening it again changes nothing
    auto db = Connection::open(path);
    ASSERT_TRUE(db) << db.error().detail();
    // The concatenation shows text and norm unchanged and simple_norm present as an empty string,
    // "tn[]"; a NULL simple_norm would make the whole expression NULL under SQL's || rules.
    EXPECT_EQ(column_of(*db, "SELECT text || norm || '[' || simple_norm || ']' FROM ayat"),
              std::vector<std::string>{"tn[]"});
  }
}

// A file of 8192 bytes of text has no SQLite header, so open fails with SQLite's own message
// behind the prefix instead of laying a schema over it.
TEST(Database, DamagedFileFailsToOpen) {
  ScratchDir dir;
  const auto path = dir.path() / "quran.db";
  std::ofstream(path) << std::string(8192, 'x');
  auto db = Connection::open(path);
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().detail(), "database: file is not a database");
}

// The bound value is stored as literal text: the quote and DROP TABLE inside it never run as SQL,
// so the table still exists and holds one row.
TEST(Database, StatementsBindPositionallyAndCheckTypes) {
  ScratchDir dir;
  auto db = Connection::open(dir.path() / "quran.db");
  ASSERT_TRUE(db);
  auto insert = db->prepare("INSERT INTO settings (key, value) VALUES (?1, ?2)");
  ASSERT_TRUE(insert);
  ASSERT_TRUE(insert->bind_all("q'; DROP TABLE settings; --", "v"));
  ASSERT_TRUE(insert->run());
  EXPECT_EQ(count(*db, "SELECT count(*) FROM settings"), 1);

  // Giving bind_all fewer values than the statement's two parameters is refused with a Database
  // error.
  auto wrong = insert->bind_all("only one");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code(), ErrorCode::Database);

  auto read = db->prepare("SELECT value FROM settings");
  ASSERT_TRUE(read);
  ASSERT_TRUE(*read->step());
  // integer() checks the column's type: a text value is refused, not converted.
  auto as_int = read->integer(0);
  ASSERT_FALSE(as_int);
  EXPECT_EQ(as_int.error().detail().substr(0, 10), "database: ");
}

// The first lock's result is a temporary destroyed at the end of its statement, so the lock is
// free again when the try block takes it. Leaving that guard through a thrown exception marks the
// state poisoned, and later locks keep failing with an invalid error, as both attempts in the loop
// show.
TEST(Database, HolderThatThrowsPoisonsTheLock) {
  ScratchDir dir;
  auto opened = Connection::open(dir.path() / "quran.db");
  ASSERT_TRUE(opened);
  DbState state(std::move(*opened));
  ASSERT_TRUE(state.lock().has_value());
  try {
    auto guard = state.lock();
    ASSERT_TRUE(guard);
    throw std::runtime_error("fault while holding the connection");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(state.poisoned());
  for (int i = 0; i < 2; ++i) {
    auto again = state.lock();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().to_json().dump(), R"({"code":"invalid","detail":"database lock"})");
  }
}

TEST(Database, TransactionRollsBackOnFailure) {
  ScratchDir dir;
  auto db = Connection::open(dir.path() / "quran.db");
  ASSERT_TRUE(db);
  // The first insert succeeds and the second repeats the key 'a' and fails; transaction returns
  // that failure and rolls back, so the first row is gone as well.
  auto outcome = db->transaction([&]() -> Result<void> {
    if (auto r = db->exec("INSERT INTO settings VALUES ('a', 'b')"); !r) return r;
    return db->exec("INSERT INTO settings VALUES ('a', 'again')");
  });
  ASSERT_FALSE(outcome);
  EXPECT_EQ(count(*db, "SELECT count(*) FROM settings"), 0);
}

}  // namespace
}  // namespace lumara
