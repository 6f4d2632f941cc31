/*
 * Tests import_text, which reads the Tanzil Uthmani text together with a Simple Clean copy and
 * fills ayat, surahs, sources, ayat_search and a meta key, and import_search_forms, which rebuilds
 * only the search forms. The fixture gives each test a fresh TempStore and loads both shipped
 * files and their digests. Its import() pairs any Uthmani text with the shipped Simple Clean copy.
 * The tests check the counts and placements from the shipped file and the source row. They check
 * that a new text replaces the old one and drops the tajweed spans and their source. They check
 * the refusal message for damaged files made by editing the shipped lines, byte order mark and
 * CRLF handling, rollback on a database error, and the search forms. Each refusal is checked to
 * leave the stored rows as they were.
 */
#include "setup/text_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "core/sources.h"
#include "support/fixtures.h"
#include "util/sha256.h"

namespace lumara {
namespace {

// Binary read, so CR or BOM bytes, if present, reach the importer unchanged.
std::string shipped_text() {
  std::ifstream in(testing::bundle_dir() / "tanzil-uthmani.txt", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Borrows the string's bytes, so the string must outlive the import call.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Splits on '\n' only and always pushes the piece after the last newline. "a\nb\n" gives {"a",
// "b", ""} and "" gives {""}, so join_lines restores the input byte for byte.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Inverse of split_lines: it puts '\n' between entries and none after the last, so each bad file
// differs from the shipped one only by its edit.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// Runs a query that yields one integer.
std::int64_t scalar(DbState& db, const std::string& sql) {
  // The lock holds the connection for the query; the helper throws on a prepare error or when no
  // row comes back.
  auto conn = db.lock();
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) throw std::runtime_error(stmt.error().detail());
  auto row = stmt->step();
  if (!row || !*row) throw std::runtime_error("no row for " + sql);
  return *stmt->integer(0);
}

// Same checks as scalar, reading the first column as text.
std::string text_of(DbState& db, const std::string& sql) {
  auto conn = db.lock();
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) throw std::runtime_error(stmt.error().detail());
  auto row = stmt->step();
  if (!row || !*row) throw std::runtime_error("no row for " + sql);
  return *stmt->text(0);
}

// Throws with the database's detail if the SQL fails.
void exec(DbState& db, const char* sql) {
  auto conn = db.lock();
  auto done = (*conn)->exec(sql);
  if (!done) throw std::runtime_error(done.error().detail());
}

// The shipped Simple Clean copy, read in binary mode like the Uthmani file.
std::string shipped_simple_text() {
  std::ifstream in(testing::bundle_dir() / "tanzil-simple-clean.txt", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TextImport : public ::testing::Test {
 protected:
  // The text as given, with the shipped Simple Clean copy beside it.
  Result<void> import(const std::string& text) {
    // The Simple Clean side is always the shipped copy and its digest, so tests vary only the
    // Uthmani file.
    return import_text(db, {bytes_of(text), sha256_hex(text)}, {bytes_of(simple), simple_digest});
  }

  // Members are set up in declaration order: store before the db reference, and each file before
  // its digest.
  testing::TempStore store;
  DbState& db = *store.db;
  const std::string file = shipped_text();
  const std::string digest = sha256_hex(file);
  const std::string simple = shipped_simple_text();
  const std::string simple_digest = sha256_hex(simple);
};

TEST_F(TextImport, ShippedTextFillsAyatAndSurahs) {
  ASSERT_TRUE(import(file));

  // 6236 ayat, 604 pages and 30 juz must all come from the one shipped file.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM ayat"), 6236);
  EXPECT_EQ(scalar(db, "SELECT count(DISTINCT page) FROM ayat"), 604);
  EXPECT_EQ(scalar(db, "SELECT count(DISTINCT juz) FROM ayat"), 30);
  struct Place {
    int surah, ayah, page, juz;
  };
  // These places include a pair on either side of a page break (2:5 and 2:6), a later juz, and the
  // last page.
  for (const Place& p : {Place{1, 1, 1, 1}, Place{2, 5, 2, 1}, Place{2, 6, 3, 1},
                         Place{2, 142, 22, 2}, Place{114, 6, 604, 30}}) {
    const std::string where = " FROM ayat WHERE surah = " + std::to_string(p.surah) +
                              " AND ayah = " + std::to_string(p.ayah);
    EXPECT_EQ(scalar(db, "SELECT page" + where), p.page) << p.surah << ":" << p.ayah;
    EXPECT_EQ(scalar(db, "SELECT juz" + where), p.juz) << p.surah << ":" << p.ayah;
  }

  // The text is stored as read; `norm` is its search form.
  EXPECT_EQ(text_of(db, "SELECT text FROM ayat WHERE surah = 1 AND ayah = 1"),
            "\u0628\u0650\u0633\u0652\u0645\u0650 \u0671\u0644\u0644\u0651\u064E\u0647\u0650 "
            "\u0671\u0644\u0631\u0651\u064E\u062D\u0652\u0645\u064E\u0640\u0670\u0646\u0650 "
            "\u0671\u0644\u0631\u0651\u064E\u062D\u0650\u064A\u0645\u0650");
  EXPECT_EQ(text_of(db, "SELECT norm FROM ayat WHERE surah = 1 AND ayah = 1"),
            "\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0627\u0644\u0631\u062D\u0645\u0646 "
            "\u0627\u0644\u0631\u062D\u064A\u0645");
  // length() counts characters, not UTF-8 bytes.
  EXPECT_EQ(scalar(db, "SELECT length(text) FROM ayat WHERE surah = 2 AND ayah = 255"), 427);
  // Every norm is non-empty and no longer than its text.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM ayat WHERE norm = '' OR length(norm) > length(text)"),
            0);

  EXPECT_EQ(scalar(db, "SELECT count(*) FROM surahs"), 114);
  EXPECT_EQ(scalar(db, "SELECT sum(ayat_count) FROM surahs"), 6236);
  EXPECT_EQ(text_of(db,
                    "SELECT name_ar || '|' || name_translit || '|' || name_en || '|' || "
                    "meaning_id || '|' || revelation || '|' || ayat_count || '|' || start_page "
                    "FROM surahs WHERE n = 2"),
            "\u0627\u0644\u0628\u0642\u0631\u0629|Al-Baqarah|The Cow|Sapi Betina|medinan|286|2");
  EXPECT_EQ(text_of(db,
                    "SELECT name_ar || '|' || name_translit || '|' || name_en || '|' || "
                    "meaning_id || '|' || revelation || '|' || ayat_count || '|' || start_page "
                    "FROM surahs WHERE n = 114"),
            "\u0627\u0644\u0646\u0627\u0633|An-Nas|Mankind|Umat Manusia|meccan|6|604");
  // Every surah starts on the page of its first ayah.
  EXPECT_EQ(scalar(db,
                   "SELECT count(*) FROM surahs s JOIN ayat a ON a.surah = s.n AND a.ayah = 1 "
                   "WHERE a.page = s.start_page"),
            114);
}

TEST_F(TextImport, RecordsTheSourceRow) {
  ASSERT_TRUE(import(file));
  EXPECT_EQ(text_of(db, "SELECT sha256 FROM sources WHERE id = 'tanzil-uthmani'"), digest);
  EXPECT_EQ(text_of(db, "SELECT version FROM sources WHERE id = 'tanzil-uthmani'"), "1.1");
  EXPECT_EQ(text_of(db, "SELECT licence FROM sources WHERE id = 'tanzil-uthmani'"),
            "cc-by-3.0-tanzil");
  // Concatenating name and attribution checks that both are empty in one query.
  EXPECT_EQ(text_of(db, "SELECT name || attribution FROM sources WHERE id = 'tanzil-uthmani'"), "");
  const auto stamp = text_of(db, "SELECT imported_at FROM sources WHERE id = 'tanzil-uthmani'");
  // 20 characters ending in Z fits a UTC timestamp to the second.
  EXPECT_EQ(stamp.size(), 20u) << stamp;
  EXPECT_TRUE(stamp.ends_with("Z")) << stamp;
}

TEST_F(TextImport, ReplacesTheOldTextAndDropsItsTajweed) {
  {
    auto conn = db.lock();
    // Seeds a tajweed span and source rows for tajweed and the mushaf, to see which ones a new
    // text removes.
    ASSERT_TRUE((*conn)->exec(
        "INSERT INTO tajweed (surah, ayah, rule, start, \"end\") VALUES (1, 1, 'madd_2', 0, 1);"
        "INSERT INTO sources (id, name, licence, attribution, attribution_url, source_url, "
        "sha256, version, imported_at) VALUES ('tajweed-dunvel-hafs', '', 'l', '', 'a', 's', "
        "'d', 'v', 't'), ('kfgqpc-v4', '', 'l', '', 'a', 's', 'd', 'v', 't');"));
  }
  // Importing twice shows that a repeat of the same file is accepted and still leaves one copy of
  // every row.
  ASSERT_TRUE(import(file));
  ASSERT_TRUE(import(file));

  EXPECT_EQ(scalar(db, "SELECT count(*) FROM ayat"), 6236);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM surahs"), 114);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM tajweed"), 0);
  auto conn = db.lock();
  EXPECT_EQ(source_exists(**conn, kTextSource), true);
  EXPECT_EQ(source_exists(**conn, kTajweedSource), false);
  EXPECT_EQ(source_exists(**conn, kMushafSource), true);  // other sources are left alone
}

// make takes the shipped lines by value, so each case edits its own copy.
struct BadFile {
  const char* name;
  std::function<std::string(std::vector<std::string>)> make;  // from the shipped lines
  std::string message;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

// Reuses the TextImport fixture, so each case gets a fresh store and the same import().
class TextImportRejects : public TextImport, public ::testing::WithParamInterface<BadFile> {};

// Each bad file is offered after a good import; the stored text, its tajweed and its
// source row must survive untouched.
TEST_P(TextImportRejects, WithTheMessageAndWritesNothing) {
  // A good import and one tajweed row first, so the test can show that a refusal removes neither.
  ASSERT_TRUE(import(file));
  exec(db, "INSERT INTO tajweed (surah, ayah, rule, start, \"end\") VALUES (1, 1, 'madd_2', 0, 1)");

  // Each case builds its bad file from the shipped lines.
  const std::string bad = GetParam().make(split_lines(file));
  const auto result = import(bad);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), CoreError::Kind::Invalid);
  EXPECT_EQ(result.error().message(), GetParam().message);

