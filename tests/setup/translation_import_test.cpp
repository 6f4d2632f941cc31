/*
 * Tests for the translation import, the staleness check and the snapshot parser, all run against a
 * temporary store. The helpers run SQL through the store's locked connection and return every
 * column as a string. Snapshots come from the shipped translations.zip, and can be edited,
 * re-digested and written into a scratch bundle folder so the import reads them instead. Each test
 * calls import_translation or translation_stale, then checks the translations rows, the sources
 * and meta rows, both full-text indexes, and the progress steps a Recorder collected.
 */
#include "setup/translation_import.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <chrono>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fixtures.h"
#include "text/stem.h"
#include "util/sha256.h"
#include "util/zip.h"

namespace lumara {
namespace {

using Json = nlohmann::ordered_json;
using Steps = std::vector<std::pair<std::string, std::string>>;

// Collects the steps an import reports.
struct Recorder {
  // Pairs of (source id, step name), in the order the import reported them.
  Steps steps;
  // The callback captures this, so the Recorder must outlive any import that is handed the
  // callback.
  Progress progress() {
    return [this](std::string_view source, std::string_view step) {
      steps.emplace_back(source, step);
    };
  }
};

// --- queries -------------------------------------------------------------------------

template <class... Args>
std::vector<std::vector<std::string>> rows(DbState& db, std::string_view sql, const Args&... args) {
  // Every failure (lock, prepare, bind, step) becomes a runtime_error carrying the error's detail,
  // so a broken query fails the test loudly instead of looking like an empty result.
  auto conn = db.lock();
  if (!conn) throw std::runtime_error(conn.error().detail());
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) throw std::runtime_error(stmt.error().detail());
  if (auto bound = stmt->bind_all(args...); !bound)
    throw std::runtime_error(bound.error().detail());
  std::vector<std::vector<std::string>> out;
  // step() yields an error, true for a row, or false once the rows are exhausted.
  for (;;) {
    auto step = stmt->step();
    if (!step) throw std::runtime_error(step.error().detail());
    if (!*step) break;
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt->raw()); ++i) {
      const auto* text = sqlite3_column_text(stmt->raw(), i);
      // SQL NULL becomes the literal "<null>", so whole result sets can be compared with
      // EXPECT_EQ.
      row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "<null>");
    }
    out.push_back(std::move(row));
  }
  return out;
}

// Expects exactly one row and parses its first column, e.g. a single row {"6236"} gives 6236;
// anything else throws.
template <class... Args>
std::int64_t count(DbState& db, std::string_view sql, const Args&... args) {
  const auto found = rows(db, sql, args...);
  if (found.size() != 1) throw std::runtime_error("expected one row");
  return std::stoll(found[0][0]);
}

// Number of translation rows stored under one key; a complete import gives 6236.
std::int64_t row_count(DbState& db, std::string_view key) {
  return count(db, "SELECT count(*) FROM translations WHERE key = ?1", key);
}

// Same count in the stem index, which holds 6236 rows for a stemmed language and 0 otherwise.
std::int64_t stem_row_count(DbState& db, std::string_view key) {
  return count(db, "SELECT count(*) FROM translations_stem_fts WHERE key = ?1", key);
}

// nullopt when the meta key is absent, so tests can tell a missing entry from one whose value is
// empty.
std::optional<std::string> meta(DbState& db, const std::string& key) {
  const auto found = rows(db, "SELECT value FROM meta WHERE key = ?1", key);
  if (found.empty()) return std::nullopt;
  return found[0][0];
}

// "surah:ayah" of the rows a full-text query finds for a key.
std::vector<std::string> matches(DbState& db, std::string_view table, std::string_view query,
                                 std::string_view key) {
  // The table name is spliced into the SQL because it cannot be bound. Callers only pass the two
  // fixed index names. The index's rowid joins the translations rowid, and ?1 uses FTS MATCH
  // syntax, e.g. "\"merci\"" for one quoted term.
  const std::string sql = "SELECT t.surah || ':' || t.ayah, t.text FROM " + std::string(table) +
                          " f JOIN translations t ON t.rowid = f.rowid WHERE " +
                          std::string(table) + " MATCH ?1 AND f.key = ?2 ORDER BY t.rowid";
  std::vector<std::string> refs;
  for (const auto& row : rows(db, sql, query, key)) refs.push_back(row[0]);
  return refs;
}

// Same join as matches but returns the texts themselves, for regex and substring checks, in no
// fixed order.
std::vector<std::string> texts_matching(DbState& db, std::string_view table, std::string_view query,
                                        std::string_view key) {
  const std::string sql = "SELECT t.text FROM " + std::string(table) +
                          " f JOIN translations t ON t.rowid = f.rowid WHERE " +
                          std::string(table) + " MATCH ?1 AND f.key = ?2";
  std::vector<std::string> texts;
  for (const auto& row : rows(db, sql, query, key)) texts.push_back(row[0]);
  return texts;
}

