/*
 * Tests import_tajweed on a store that already holds the real ayat, which the fixture imports from
 * the shipped Uthmani and Simple Clean files before each test. Each test imports either the
 * shipped tajweed JSON or a hand-built array of {surah, ayah, annotations:[{rule, start, end}]}
 * records, then reads the tajweed and sources tables back through small query helpers. The
 * expected rows show several rules: spans are moved to offsets in the stored text where that text
 * gained characters, and unusable spans are dropped. Each ayah keeps at most 600 spans, and each
 * import replaces every earlier span and the source row. A refused file returns an Invalid error
 * and leaves the stored rows as they were.
 */
#include "setup/tajweed_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/sources.h"
#include "setup/text_import.h"
#include "support/fixtures.h"
#include "util/sha256.h"

namespace lumara {
namespace {

// Reads a shipped bundle file whole, in binary mode, so the importer and the digest see the file's
// exact bytes.
std::string read_shipped(const char* name) {
  std::ifstream in(testing::bundle_dir() / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Views the string's bytes without copying, so the string must outlive every use of the span; each
// caller passes a named string that lives through the import call.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Returns the first column of the first row as an integer. It throws on a prepare error or an
// empty result, so a mistyped query fails the test instead of reading as zero.
std::int64_t scalar(DbState& db, const std::string& sql) {
  auto conn = db.lock();
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) throw std::runtime_error(stmt.error().detail());
  auto row = stmt->step();
  if (!row || !*row) throw std::runtime_error("no row for " + sql);
  return *stmt->integer(0);
}

// Same as scalar, but reads the first column as text.
std::string text_of(DbState& db, const std::string& sql) {
  auto conn = db.lock();
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) throw std::runtime_error(stmt.error().detail());
  auto row = stmt->step();
  if (!row || !*row) throw std::runtime_error("no row for " + sql);
  return *stmt->text(0);
}

// Runs SQL that returns nothing, throwing with the database's detail if it fails.
void exec(DbState& db, const char* sql) {
  auto conn = db.lock();
  auto done = (*conn)->exec(sql);
  if (!done) throw std::runtime_error(done.error().detail());
}

// A stored span with the characters of the stored text it covers.
using Span = std::tuple<std::string, int, int, std::string>;

// Lists one ayah's spans in insertion order (rowid), each with the stored characters it covers.
// substr is 1-based, hence start + 1, and it takes end - start characters: the span [7, 8) yields
// the 8th character.
std::vector<Span> spans_of(DbState& db, int surah, int ayah) {
  auto conn = db.lock();
  auto stmt = (*conn)->prepare(
      "SELECT t.rule, t.start, t.\"end\", substr(a.text, t.start + 1, t.\"end\" - t.start) "
      "FROM tajweed t JOIN ayat a ON a.surah = t.surah AND a.ayah = t.ayah "
      "WHERE t.surah = ?1 AND t.ayah = ?2 ORDER BY t.rowid");
  if (!stmt || !stmt->bind_all(surah, ayah)) throw std::runtime_error("query");
  std::vector<Span> spans;
  while (*stmt->step()) {
    spans.emplace_back(*stmt->text(0), static_cast<int>(*stmt->integer(1)),
                       static_cast<int>(*stmt->integer(2)), *stmt->text(3));
  }
  return spans;
}

// Imports the shipped text once per test: every test starts from the real ayat.
class TajweedImport : public ::testing::Test {
 protected:
  // Every fixture test starts with the full text imported, because import_tajweed refuses an empty
  // store (see NeedsTheTextFirst).
  void SetUp() override {
    const std::string text = read_shipped("tanzil-uthmani.txt");
    const std::string simple = read_shipped("tanzil-simple-clean.txt");
    ASSERT_TRUE(import_text(db, {bytes_of(text), sha256_hex(text)},
                            {bytes_of(simple), sha256_hex(simple)}));
  }