  EXPECT_EQ(scalar(db, "SELECT count(*) FROM ayat"), 6236);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM surahs"), 114);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM tajweed"), 1);
  EXPECT_EQ(text_of(db, "SELECT sha256 FROM sources WHERE id = 'tanzil-uthmani'"), digest);
}

// Line numbers: line 1 is 1:1, so 2:k is on line 7 + k.
INSTANTIATE_TEST_SUITE_P(Cases, TextImportRejects,
                         ::testing::Values(BadFile{"one_ayah_missing",
                                                   [](auto lines) {
                                                     lines.erase(lines.begin() + 11);  // 2:5
                                                     return join_lines(lines);
                                                   },
                                                   "expected 6236 ayat, got 6235"},
                                           BadFile{"one_ayah_twice",
                                                   [](auto lines) {
                                                     // Duplicates 2:5 in place, making 6237 lines.
                                                     lines.insert(lines.begin() + 11, lines[11]);
                                                     return join_lines(lines);
                                                   },
                                                   "expected 6236 ayat, got 6237"},
                                           BadFile{"two_ayat_swapped",
                                                   [](auto lines) {
                                                     // Indexes 9 and 10 hold 2:3 and 2:4. The importer
                                                     // names the first ayah out of place and the one it
                                                     // expected there.
                                                     std::swap(lines[9], lines[10]);  // 2:3 and 2:4
                                                     return join_lines(lines);
                                                   },
                                                   "ayah 2:4 is out of order (expected 2:3)"},
                                           BadFile{"malformed_line",
                                                   [](auto lines) {
                                                     lines[9] = "2|3";
                                                     return join_lines(lines);
                                                   },
                                                   "Tanzil line 10: expected sura|aya|text"},
                                           BadFile{"tab_in_text",
                                                   [](auto lines) {
                                                     // A trailing tab makes the text field invalid even
                                                     // though the line still has three fields.
                                                     lines[9] += "\t";
                                                     return join_lines(lines);
                                                   },
                                                   "Tanzil line 10: bad text"},
                                           BadFile{"letter_in_number",
                                                   [](auto lines) {
                                                     // Turns the surah number "2" into "x".
                                                     lines[9][0] = 'x';
                                                     return join_lines(lines);
                                                   },
                                                   "Tanzil line 10: not a number"},
                                           BadFile{"not_utf8",
                                                   [](auto lines) {
                                                     // A lone 0xFF byte is not valid UTF-8. It is
                                                     // reported for the whole file, with no line number.
                                                     lines[9] += "\xFF";
                                                     return join_lines(lines);
                                                   },
                                                   "Tanzil file: not UTF-8"},
                                           BadFile{"empty", [](auto) { return std::string(); },
                                                   "expected 6236 ayat, got 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Prefixes the UTF-8 byte order mark and puts a CR before every LF.
TEST_F(TextImport, ByteOrderMarkAndCrlfImportLikeThePlainFile) {
  std::string windows = "\xEF\xBB\xBF";
  for (const char c : file) {
    if (c == '\n') windows += '\r';
    windows += c;
  }
  ASSERT_TRUE(import(windows));
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM ayat"), 6236);
  // char(13) is CR and char(65279) is the BOM character; neither may reach a stored text.
  EXPECT_EQ(scalar(db,
                   "SELECT count(*) FROM ayat WHERE instr(text, char(13)) > 0 OR "
                   "instr(text, char(65279)) > 0"),
            0);
  // The last ayah is checked because the CRLF file ends with its text.
  EXPECT_EQ(text_of(db, "SELECT norm FROM ayat WHERE surah = 114 AND ayah = 6"),
            "\u0645\u0646 \u0627\u0644\u062C\u0646\u0629 \u0648\u0627\u0644\u0646\u0627\u0633");
}

// A database failure in the middle of the writes rolls the whole import back.
TEST_F(TextImport, DatabaseFailureRollsBack) {
  ASSERT_TRUE(import(file));
  exec(db, "INSERT INTO tajweed (surah, ayah, rule, start, \"end\") VALUES (1, 1, 'madd_2', 0, 1)");
  // The trigger aborts only the very last ayah's insert, so the failure comes after every earlier
  // row of the import has been written.
  exec(db,
       "CREATE TRIGGER refuse_last BEFORE INSERT ON ayat WHEN NEW.surah = 114 AND NEW.ayah = 6 "
       "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");

  std::string changed = file;
  // Inserts a letter right after the "114|6|" prefix (6 bytes), giving the file new content and a
  // new digest.
  changed.insert(changed.find("114|6|") + 6, "\u0628");  // other bytes, other digest
  const auto result = import(changed);
  ASSERT_FALSE(result);
  // A database failure is a Db error, and the trigger's own message passes through.
  EXPECT_EQ(result.error().kind(), CoreError::Kind::Db);
  EXPECT_EQ(result.error().message(), "refused by test");

  EXPECT_EQ(scalar(db, "SELECT count(*) FROM ayat"), 6236);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM surahs"), 114);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM tajweed"), 1);
  EXPECT_EQ(text_of(db, "SELECT sha256 FROM sources WHERE id = 'tanzil-uthmani'"), digest);
  // The connection is usable again: no transaction was left open.
  exec(db, "DROP TRIGGER refuse_last");
  // The same file now imports, which shows the connection was left out of any transaction.
  EXPECT_TRUE(import(changed));
  EXPECT_EQ(text_of(db, "SELECT sha256 FROM sources WHERE id = 'tanzil-uthmani'"),
            sha256_hex(changed));
}

// The Simple Clean copy is stored normalised beside `norm`, and the search index holds
// the three forms without the basmalah of ayah 1 (but for 1:1).
TEST_F(TextImport, StoresTheSearchForms) {
  ASSERT_TRUE(import(file));
  EXPECT_EQ(text_of(db, "SELECT simple_norm FROM ayat WHERE surah = 2 AND ayah = 43"),
            "\u0648\u0627\u0642\u064a\u0645\u0648\u0627 \u0627\u0644\u0635\u0644\u0627\u0629 "
            "\u0648\u0627\u062a\u0648\u0627 \u0627\u0644\u0632\u0643\u0627\u0629 "
            "\u0648\u0627\u0631\u0643\u0639\u0648\u0627 \u0645\u0639 "
            "\u0627\u0644\u0631\u0627\u0643\u0639\u064a\u0646");
  // One search row per ayah.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM ayat_search"), 6236);
  // Rowids 2001 and 1001 are read here as 2:1 and 1:1. 2:1 is a short ayah, identical in all three
  // forms, and 1:1 keeps its basmalah.
  EXPECT_EQ(text_of(db,
                    "SELECT uthmani || '|' || alef || '|' || simple FROM ayat_search "
                    "WHERE rowid = 2001"),
            "\u0627\u0644\u0645|\u0627\u0644\u0645|\u0627\u0644\u0645");
  EXPECT_EQ(
      text_of(db, "SELECT alef FROM ayat_search WHERE rowid = 1001"),
      "\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u0627\u0644\u0631\u062d\u0645\u0627\u0646 "
      "\u0627\u0644\u0631\u062d\u064a\u0645");
  // 2:2's pause marks leave single spaces.
  EXPECT_EQ(scalar(db,
                   "SELECT count(*) FROM ayat_search WHERE instr(uthmani, '  ') > 0 OR "
                   "instr(simple, '  ') > 0 OR instr(alef, '  ') > 0"),
            0);
  auto conn = db.lock();
  // The stored marker matches the Simple Clean digest, not the Uthmani one.
  EXPECT_EQ(search_forms_current(**conn, simple_digest), true);
  EXPECT_EQ(search_forms_current(**conn, digest), false);
}

TEST_F(TextImport, SimpleCleanOfOtherAyatIsRefusedAndNothingWritten) {
  ASSERT_TRUE(import(file));
  const std::string good_simple = simple;
  auto lines = split_lines(simple);
  // lines[1] and lines[2] hold 1:2 and 1:3.
  std::swap(lines[1], lines[2]);  // 1:2 and 1:3 change places
  const std::string swapped = join_lines(lines);
  // Calls import_text directly, because import() always supplies the shipped Simple Clean copy.
  const auto result =
      import_text(db, {bytes_of(file), digest}, {bytes_of(swapped), sha256_hex(swapped)});
  ASSERT_FALSE(result);
  // The check names the first position where the Simple Clean ayah differs from the text.
  EXPECT_EQ(result.error().message(), "Simple Clean text: ayah 1:3 stands where the text has 1:2");
  // The earlier search forms and their marker survive the refusal.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM ayat_search"), 6236);
  auto conn = db.lock();
  EXPECT_EQ(search_forms_current(**conn, simple_digest), true);
}

// A store whose text predates the search forms gets them from the stored ayat alone.
TEST_F(TextImport, SearchFormsAreBuiltForAnExistingText) {
  ASSERT_TRUE(import(file));
  // A snapshot of every simple form in rowid order, to compare after the rebuild.
  const std::string before = text_of(db, "SELECT group_concat(simple, '/') FROM ayat_search");
  // Clears simple_norm, the search rows and the search_forms meta key, so the store looks like one
  // whose text came before the search forms.
  exec(db,
       "UPDATE ayat SET simple_norm = ''; DELETE FROM ayat_search; "
       "DELETE FROM meta WHERE key = 'search_forms'");
  {
    auto conn = db.lock();
    EXPECT_EQ(search_forms_current(**conn, simple_digest), false);
  }
  // Rebuilds from the stored ayat and the Simple Clean copy, without importing the Uthmani file
  // again.
  ASSERT_TRUE(import_search_forms(db, {bytes_of(simple), simple_digest}));
  // The rebuilt index must match the one the full import made.
  EXPECT_EQ(text_of(db, "SELECT group_concat(simple, '/') FROM ayat_search"), before);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM ayat WHERE simple_norm = ''"), 0);
  auto conn = db.lock();
  EXPECT_EQ(search_forms_current(**conn, simple_digest), true);
}

}  // namespace
}  // namespace lumara