// Linear search; lists here are small.
bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The full-text index agrees with its content table: no entry left behind by a replaced
// row, none missing.
void expect_fts_consistent(DbState& db) {
  // Inserting the 'integrity-check' command into an FTS5 table makes SQLite compare the index with
  // its content table, and exec fails if they disagree. Only translations_fts is checked here.
  auto conn = db.lock();
  ASSERT_TRUE(conn);
  EXPECT_TRUE(
      (*conn)->exec("INSERT INTO translations_fts (translations_fts) VALUES "
                    "('integrity-check')"));
}

// --- snapshots and archives ----------------------------------------------------------

std::vector<std::uint8_t> shipped_archive() {
  // Reads the whole shipped archive as bytes; an unreadable file gives an empty vector.
  std::ifstream in(testing::bundle_dir() / "translations.zip", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Json shipped_snapshot(const std::string& key) {
  // Static, so the archive is read from disk once and shared by every later call.
  static const std::vector<std::uint8_t> archive_bytes = shipped_archive();
  auto archive = ZipArchive::open(archive_bytes, 64);
  if (!archive) throw std::runtime_error(archive.error().message);
  // Reads are capped at kSnapshotMaxBytes, the same limit RefusesBadSnapshots pushes one byte
  // past.
  auto bytes = archive->read(key + ".json", kSnapshotMaxBytes);
  if (!bytes) throw std::runtime_error(bytes.error().message);
  // Parsed as ordered_json, so a later dump keeps key order, which the digest depends on.
  return Json::parse(bytes->begin(), bytes->end());
}

// Sets "sha256" to the digest the snapshot's ayat really have.
Json& redigest(Json& snapshot) {
  // The digest is the SHA-256 hex of the compact dump of the ayat array. Editing ayat without
  // calling this makes the import refuse the snapshot, which two refusal cases rely on.
  snapshot["sha256"] = sha256_hex(snapshot["ayat"].dump());
  return snapshot;
}

// Writes translations.zip with the given entries into `dir`.
void write_archive(const std::filesystem::path& dir,
                   const std::vector<std::pair<std::string, std::string>>& entries) {
  // The old file is removed and the archive is opened with ZIP_TRUNCATE, so only the given entries
  // remain.
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "translations.zip").string();
  std::filesystem::remove(path);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot create " + path);
  for (const auto& [name, data] : entries) {
    // With freep 0 libzip does not copy the buffer and reads it at zip_close, so `entries` must
    // stay alive until then; the const reference keeps it alive for the whole call.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      throw std::runtime_error("cannot add " + name);
    }
  }
  // The archive is actually written here; an error at zip_close means no usable file.
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path);
}

// A store whose bundle folder is a scratch folder holding a translations.zip of our own.
struct CustomBundle {
  testing::TempStore store;
  // Declared after `store` so it is initialised after it, since it is built from store.dir.
  std::filesystem::path dir = store.dir.path() / "bundle";
  // Only the path is set; no archive exists until put is called, which ArchiveProblems relies on.
  CustomBundle() { store.paths.bundle_dir = dir; }
  // Each call rewrites the whole archive, so an entry left out of `entries` disappears.
  void put(const std::vector<std::pair<std::string, std::string>>& entries) {
    write_archive(dir, entries);
  }
  void put_snapshot(const Json& snapshot) {
    // The entry name comes from the snapshot's own "key", e.g. "english_saheeh.json".
    put({{snapshot["key"].get<std::string>() + ".json", snapshot.dump()}});
  }
};

// --- the real data -------------------------------------------------------------------

struct LanguageCase {
  std::string locale;
  std::string key;
  // Id of the row in sources and the name reported to the progress callback.
  std::string source_id;
  // Expected in sources.version and in meta under "translation_version:<key>".
  std::string version;
  std::string digest_head;  // first 8 characters of the snapshot's sha256
  std::string word;         // a word of the text, for the full-text index
  std::string where;        // an ayah that has it
  std::string stem_word;    // a word whose stem the stem index must find at `stem_where`
  std::string stem_where;
};