  // The digest is taken from the same bytes that are imported, so the sources row can be compared
  // with sha256_hex(file).
  Result<void> import(const std::string& file) {
    return import_tajweed(db, bytes_of(file), sha256_hex(file));
  }

  // store is declared before db, so the reference binds only after the store and its database
  // exist.
  testing::TempStore store;
  DbState& db = *store.db;
};

TEST_F(TajweedImport, ShippedDataKeepsEveryAnnotation) {
  const std::string file = read_shipped("tajweed-dunvel-hafs.json");
  ASSERT_TRUE(import(file));

  EXPECT_EQ(scalar(db, "SELECT count(*) FROM tajweed"), 60057);
  EXPECT_EQ(scalar(db, "SELECT count(DISTINCT rule) FROM tajweed"), 18);
  // The LEFT JOIN makes a span with no ayah show a NULL text. The count covers spans on a missing
  // ayah, with a negative start, with an empty or reversed range, or ending past the ayah's
  // length, so zero means every span lies inside its ayah.
  EXPECT_EQ(scalar(db,
                   "SELECT count(*) FROM tajweed t LEFT JOIN ayat a ON a.surah = t.surah AND "
                   "a.ayah = t.ayah WHERE a.text IS NULL OR t.start < 0 OR "
                   "t.\"end\" <= t.start OR t.\"end\" > length(a.text)"),
            0);
  EXPECT_EQ(text_of(db, "SELECT sha256 FROM sources WHERE id = 'tajweed-dunvel-hafs'"),
            sha256_hex(file));
  EXPECT_EQ(text_of(db, "SELECT version FROM sources WHERE id = 'tajweed-dunvel-hafs'"),
            "496f71cd");
  EXPECT_EQ(text_of(db, "SELECT licence FROM sources WHERE id = 'tajweed-dunvel-hafs'"),
            "cc-by-4.0-dunvel");

  // Over the whole text, each hamzat al-wasl span covers exactly an alef wasla and each
  // lam shamsiyyah span exactly a lam: a span moved one character off would not.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM tajweed WHERE rule = 'hamzat_wasl'"), 13252);
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM tajweed WHERE rule = 'lam_shamsiyyah'"), 2733);
  EXPECT_EQ(scalar(db,
                   "SELECT count(*) FROM tajweed t JOIN ayat a ON a.surah = t.surah AND "
                   "a.ayah = t.ayah WHERE (t.rule = 'hamzat_wasl' AND substr(a.text, "
                   "t.start + 1, t.\"end\" - t.start) <> char(1649)) OR (t.rule = "
                   "'lam_shamsiyyah' AND substr(a.text, t.start + 1, t.\"end\" - t.start) "
                   "<> char(1604))"),
            0);
}

TEST_F(TajweedImport, SpansLandOnTheRightLettersOfRealAyat) {
  ASSERT_TRUE(import(read_shipped("tajweed-dunvel-hafs.json")));

  // 1:1 gains a tatweel before the superscript alef at 24; the madd moves onto the
  // superscript alef and everything after it moves by one.
  EXPECT_EQ(spans_of(db, 1, 1), (std::vector<Span>{
                                    {"hamzat_wasl", 7, 8, "\u0671"},
                                    {"hamzat_wasl", 15, 16, "\u0671"},
                                    {"lam_shamsiyyah", 16, 17, "\u0644"},
                                    {"madd_2", 25, 26, "\u0670"},
                                    {"hamzat_wasl", 29, 30, "\u0671"},
                                    {"lam_shamsiyyah", 30, 31, "\u0644"},
                                    {"madd_246", 36, 37, "\u064A"},
                                }));

  // 2:4: one character at 83 becomes two (tatweel and hamza above); spans before it
  // stay, the final madd moves from [105, 106) to [106, 107).
  EXPECT_EQ(spans_of(db, 2, 4), (std::vector<Span>{
                                    {"hamzat_wasl", 2, 3, "\u0671"},
                                    {"madd_munfasil", 28, 30, "\u0627\u0653"},
                                    {"ikhfa", 33, 36, "\u0646\u0632\u0650"},
                                    {"madd_munfasil", 52, 54, "\u0627\u0653"},
                                    {"ikhfa", 57, 60, "\u0646\u0632\u0650"},
                                    {"ikhfa", 65, 69, "\u0646 \u0642\u064E"},
                                    {"qalqalah", 69, 71, "\u0628\u0652"},
                                    {"hamzat_wasl", 80, 81, "\u0671"},
                                    {"madd_246", 106, 107, "\u0648"},
                                }));
  // substr is 1-based, so offsets 84 and 85 read stored positions 83 and 84: the two characters
  // that the single source character at 83 became.
  EXPECT_EQ(text_of(db, "SELECT substr(text, 84, 2) FROM ayat WHERE surah = 2 AND ayah = 4"),
            "\u0640\u0654");

  // 2:181: an insertion at 24 and a pause mark with its space at 93. The madd ending
  // at 92 (before the second insertion) ends at 93 and does not take the pause mark.
  EXPECT_EQ(spans_of(db, 2, 181), (std::vector<Span>{
                                      {"iqlab", 5, 8, "\u06E2 \u0628"},
                                      {"madd_2", 16, 17, "\u06E5"},
                                      {"madd_2", 37, 38, "\u06E5"},
                                      {"ghunnah", 43, 46, "\u0646\u0651\u064E"},
                                      {"madd_munfasil", 48, 50, "\u0627\u0653"},
                                      {"madd_2", 59, 60, "\u06E5"},
                                      {"hamzat_wasl", 67, 68, "\u0671"},
                                      {"madd_munfasil", 91, 93, "\u06E5\u0653"},
                                      {"ghunnah", 98, 101, "\u0646\u0651\u064E"},
                                      {"hamzat_wasl", 102, 103, "\u0671"},
                                      {"madd_246", 122, 123, "\u064A"},
                                  }));

  // 2:255 (eleven edits): a madd at an inserted tatweel moves onto the superscript alef,
  // and a span across words now holds the pause mark and space inserted inside it.
  const auto kursi = spans_of(db, 2, 255);
  // ASSERT rather than EXPECT, so a short result stops here before kursi[9] indexes past the end.
  ASSERT_GE(kursi.size(), 12u);
  EXPECT_EQ(kursi[0], (Span{"madd_munfasil", 10, 12, "\u0627\u0653"}));
  EXPECT_EQ(kursi[1], (Span{"madd_2", 18, 19, "\u0670"}));
  EXPECT_EQ(kursi[2], (Span{"hamzat_wasl", 34, 35, "\u0671"}));
  EXPECT_EQ(kursi[5], (Span{"idghaam_ghunnah", 78, 82, "\u064C \u0648\u064E"}));
  EXPECT_EQ(kursi[6], (Span{"idghaam_no_ghunnah", 91, 98, "\u064C \u06DA \u0644\u0651\u064E"}));
  EXPECT_EQ(kursi[9], (Span{"lam_shamsiyyah", 111, 112, "\u0644"}));
}

// A small data set over the real text: the documented edit cases of 2:4 and 2:181,
// dropped spans, an ayah missing from the text and the cap per ayah.
TEST_F(TajweedImport, MapsAndDropsSpansAsDocumented) {
  // 601 identical spans for 1:2, one more than the cap checked below. Since 600 of them are kept,
  // identical spans are not merged.
  nlohmann::json many = nlohmann::json::array();
  for (int i = 0; i < 601; ++i) many.push_back({{"rule", "madd_2"}, {"start", 0}, {"end", 1}});
  nlohmann::json file = {
      {{"surah", 2},
       {"ayah", 4},
       {"annotations",
        {
            {{"rule", "ikhfa"}, {"start", 80}, {"end", 83}},
            {{"rule", "ikhfa"}, {"start", 84}, {"end", 90}},
            {{"rule", "ikhfa"}, {"start", 83}, {"end", 84}},
            {{"rule", "ikhfa"}, {"start", 80}, {"end", 84}},
            {{"rule", "not_a_rule"}, {"start", 1}, {"end", 2}},
            {{"rule", "madd_2"}, {"start", 5}, {"end", 5}},
            {{"rule", "madd_2"}, {"start", 6}, {"end", 5}},
        }}},
      {{"surah", 2},
       {"ayah", 181},
       {"annotations",
        {
            {{"rule", "ghunnah"}, {"start", 24}, {"end", 26}},
            {{"rule", "ghunnah"}, {"start", 20}, {"end", 24}},
        }}},
      // 1:1 has 39 characters in the stored text and gains one before 25.
      {{"surah", 1},
       {"ayah", 1},
       {"annotations",
        {
            {{"rule", "silent"}, {"start", 30}, {"end", 38}},
            {{"rule", "silent"}, {"start", 30}, {"end", 39}},
            {{"rule", "silent"}, {"start", 0}, {"end", 40}},
        }}},
      {{"surah", 1}, {"ayah", 2}, {"annotations", many}},
      {{"surah", 114},
       {"ayah", 7},
       {"annotations", {{{"rule", "madd_2"}, {"start", 0}, {"end", 1}}}}},
  };
  // The whole small file must be accepted even though most of its spans are dropped or moved.
  ASSERT_TRUE(import(file.dump()));

  // The connection stays locked for the rest of the test, and both remaining queries run on it.
  auto conn = db.lock();
  auto stmt = (*conn)->prepare(
      "SELECT surah, ayah, rule, start, \"end\" FROM tajweed WHERE NOT (surah = 1 AND ayah = 2) "
      "ORDER BY rowid");
  ASSERT_TRUE(stmt);
  std::vector<std::string> rows;
  while (*stmt->step()) {
    rows.push_back(std::to_string(*stmt->integer(0)) + ":" + std::to_string(*stmt->integer(1)) +
                   " " + *stmt->text(2) + " " + std::to_string(*stmt->integer(3)) + "-" +
                   std::to_string(*stmt->integer(4)));
  }
  // A traced case for 2:4, where the character at 83 became two. [80, 83) ends before the change
  // and stays. [84, 90) starts after it and shifts to [85, 91). [83, 84) and [80, 84) cover the
  // change and grow to end at 85. The unknown rule and the empty [5, 5) and reversed [6, 5) spans
  // are gone. For 2:181, with an insertion at 24, a span starting there moves to [25, 27), while
  // [20, 24), which ends there, does not take the inserted character. For 1:1, [30, 38) becomes
  // [31, 39); the two others would end past 39 and are dropped, and 114:7 has no ayah.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "2:4 ikhfa 80-83", "2:4 ikhfa 85-91", "2:4 ikhfa 83-85", "2:4 ikhfa 80-85",
                      "2:181 ghunnah 25-27", "2:181 ghunnah 20-24",
                      "1:1 silent 31-39",  // ends exactly at the text's end
                  }));
  // Only 600 of the 601 spans for 1:2 are stored.
  auto capped = (*conn)->prepare("SELECT count(*) FROM tajweed WHERE surah = 1 AND ayah = 2");
  ASSERT_TRUE(capped && *capped->step());
  EXPECT_EQ(*capped->integer(0), 600);
}

