// Damaged stores: each case damages a complete store the way a crash, a stray tool or a
// failing disk might, opens it again as the next start would, and checks that setup sees
// the damage, redoes exactly the steps whose content was damaged and leaves the store
// exactly as a fresh setup does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "core/content.h"
#include "setup/runner.h"
#include "setup/stale.h"
#include "setup_support.h"
#include "util/sha256.h"

namespace lumara {
namespace {

namespace fs = std::filesystem;
using testing::ProgressLog;
using testing::scalar;

// A digest of every row `sql` yields, all columns as text, in the statement's order.
std::string rows_digest(DbState& db, const std::string& sql) {
  // Takes the connection lock for the whole walk, so no other user of this DbState can write
  // between steps and change the digest partway.
  auto conn = db.lock();
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) throw std::runtime_error(stmt.error().detail());
  Sha256 digest;
  // Steps until the statement reports no more rows; a failed step throws instead of returning the
  // digest of the rows read so far.
  for (;;) {
    auto row = stmt->step();
    if (!row) throw std::runtime_error(row.error().detail());
    if (!*row) break;
    // Each column is read as text; for a NULL column SQLite reports zero bytes, so it digests the
    // same as an empty string.
    for (int i = 0; i < sqlite3_column_count(stmt->raw()); ++i) {
      const auto* text = sqlite3_column_text(stmt->raw(), i);
      const int size = sqlite3_column_bytes(stmt->raw(), i);
      digest.update(std::span(text, static_cast<std::size_t>(size)));
      // A separator byte after each column and another after each row keep ("ab", "c") and ("a",
      // "bc") from hashing alike.
      digest.update(std::span(reinterpret_cast<const std::uint8_t*>("\x1f"), 1));
    }
    digest.update(std::span(reinterpret_cast<const std::uint8_t*>("\x1e"), 1));
  }
  return digest.hex();
}

// Everything setup puts in the store that a reader sees, as digests: the tables, what the
// full-text indexes answer, and the font files.
std::map<std::string, std::string> fingerprint(DbState& db, const AppPaths& paths) {
  // Every query has a full ORDER BY, so two stores with the same content give the same map
  // whatever their rowids or insert order; the test compares whole maps.
  std::map<std::string, std::string> out;
  out["surahs"] = rows_digest(db, "SELECT * FROM surahs ORDER BY n");
  out["ayat"] = rows_digest(db, "SELECT * FROM ayat ORDER BY surah, ayah");
  out["tajweed"] =
      rows_digest(db, "SELECT * FROM tajweed ORDER BY surah, ayah, start, \"end\", rule");
  out["translations"] = rows_digest(db,
                                    "SELECT key, surah, ayah, text, footnotes FROM translations "
                                    "ORDER BY key, surah, ayah");
  // Asks the full-text index through MATCH rather than reading its shadow tables, so what is
  // compared is what a search returns for those terms.
  out["full text"] =
      rows_digest(db,
                  "SELECT t.key, t.surah, t.ayah FROM translations_fts f JOIN translations t "
                  "ON t.rowid = f.rowid WHERE translations_fts MATCH 'allah OR rahmat' "
                  "ORDER BY t.key, t.surah, t.ayah");
  // Stem rows are joined back to translations by rowid and keyed by translation key and place, so
  // a stem moved to another rowid still shows up as a difference.
  out["stems"] =
      rows_digest(db,
                  "SELECT t.key, t.surah, t.ayah, s.stem FROM translations_stem_fts s JOIN "
                  "translations t ON t.rowid = s.rowid ORDER BY t.key, t.surah, t.ayah");
  out["pages"] = rows_digest(db, "SELECT * FROM mushaf_pages ORDER BY page");
  std::vector<fs::path> fonts;
  // Directory iteration order is unspecified, hence the sort before hashing.
  for (const auto& font : fs::directory_iterator(paths.fonts_dir)) fonts.push_back(font.path());
  std::sort(fonts.begin(), fonts.end());
  Sha256 files;
  for (const auto& font : fonts) {
    std::ifstream in(font, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The file name is hashed before the bytes, so a missing, renamed or emptied font changes the
    // digest.
    files.update(std::span(reinterpret_cast<const std::uint8_t*>(font.filename().c_str()),
                           font.filename().string().size()));
    files.update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  out["fonts"] = files.hex();
  return out;
}

// Closes the store's connection and opens the file again, as the next start would.
void reopen(testing::SetUpStore& store) {
  // Drops the old handle first, so setup meets the damage through a fresh connection. If the open
  // fails, the ASSERT returns from this helper and store.db stays null.
  store.db.reset();
  auto opened = Connection::open(store.paths.db_path);
  ASSERT_TRUE(opened) << opened.error().detail();
  store.db = std::make_shared<DbState>(std::move(*opened));
}

// Throws on error, so a check that failed cannot pass for "not stale".
bool stale(testing::SetUpStore& store) {
  auto conn = store.db->lock();
  auto answer = data_stale(**conn, store.paths);
  if (!answer) throw std::runtime_error(answer.error().detail());
  return *answer;
}

// steps lists the (source, step) lines the repair must log, in order; the test appends the final
// ("all", "done") itself.
struct Damage {
  const char* name;
  std::function<void(testing::SetUpStore&)> apply;
  std::vector<std::pair<const char*, const char*>> steps;  // redone, before ("all", "done")
};

std::function<void(testing::SetUpStore&)> run_sql(std::string statement) {
  return [statement](testing::SetUpStore& store) { testing::exec(*store.db, statement); };
}

std::function<void(testing::SetUpStore&)> on_font(std::string name, std::string bytes) {
  return [name, bytes](testing::SetUpStore& store) {
    testing::replace_file(store.paths.fonts_dir / name, bytes);
  };
}

// Each pair is a source id and the step name as the progress log shows them; the translation and
// its stems share a source and differ only in the step.
const std::pair<const char*, const char*> kText{"tanzil-uthmani", "text"};
const std::pair<const char*, const char*> kTajweed{"tajweed-dunvel-hafs", "tajweed"};
const std::pair<const char*, const char*> kTranslation{"quranenc-indonesian-affairs",
                                                       "translation"};
const std::pair<const char*, const char*> kStems{"quranenc-indonesian-affairs", "stems"};
const std::pair<const char*, const char*> kMushaf{"kfgqpc-v4", "mushaf"};

// From the cases: damaging ayat or surahs redoes the text and then the tajweed, damaging
// translations redoes the stems too, and tajweed, stems or mushaf damage redoes only its own step.
TEST(Repair, EachDamageRedoesExactlyItsStepsAndTheStoreIsExactAgain) {
  const std::vector<Damage> cases = {
      {"ayat dropped", run_sql("DROP TABLE ayat"), {kText, kTajweed}},
      {"surah 2 deleted from ayat", run_sql("DELETE FROM ayat WHERE surah = 2"), {kText, kTajweed}},
      {"a surah row deleted", run_sql("DELETE FROM surahs WHERE n = 114"), {kText, kTajweed}},
      {"tajweed dropped", run_sql("DROP TABLE tajweed"), {kTajweed}},
      {"tajweed of surah 2 deleted", run_sql("DELETE FROM tajweed WHERE surah = 2"), {kTajweed}},
      {"translations dropped", run_sql("DROP TABLE translations"), {kTranslation, kStems}},
      {"translation of surah 2 deleted",
       run_sql("DELETE FROM translations WHERE surah = 2"),
       {kTranslation, kStems}},
      {"stem rows deleted",
       run_sql("DELETE FROM translations_stem_fts WHERE rowid % 7 = 0"),
       {kStems}},
      {"mushaf pages deleted", run_sql("DELETE FROM mushaf_pages WHERE page > 600"), {kMushaf}},
      {"a page font deleted",
       [](testing::SetUpStore& store) { fs::remove(store.paths.fonts_dir / "p300.woff2"); },
       {kMushaf}},
      {"a page font emptied", on_font("p17.woff2", ""), {kMushaf}},
      {"a page font replaced by junk", on_font("p1.woff2", std::string(5000, 'x')), {kMushaf}},
      {"the header font replaced by a folder",
       [](testing::SetUpStore& store) {
         fs::remove(store.paths.fonts_dir / "header.woff2");
         fs::create_directory(store.paths.fonts_dir / "header.woff2");
       },
       {kMushaf}},
  };

  // The reference comes from its own fresh store, built and dropped before any case runs.
  std::map<std::string, std::string> pristine;
  {
    testing::SetUpStore store;
    pristine = fingerprint(*store.db, store.paths);
  }

  for (const auto& damage : cases) {
    SCOPED_TRACE(damage.name);
    testing::SetUpStore store;
    // Each case damages a store of its own and reopens it. The store must then read as stale
    // before setup runs.
    damage.apply(store);
    reopen(store);
    EXPECT_TRUE(stale(store));

    Events events;
    ProgressLog log(events);
    auto outcome = run_setup(*store.db, store.paths, events);
    ASSERT_TRUE(outcome) << outcome.error().detail();
    auto expected = damage.steps;
    expected.emplace_back("all", "done");
    std::vector<std::string> lines;
    for (const auto& [source, step] : expected) {
      lines.push_back(ProgressLog::expected({{source, step}}).front());
    }
    EXPECT_EQ(log.lines(), lines);

    EXPECT_EQ(fingerprint(*store.db, store.paths), pristine);
    EXPECT_FALSE(stale(store));
    // The full-text docsize table holds one row per indexed document, so equal counts mean the
    // index has exactly one entry per translation row.
    EXPECT_EQ(scalar(*store.db, "SELECT count(*) FROM translations_fts_docsize"),
              scalar(*store.db, "SELECT count(*) FROM translations"));
    {
      auto conn = store.db->lock();
      EXPECT_FALSE(database_fault(**conn, DbCheck::Thorough));
      // With a nonzero rank, the FTS5 integrity-check command also compares the index with its
      // content table; the insert fails if they disagree.
      EXPECT_TRUE(
          (*conn)->exec("INSERT INTO translations_fts (translations_fts, rank) "
                        "VALUES ('integrity-check', 1)"));
    }

    // Repaired means repaired: the run after finds nothing to do.
    Events again_events;
    ProgressLog again(again_events);
    ASSERT_TRUE(run_setup(*store.db, store.paths, again_events));
    EXPECT_EQ(again.lines(), ProgressLog::expected({{"all", "done"}}));
  }
}

// A font of the right size and signature but other bytes passes the quick look every run
// takes; the thorough check compares digests and redoes the mushaf.
TEST(Repair, ThoroughCheckFindsAFontWithTheRightShapeButOtherBytes) {
  testing::SetUpStore store;
  const fs::path font = store.paths.fonts_dir / "p2.woff2";
  std::string bytes;
  {
    std::ifstream in(font, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Over 100 bytes, so the forgery below keeps the first 50 bytes, signature included, and the
  // length, and zeroes only the rest.
  ASSERT_GT(bytes.size(), 100u);
  std::string forged = bytes;
  std::fill(forged.begin() + 50, forged.end(), '\0');
  testing::replace_file(font, forged);

  Events quick_events;
  ProgressLog quick(quick_events);
  // A quick run does not detect the forgery and reports only the end.
  ASSERT_TRUE(run_setup(*store.db, store.paths, quick_events, SetupCheck::Quick));
  EXPECT_EQ(quick.lines(), ProgressLog::expected({{"all", "done"}}));

  Events events;
  ProgressLog log(events);
  ASSERT_TRUE(run_setup(*store.db, store.paths, events, SetupCheck::Thorough));
  EXPECT_EQ(log.lines(), ProgressLog::expected({{"kfgqpc-v4", "mushaf"}, {"all", "done"}}));
  // The thorough run put back the original bytes.
  std::ifstream in(font, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

// Overwrites page `page` (1-based) of the closed database file with junk.
void overwrite_page(const fs::path& file, std::int64_t page, std::int64_t page_size) {
  // SQLite pages are numbered from 1; with 4096-byte pages, page 3 starts at byte 8192.
  const int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string junk(static_cast<std::size_t>(page_size), '\x5a');
  ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), (page - 1) * page_size),
            static_cast<ssize_t>(junk.size()));
  ::close(fd);
}

// Pages of the file overwritten: every run meets them (the row counts read them) and says
// plainly that the file is damaged, where it is and what to do; so does a thorough run.
TEST(Repair, OverwrittenDatabasePagesAreReportedPlainly) {
  // Both check modes must meet the damage, because even a quick run reads these pages when it
  // counts rows.
  for (const SetupCheck check : {SetupCheck::Quick, SetupCheck::Thorough}) {
    SCOPED_TRACE(check == SetupCheck::Quick ? "quick" : "thorough");
    testing::SetUpStore store;
    // Page size and root pages are read while the file is still open; they locate the bytes to
    // overwrite after it is closed.
    const auto page_size = scalar(*store.db, "PRAGMA page_size");
    std::vector<std::int64_t> roots;
    for (const char* name : {"ayat", "ayat_page", "tajweed", "tajweed_ayah"}) {
      roots.push_back(scalar(*store.db, std::string("SELECT rootpage FROM sqlite_master WHERE "
                                                    "name = '") +
                                            name + "'"));
    }
    store.db.reset();  // the file is checkpointed and closed
    // Overwriting the root pages of these four schema objects leaves the schema readable but
    // breaks reads of their rows.
    for (const auto root : roots) overwrite_page(store.paths.db_path, root, page_size);
    reopen(store);

    Events events;
    ProgressLog log(events);
    auto outcome = run_setup(*store.db, store.paths, events, check);
    // The failure is a Database error whose message names the file's path and tells the user to
    // move it out of its folder.
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code(), ErrorCode::Database);
    const std::string& message = outcome.error().message();
    EXPECT_NE(message.find("the database " + store.paths.db_path.string() + " is damaged"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("move that file out of its folder"), std::string::npos) << message;
    // Setup must not get as far as logging the final done line.
    EXPECT_TRUE(log.lines().empty() ||
                log.lines().back() != ProgressLog::expected({{"all", "done"}})[0]);
  }
}

}  // namespace
}  // namespace lumara