// Expected values for each shipped translation. The digest heads must follow the shipped archive.
// Chinese has no stem index, so its stem fields are empty and its word is a quoted prefix query.
const std::vector<LanguageCase>& language_cases() {
  static const std::vector<LanguageCase> cases = {
      {"id", "indonesian_affairs", "quranenc-indonesian-affairs", "quranenc@b17fc774", "a12c78cd",
       "pengasih", "1:1", "menyembah", "1:5"},
      {"en", "english_saheeh", "quranenc-english-saheeh", "quranenc@b17fc774", "b5a7cc8a", "mercy",
       "6:12", "merciful", "1:1"},
      {"ms", "malay_basmeih", "tanzil-malay-basmeih", "tanzil@b17fc774", "7d90755d", "pemurah",
       "1:1", "pemurah", "1:1"},
      {"tr", "turkish_rwwad", "quranenc-turkish-rwwad", "quranenc@b17fc774", "689997b7", "hamd",
       "1:2", "alemlerin", "1:2"},
      {"fr", "french_montada", "quranenc-french-montada", "quranenc@b17fc774", "afacc75f",
       "louange", "1:2", "miséricordieux", "1:1"},
      {"bn", "bengali_muhiuddin", "tanzil-bengali-muhiuddin", "tanzil@b17fc774", "ad56809c", "পরম",
       "1:1", "পরম", "1:1"},
      {"ru", "russian_kuliev", "tanzil-russian-kuliev", "tanzil@b17fc774", "b590558d", "хвала",
       "1:2", "Милостивого", "1:1"},
      {"zh-Hans", "chinese_makin", "quranenc-chinese-makin", "quranenc@b17fc774", "bc4d410c",
       "\"奉\"*", "1:1", "", ""},
  };
  return cases;
}

// One store takes all eight languages in turn, as a user switching languages would; each
// import must leave the languages before it untouched.
TEST(TranslationImport, ImportsEveryLanguageAndKeepsTheEarlierOnes) {
  // One store for the whole loop, so each import runs on top of the earlier ones.
  testing::TempStore store;
  std::vector<std::string> done;
  for (const auto& c : language_cases()) {
    SCOPED_TRACE(c.locale);
    Recorder recorder;
    auto imported = import_translation(*store.db, store.paths, c.locale, recorder.progress());
    ASSERT_TRUE(imported) << imported.error().detail();
    // A first import reports exactly two steps, "translation" then "stems", both under the source
    // id.
    EXPECT_EQ(recorder.steps, (Steps{{c.source_id, "translation"}, {c.source_id, "stems"}}));

    EXPECT_EQ(row_count(*store.db, c.key), 6236);
    // The lowest rowid of the key holds 1:1, so the rows are inserted in reading order.
    EXPECT_EQ(rows(*store.db,
                   "SELECT surah || ':' || ayah FROM translations WHERE key = ?1 "
                   "ORDER BY rowid LIMIT 1",
                   c.key)[0][0],
              "1:1");

    const auto source = rows(*store.db,
                             "SELECT sha256, version, licence, imported_at FROM sources "
                             "WHERE id = ?1",
                             c.source_id);
    ASSERT_EQ(source.size(), 1u);
    EXPECT_EQ(source[0][0].substr(0, 8), c.digest_head);
    // A full digest is 64 hex characters; only its first 8 are pinned per language.
    EXPECT_EQ(source[0][0].size(), 64u);
    EXPECT_EQ(source[0][1], c.version);
    // The licence must be the one translation_or_default gives for the locale.
    EXPECT_EQ(source[0][2], std::string(translation_or_default(c.locale).licence));
    EXPECT_FALSE(source[0][3].empty());
    EXPECT_EQ(meta(*store.db, "translation_version:" + c.key), c.version);
    const auto info = meta(*store.db, "translation_info:" + c.key);
    ASSERT_TRUE(info);
    EXPECT_TRUE(Json::parse(*info).is_object());
    // The stem index entry is a format number, a colon, then the source digest, e.g. "2:" followed
    // by 64 hex characters. StemIndexOfAnotherFormat shows that another format number forces a
    // rebuild.
    EXPECT_EQ(meta(*store.db, "stem_index:" + c.key), "2:" + source[0][0]);

    EXPECT_TRUE(contains(matches(*store.db, "translations_fts", c.word, c.key), c.where));
    const StemmerKind kind = stemmer_kind(c.locale);
    // The stemmer kind decides whether stem rows exist at all: 6236 rows with an index, none
    // without one.
    if (has_stem_index(kind)) {
      EXPECT_EQ(stem_row_count(*store.db, c.key), 6236);
      // The word must tokenise to one token. Its stem, quoted as an FTS phrase, must find the
      // expected ayah, e.g. "merciful" stems to "merci".
      const auto words = tokenise(c.stem_word);
      ASSERT_EQ(words.size(), 1u);
      const std::string query = "\"" + stem(kind, words[0]) + "\"";
      EXPECT_TRUE(contains(matches(*store.db, "translations_stem_fts", query, c.key), c.stem_where))
          << query;
    } else {
      EXPECT_EQ(stem_row_count(*store.db, c.key), 0);
    }

    done.push_back(c.key);
    // After each import every earlier key still has its full 6236 rows.
    for (const auto& earlier : done) EXPECT_EQ(row_count(*store.db, earlier), 6236) << earlier;
  }
  // 8 * 6236 = 49888 rows in all, so no import left extra or duplicate rows.
  EXPECT_EQ(count(*store.db, "SELECT count(*) FROM translations"), 8 * 6236);
  expect_fts_consistent(*store.db);
}