// After the full import, two imports of a one-span file leave exactly one row. Each import clears
// the table instead of appending, even when the same file is imported again.
TEST_F(TajweedImport, ReplacesEarlierSpans) {
  const std::string file =
      R"([{"surah":1,"ayah":1,"annotations":[{"rule":"hamzat_wasl","start":7,"end":8}]}])";
  ASSERT_TRUE(import(read_shipped("tajweed-dunvel-hafs.json")));
  ASSERT_TRUE(import(file));
  ASSERT_TRUE(import(file));
  // The full file's 60057 spans are gone, not merged with the new one.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM tajweed"), 1);
  EXPECT_EQ(text_of(db, "SELECT sha256 FROM sources WHERE id = 'tajweed-dunvel-hafs'"),
            sha256_hex(file));
}

// The store is built without the fixture, so it has no ayat. The hand-inserted row shows that the
// refused import deletes nothing and writes no sources row.
TEST(TajweedImportEmpty, NeedsTheTextFirst) {
  testing::TempStore store;
  exec(*store.db,
       "INSERT INTO tajweed (surah, ayah, rule, start, \"end\") VALUES (1, 1, 'x', 0, 1)");
  const std::string file = read_shipped("tajweed-dunvel-hafs.json");
  const auto result = import_tajweed(*store.db, bytes_of(file), sha256_hex(file));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "the text must be imported before the tajweed");
  EXPECT_EQ(scalar(*store.db, "SELECT count(*) FROM tajweed"), 1);
  EXPECT_EQ(scalar(*store.db, "SELECT count(*) FROM sources"), 0);
}