TEST(TranslationImport, StemIndexServesTheSearchExamples) {
  testing::TempStore store;
  // Imports both languages with an empty progress callback.
  for (const char* locale : {"en", "id"}) {
    ASSERT_TRUE(import_translation(*store.db, store.paths, locale, {}));
  }
  // merciful and mercy share the stem merci: an ayah that only says "mercy" is found.
  EXPECT_EQ(stem(StemmerKind::English, "merciful"), "merci");
  const auto english =
      texts_matching(*store.db, "translations_stem_fts", "\"merci\"", "english_saheeh");
  // Word boundaries and ignoring case let the test find an ayah with "mercy" but without
  // "merciful", proving the stem query matched a form other than the one that was stemmed.
  const std::regex mercy_only(R"(\bmercy\b)", std::regex::icase);
  const std::regex merciful(R"(\bmerciful\b)", std::regex::icase);
  EXPECT_TRUE(std::any_of(english.begin(), english.end(), [&](const std::string& text) {
    return std::regex_search(text, mercy_only) && !std::regex_search(text, merciful);
  }));

  // menyembah is stored under its root sembah, next to disembah and penyembah.
  const auto indonesian =
      texts_matching(*store.db, "translations_stem_fts", "\"sembah\"", "indonesian_affairs");
  // Both inflected forms must turn up among the texts found by the root alone.
  for (const std::string form : {"menyembah", "disembah"}) {
    EXPECT_TRUE(std::any_of(indonesian.begin(), indonesian.end(), [&](const std::string& text) {
      return text.find(form) != std::string::npos;
    })) << form;
  }
  // The stem index holds roots, so the surface form "menyembah" finds nothing there.
  EXPECT_TRUE(
      matches(*store.db, "translations_stem_fts", "\"menyembah\"", "indonesian_affairs").empty());
}

TEST(TranslationImport, SecondImportDoesNothing) {
  testing::TempStore store;
  ASSERT_TRUE(import_translation(*store.db, store.paths, "en", {}));
  // imported_at and the highest rowid together show whether anything was rewritten.
  const auto before = rows(*store.db,
                           "SELECT imported_at, (SELECT max(rowid) FROM translations) FROM "
                           "sources WHERE id = 'quranenc-english-saheeh'");
  Recorder recorder;
  auto again = import_translation(*store.db, store.paths, "en", recorder.progress());
  ASSERT_TRUE(again) << again.error().detail();
  // No steps are reported when the stored digest already matches the bundle.
  EXPECT_TRUE(recorder.steps.empty());
  EXPECT_EQ(rows(*store.db,
                 "SELECT imported_at, (SELECT max(rowid) FROM translations) FROM sources "
                 "WHERE id = 'quranenc-english-saheeh'"),
            before);
}

TEST(TranslationImport, SwitchingBackToAnImportedLanguageCostsNothing) {
  testing::TempStore store;
  ASSERT_TRUE(import_translation(*store.db, store.paths, "id", {}));
  ASSERT_TRUE(import_translation(*store.db, store.paths, "en", {}));
  Recorder recorder;
  // Returning to Indonesian after English re-imports nothing, since both keys are kept.
  ASSERT_TRUE(import_translation(*store.db, store.paths, "id", recorder.progress()));
  EXPECT_TRUE(recorder.steps.empty());
  EXPECT_EQ(row_count(*store.db, "indonesian_affairs"), 6236);
  EXPECT_EQ(row_count(*store.db, "english_saheeh"), 6236);
}

TEST(TranslationImport, UnknownLocaleImportsIndonesian) {
  testing::TempStore store;
  Recorder recorder;
  ASSERT_TRUE(import_translation(*store.db, store.paths, "xx", recorder.progress()));
  // An unknown locale still imports, under the Indonesian source id.
  EXPECT_EQ(recorder.steps.front().first, "quranenc-indonesian-affairs");
  EXPECT_EQ(row_count(*store.db, "indonesian_affairs"), 6236);
}

TEST(TranslationImport, StemIndexOfAnotherFormatIsRebuiltAlone) {
  testing::TempStore store;
  ASSERT_TRUE(import_translation(*store.db, store.paths, "en", {}));
  // Kept so the test can check that the rebuild writes back the same digest under format 2.
  const std::string digest = *meta(*store.db, "stem_index:english_saheeh");
  {
    auto conn = store.db->lock();
    // substr(value, 3) drops the "2:" prefix and keeps the digest, so only the format number
    // changes. The DELETE empties the stem table for every key, and only English is stored here.
    ASSERT_TRUE(
        (*conn)->exec("UPDATE meta SET value = '1:' || substr(value, 3) WHERE key = "
                      "'stem_index:english_saheeh'; DELETE FROM translations_stem_fts"));
  }
  auto stale = [&] {
    auto conn = store.db->lock();
    return translation_stale(**conn, store.paths, "en");
  };
  EXPECT_EQ(stale(), true);
  // Captured to show that the rebuild leaves the translation rows alone.
  const auto rowids = rows(*store.db, "SELECT max(rowid) FROM translations");

  Recorder recorder;
  ASSERT_TRUE(import_translation(*store.db, store.paths, "en", recorder.progress()));
  // Only the "stems" step runs; the translation rows are current.
  EXPECT_EQ(recorder.steps, (Steps{{"quranenc-english-saheeh", "stems"}}));
  EXPECT_EQ(meta(*store.db, "stem_index:english_saheeh"), digest);
  EXPECT_EQ(stem_row_count(*store.db, "english_saheeh"), 6236);
  EXPECT_EQ(rows(*store.db, "SELECT max(rowid) FROM translations"), rowids);  // rows untouched
  EXPECT_EQ(stale(), false);
}

TEST(TranslationImport, ChineseGetsNoStemRowsButIsMarkedDone) {
  testing::TempStore store;
  ASSERT_TRUE(import_translation(*store.db, store.paths, "zh-Hans", {}));
  EXPECT_EQ(stem_row_count(*store.db, "chinese_makin"), 0);
  // The stem_index meta entry is written even with zero stem rows, so the second import below
  // reports no steps.
  EXPECT_TRUE(meta(*store.db, "stem_index:chinese_makin"));
  Recorder recorder;
  ASSERT_TRUE(import_translation(*store.db, store.paths, "zh-Hans", recorder.progress()));
  EXPECT_TRUE(recorder.steps.empty());
}

// A newer snapshot replaces the rows of its key; the full-text index follows (the old
// entries are deleted, the new ones found), the other keys stay as they were.
TEST(TranslationImport, NewSnapshotReplacesRowsAndIndexEntries) {
  CustomBundle bundle;
  Json english = shipped_snapshot("english_saheeh");
  Json indonesian = shipped_snapshot("indonesian_affairs");
  // Both entries go into every archive because put replaces the whole archive and Indonesian must
  // stay readable.
  bundle.put(
      {{"english_saheeh.json", english.dump()}, {"indonesian_affairs.json", indonesian.dump()}});
  DbState& db = *bundle.store.db;
  ASSERT_TRUE(import_translation(db, bundle.store.paths, "id", {}));
  ASSERT_TRUE(import_translation(db, bundle.store.paths, "en", {}));
  ASSERT_FALSE(matches(db, "translations_fts", "mercy", "english_saheeh").empty());

  // Each "ercy" becomes "ildness", e.g. "mercy" to "mildness", so no ayah keeps the word. Each
  // search starts from the beginning again, which ends because the replacement has no "ercy" in
  // it.
  for (auto& ayah : english["ayat"]) {
    std::string text = ayah["text"];
    for (std::size_t at; (at = text.find("ercy")) != std::string::npos;)
      text.replace(at, 4, "ildness");
    ayah["text"] = text;
  }
  // A word found nowhere else, so the index must return exactly 1:1.
  english["ayat"][0]["text"] = "Zanzibarian opening words";
  english["version"] = "quranenc@next";
  // The new digest makes the snapshot pass the check and differ from the stored one, so the import
  // runs again.
  redigest(english);
  bundle.put(
      {{"english_saheeh.json", english.dump()}, {"indonesian_affairs.json", indonesian.dump()}});

  Recorder recorder;
  auto imported = import_translation(db, bundle.store.paths, "en", recorder.progress());
  ASSERT_TRUE(imported) << imported.error().detail();
  EXPECT_EQ(recorder.steps, (Steps{{"quranenc-english-saheeh", "translation"},
                                   {"quranenc-english-saheeh", "stems"}}));
  EXPECT_EQ(row_count(db, "english_saheeh"), 6236);
  // The old index entries for "mercy" must be gone, not just joined by the new ones.
  EXPECT_TRUE(matches(db, "translations_fts", "mercy", "english_saheeh").empty());
  EXPECT_EQ(matches(db, "translations_fts", "zanzibarian", "english_saheeh"),
            std::vector<std::string>{"1:1"});
  EXPECT_EQ(matches(db, "translations_stem_fts", "zanzibarian", "english_saheeh"),
            std::vector<std::string>{"1:1"});
  EXPECT_EQ(stem_row_count(db, "english_saheeh"), 6236);
  EXPECT_EQ(meta(db, "translation_version:english_saheeh"), "quranenc@next");
  EXPECT_EQ(rows(db, "SELECT sha256, version FROM sources WHERE id = 'quranenc-english-saheeh'"),
            (std::vector<std::vector<std::string>>{{english["sha256"], "quranenc@next"}}));
  // The Indonesian rows and both of its indexes are untouched by replacing English.
  EXPECT_EQ(row_count(db, "indonesian_affairs"), 6236);
  EXPECT_EQ(stem_row_count(db, "indonesian_affairs"), 6236);
  EXPECT_FALSE(matches(db, "translations_fts", "pengasih", "indonesian_affairs").empty());
  expect_fts_consistent(db);
}