// Failures leave the stored spans and the source row as they were.
TEST_F(TajweedImport, BadFilesAreRefusedAndChangeNothing) {
  // This import seeds one span and a source digest, and every refused case below must leave both
  // in place.
  const std::string good =
      R"([{"surah":1,"ayah":1,"annotations":[{"rule":"hamzat_wasl","start":7,"end":8}]}])";
  ASSERT_TRUE(import(good));

  struct Case {
    std::string file;
    std::string message;
  };
  const std::string unparsable = "the tajweed file does not parse";
  const std::string no_span = "the tajweed file produced no span";
  // Two messages separate the failures. Files that break the expected shape fail the parse,
  // including surah 70000 and a string or fractional number. Files that parse but leave nothing
  // stored get no_span: an empty array, a span past its ayah, or surah 115, which parses but has
  // no stored ayah.
  const Case cases[] = {
      {"", unparsable},
      {"[", unparsable},
      {"{}", unparsable},
      {R"([{"surah":1,"ayah":1}])", unparsable},
      {R"([{"surah":1,"ayah":1,"annotations":{}}])", unparsable},
      {R"([{"surah":70000,"ayah":1,"annotations":[]}])", unparsable},
      {R"([{"surah":"1","ayah":1,"annotations":[]}])", unparsable},
      {R"([{"surah":1,"ayah":1,"annotations":[{"rule":"madd_2","start":-1,"end":2}]}])",
       unparsable},
      {R"([{"surah":1,"ayah":1,"annotations":[{"rule":3,"start":1,"end":2}]}])", unparsable},
      {R"([{"surah":1,"ayah":1,"annotations":[{"rule":"madd_2","start":1}]}])", unparsable},
      {R"([{"surah":1,"ayah":1,"annotations":[{"rule":"madd_2","start":1.5,"end":2}]}])",
       unparsable},
      // A later malformed record spoils the whole file.
      {good.substr(0, good.size() - 1) + R"(,{"surah":1}])", unparsable},
      {"[]", no_span},
      {R"([{"surah":1,"ayah":1,"annotations":[{"rule":"madd_2","start":0,"end":400}]}])", no_span},
      {R"([{"surah":115,"ayah":1,"annotations":[{"rule":"madd_2","start":0,"end":1}]}])", no_span},
  };
  // SCOPED_TRACE tags each failure with the offending file. ASSERT_FALSE stops at the first case
  // that wrongly succeeds, since it would have changed the store for later cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto result = import(c.file);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), CoreError::Kind::Invalid);
    EXPECT_EQ(result.error().message(), c.message);
  }
  // After all the refusals, the seeded span and digest are unchanged.
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM tajweed"), 1);
  EXPECT_EQ(text_of(db, "SELECT sha256 FROM sources WHERE id = 'tajweed-dunvel-hafs'"),
            sha256_hex(good));
}

}  // namespace
}  // namespace lumara