TEST(TranslationImport, AcceptsAyatAsArraysAndNullFootnotes) {
  CustomBundle bundle;
  Json snapshot = shipped_snapshot("malay_basmeih");
  for (auto& ayah : snapshot["ayat"]) {
    // Each ayah becomes [surah, ayah, text, footnotes], with a null footnote.
    ayah = Json::array({ayah["surah"], ayah["ayah"], ayah["text"], nullptr});
  }
  // The digest is recomputed over the array form, since it covers whatever ayat holds.
  bundle.put_snapshot(redigest(snapshot));
  auto imported = import_translation(*bundle.store.db, bundle.store.paths, "ms", {});
  ASSERT_TRUE(imported) << imported.error().detail();
  EXPECT_EQ(row_count(*bundle.store.db, "malay_basmeih"), 6236);
  // Null footnotes are stored as empty strings.
  EXPECT_EQ(count(*bundle.store.db, "SELECT count(*) FROM translations WHERE footnotes = ''"),
            6236);
}

// A snapshot that fails a check is refused with its message, and nothing is written, not
// even over an earlier import of the same translation.
TEST(TranslationImport, RefusesBadSnapshots) {
  const Json good = shipped_snapshot("english_saheeh");
  struct Case {
    std::string name;
    std::function<std::vector<std::pair<std::string, std::string>>()> entries;
    std::string message;
  };
  // Builds each case from a copy of the good snapshot. With fix_digest false the digest check
  // fails first; with it true the snapshot gets past that check and reaches the later ones.
  const auto with = [&](const std::function<void(Json&)>& change, bool fix_digest) {
    return [=] {
      Json snapshot = good;
      change(snapshot);
      if (fix_digest) redigest(snapshot);
      return std::vector<std::pair<std::string, std::string>>{
          {"english_saheeh.json", snapshot.dump()}};
    };
  };
  // Some messages carry the "translations.zip: english_saheeh:" prefix and some do not; each is
  // compared in full.
  const std::vector<Case> cases = {
      {"wrong digest", with([](Json& s) { s["sha256"] = std::string(64, 'a'); }, false),
       "translations.zip: english_saheeh: snapshot digest does not match its ayat"},
      {"text changed, digest kept", with([](Json& s) { s["ayat"][5]["text"] = "Guide us"; }, false),
       "translations.zip: english_saheeh: snapshot digest does not match its ayat"},
      {"one ayah missing", with([](Json& s) { s["ayat"].erase(100); }, true),
       "expected 6236 ayat, got 6235"},
      {"two ayat swapped",
       with([](Json& s) { std::swap(s["ayat"][9], s["ayat"][10]); }, true),  // 2:3 and 2:4
       "ayah 2:4 is out of order (expected 2:3)"},
      {"blank text", with([](Json& s) { s["ayat"][0]["text"] = " \t\u00A0 "; }, true),
       "translation snapshot: a malformed ayah"},
      {"NUL in footnotes",
       with([](Json& s) { s["ayat"][3]["footnotes"] = std::string("a\0b", 3); }, true),
       "translation snapshot: a malformed ayah"},
      {"another translation", with([](Json& s) { s["key"] = "english_other"; }, true),
       "translations.zip: english_saheeh: snapshot of another translation"},
      {"surah not a number", with([](Json& s) { s["ayat"][2]["surah"] = "1"; }, true),
       "translations.zip: english_saheeh: not a snapshot: ayat[2].surah is not an integer"},
      {"ayah out of range", with([](Json& s) { s["ayat"][2]["ayah"] = 65536; }, true),
       "translations.zip: english_saheeh: not a snapshot: ayat[2].ayah is out of range"},
      {"no info", with([](Json& s) { s.erase("info"); }, true),
       "translations.zip: english_saheeh: not a snapshot: no info"},
      {"entry missing",
       [] {
         // An archive that lacks english_saheeh.json altogether.
         return std::vector<std::pair<std::string, std::string>>{{"english_other.json", "{}"}};
       },
       "translations.zip: english_saheeh: no entry english_saheeh.json"},
      {"entry too large",
       [] {
         // One byte over kSnapshotMaxBytes.
         return std::vector<std::pair<std::string, std::string>>{
             {"english_saheeh.json", std::string(kSnapshotMaxBytes + 1, ' ')}};
       },
       "translations.zip: english_saheeh: snapshot too large"},
  };
  // An earlier import of the real snapshot, which no refused one may disturb.
  CustomBundle bundle;
  DbState& db = *bundle.store.db;
  // The unchanged shipped snapshot; every refused case afterwards must leave its import as it was.
  bundle.put_snapshot(good);
  ASSERT_TRUE(import_translation(db, bundle.store.paths, "en", {}));
  // Whole-table snapshots compared after each refusal to show nothing was written.
  const auto before = rows(db, "SELECT * FROM sources");
  const auto meta_before = rows(db, "SELECT * FROM meta ORDER BY key");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the archive before the import runs.
    bundle.put(c.entries());
    Recorder recorder;
    auto refused = import_translation(db, bundle.store.paths, "en", recorder.progress());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), c.message);
    // Every check failure here is reported as ErrorCode::Invalid.
    EXPECT_EQ(refused.error().code(), ErrorCode::Invalid);
    EXPECT_EQ(rows(db, "SELECT * FROM sources"), before);
    EXPECT_EQ(rows(db, "SELECT * FROM meta ORDER BY key"), meta_before);
    EXPECT_EQ(row_count(db, "english_saheeh"), 6236);
    EXPECT_EQ(stem_row_count(db, "english_saheeh"), 6236);
    EXPECT_FALSE(matches(db, "translations_fts", "mercy", "english_saheeh").empty());
    // The checks of the ayat come after the "translation" step is announced; a snapshot
    // that cannot be read announces nothing.
    for (const auto& [source, step] : recorder.steps) EXPECT_EQ(step, "translation");
  }
}

TEST(TranslationImport, RefusedIntoAnEmptyStoreWritesNothing) {
  CustomBundle bundle;
  Json snapshot = shipped_snapshot("english_saheeh");
  // Index 6235 is the last of the 6236 ayat; re-digesting lets the import reach the count check.
  snapshot["ayat"].erase(6235);
  bundle.put_snapshot(redigest(snapshot));
  Recorder recorder;
  auto refused =
      import_translation(*bundle.store.db, bundle.store.paths, "en", recorder.progress());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "expected 6236 ayat, got 6235");
  // The "translation" step is reported before the count check refuses the snapshot.
  EXPECT_EQ(recorder.steps, (Steps{{"quranenc-english-saheeh", "translation"}}));
  // Nothing is stored, not even a sources or meta row.
  EXPECT_EQ(count(*bundle.store.db, "SELECT count(*) FROM translations"), 0);
  EXPECT_EQ(count(*bundle.store.db, "SELECT count(*) FROM sources"), 0);
  EXPECT_EQ(count(*bundle.store.db, "SELECT count(*) FROM meta"), 0);
}

TEST(TranslationImport, ArchiveProblems) {
  {
    CustomBundle bundle;  // no translations.zip at all
    auto missing = import_translation(*bundle.store.db, bundle.store.paths, "en", {});
    ASSERT_FALSE(missing);
    // A missing archive has its own code, BundleMissing, rather than Invalid.
    EXPECT_EQ(missing.error().code(), ErrorCode::BundleMissing);
  }
  {
    CustomBundle bundle;
    std::filesystem::create_directories(bundle.dir);
    std::ofstream(bundle.dir / "translations.zip") << "not an archive at all";
    auto broken = import_translation(*bundle.store.db, bundle.store.paths, "en", {});
    ASSERT_FALSE(broken);
    // Only the prefix is fixed; the rest comes from the archive reader.
    EXPECT_TRUE(broken.error().message().starts_with("translations.zip: english_saheeh: "))
        << broken.error().message();
  }
  {
    CustomBundle bundle;
    bundle.put({{"english_saheeh.json", "{\"key\": "}});
    auto truncated = import_translation(*bundle.store.db, bundle.store.paths, "en", {});
    ASSERT_FALSE(truncated);
    // The JSON parser's own message is passed on after the usual prefix.
    EXPECT_TRUE(truncated.error().message().starts_with(
        "translations.zip: english_saheeh: [json.exception.parse_error"))
        << truncated.error().message();
  }
}

TEST(TranslationStale, FollowsTheStoredDigestAndTheStemIndex) {
  CustomBundle bundle;
  Json snapshot = shipped_snapshot("english_saheeh");
  bundle.put_snapshot(snapshot);
  DbState& db = *bundle.store.db;
  // Throws on an error result, so each EXPECT_FALSE below also shows the call succeeded.
  const auto stale = [&](std::string_view locale) {
    auto conn = db.lock();
    auto result = translation_stale(**conn, bundle.store.paths, locale);
    if (!result) throw std::runtime_error(result.error().detail());
    return *result;
  };
  // With nothing imported there is nothing to be stale.
  EXPECT_FALSE(stale("en"));  // nothing stored

  ASSERT_TRUE(import_translation(db, bundle.store.paths, "en", {}));
  EXPECT_FALSE(stale("en"));
  EXPECT_FALSE(stale("id"));  // another language: nothing stored for it

  // A newer snapshot in the bundle: the stored rows are from an older one.
  snapshot["ayat"][0]["text"] = "In the name of God";
  // The changed text and new digest make the stored rows older than the bundle.
  bundle.put_snapshot(redigest(snapshot));
  EXPECT_TRUE(stale("en"));

  ASSERT_TRUE(import_translation(db, bundle.store.paths, "en", {}));
  EXPECT_FALSE(stale("en"));

  // A snapshot that cannot be read says nothing about staleness.
  bundle.put({{"english_saheeh.json", "[]"}});
  // A snapshot that cannot be parsed, or no archive at all, gives false rather than an error.
  EXPECT_FALSE(stale("en"));
  std::filesystem::remove(bundle.dir / "translations.zip");
  EXPECT_FALSE(stale("en"));
}

TEST(TranslationStale, KeepsTheSnapshotDigestUntilTheArchiveChanges) {
  CustomBundle bundle;
  const Json snapshot = shipped_snapshot("english_saheeh");
  bundle.put_snapshot(snapshot);
  DbState& db = *bundle.store.db;
  const auto stale = [&] {
    auto conn = db.lock();
    auto result = translation_stale(**conn, bundle.store.paths, "en");
    if (!result) throw std::runtime_error(result.error().detail());
    return *result;
  };
  ASSERT_TRUE(import_translation(db, bundle.store.paths, "en", {}));
  EXPECT_FALSE(stale());
  const std::string digest = snapshot["sha256"].get<std::string>();
  // Stored as the archive's file identity, a colon, then the snapshot's digest.
  const auto kept = meta(db, "snapshot_digest:english_saheeh");
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->ends_with(":" + digest)) << *kept;

  // The kept answer is used while the archive is unchanged: a wrong one shows through.
  {
    auto conn = db.lock();
    // Replaces the last 64 characters, the kept digest, with one that matches nothing.
    ASSERT_TRUE(
        (*conn)->exec("UPDATE meta SET value = substr(value, 1, length(value) - 64) || "
                      "'ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff' "
                      "WHERE key = 'snapshot_digest:english_saheeh'"));
  }
  // Stale now, which shows the kept digest is used without reading the unchanged archive.
  EXPECT_TRUE(stale());

  // A touched archive is read again.
  const auto archive = bundle.dir / "translations.zip";
  // Moving the modification time one second forward changes the file's identity, so the archive is
  // read again and the real digest replaces the wrong one.
  std::filesystem::last_write_time(
      archive, std::filesystem::last_write_time(archive) + std::chrono::seconds(1));
  EXPECT_FALSE(stale());
  // The file's identity in front of the digest may change length with the new time.
  EXPECT_TRUE(meta(db, "snapshot_digest:english_saheeh")->ends_with(":" + digest));
}

TEST(ParseSnapshot, DigestIsTheCompactAyatArray) {
  // Escapes, raw UTF-8 and a null footnote in the serialised form the digest covers.
  const std::string ayat = R"([{"surah":1,"ayah":1,"text":"say \"ā\"\\\n","footnotes":null}])";
  const std::string document = R"({"key":"k","version":"v","sha256":")" + sha256_hex(ayat) +
                               R"(","ayat":)" + ayat + R"(,"info":{"b":1,"a":[2]}})";
  const auto bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
  // The second argument is the key the snapshot must declare.
  auto parsed = parse_snapshot(bytes, "k");
  ASSERT_TRUE(parsed) << parsed.error().message();
  ASSERT_EQ(parsed->ayat.size(), 1u);
  // The text comes back decoded, and the null footnote as an empty string.
  EXPECT_EQ(parsed->ayat[0].text, "say \"ā\"\\\n");
  EXPECT_EQ(parsed->ayat[0].footnotes, "");
  // info is kept as compact JSON with its key order preserved.
  EXPECT_EQ(parsed->info, R"({"b":1,"a":[2]})");  // compact, key order kept
  EXPECT_EQ(parsed->version, "v");

  // The same document written with white space has the same content but not the
  // digest's bytes; it still parses, since the digest is over the compact form.
  const std::string spaced =
      R"({ "key": "k", "version": "v", "sha256": ")" + sha256_hex(ayat) +
      R"(", "ayat": [ { "surah": 1, "ayah": 1, "text": "say \"\u0101\"\\\n", "footnotes": null } ], "info": {} })";
  EXPECT_TRUE(parse_snapshot(
      std::span(reinterpret_cast<const std::uint8_t*>(spaced.data()), spaced.size()), "k"));
}

}  // namespace
}  // namespace lumara
