/*
 * Tests importing a mushaf archive in two steps. unpack_mushaf reads zip bytes into 604 parsed
 * pages and 606 fonts, refusing missing entries, bad fonts and anything over its per-entry,
 * entry-count or total caps. store_mushaf writes the fonts into the fonts folder and the pages and
 * a source row into the database, with ayah keys derived from the ayat table. The bundled real
 * archive is unpacked once per suite, while synthetic archives built per test each break one
 * thing.
 */
#include "mushaf/mushaf_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "core/sources.h"
#include "mushaf_test_support.h"
#include "util/sha256.h"

namespace lumara {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
// Stored lines are read back with their key order kept.
using Lines = nlohmann::ordered_json;
using testing::Bytes;
using testing::TempStore;

// Reads the first column of the first row. A missing row or value yields -1, which no expected
// count in these tests matches.
std::int64_t count_rows(Connection& db, const char* sql) {
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt);
  EXPECT_TRUE(stmt->step().value_or(false));
  return stmt->integer(0).value_or(-1);
}

// An absent page gives an empty string, which then fails any comparison with stored JSON.
std::string page_lines(Connection& db, int page) {
  auto stmt = db.prepare("SELECT lines FROM mushaf_pages WHERE page = ?1");
  EXPECT_TRUE(stmt);
  EXPECT_TRUE(stmt->bind_all(page));
  if (!stmt->step().value_or(false)) return "";
  return stmt->text(0).value_or("");
}

// Lists only direct entries, so a leftover subfolder shows up as a name and breaks equality with
// the expected set.
std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// 606 names: one per page plus the basmala and header fonts, matching the 606 unpacked fonts.
std::set<std::string> expected_font_files() {
  std::set<std::string> names{"bismillah.woff2", "header.woff2"};
  for (int page = 1; page <= 604; ++page) names.insert("p" + std::to_string(page) + ".woff2");
  return names;
}

struct SourceRow {
  std::string sha256;
  std::string version;
};

// Returns nullopt when no source row exists; both columns are dereferenced as present.
std::optional<SourceRow> mushaf_source_row(Connection& db) {
  auto stmt = db.prepare("SELECT sha256, version FROM sources WHERE id = 'kfgqpc-v4'");
  EXPECT_TRUE(stmt);
  if (!stmt->step().value_or(false)) return std::nullopt;
  return SourceRow{*stmt->text(0), *stmt->text(1)};
}

// The real archive, read and unpacked once for the whole suite.
class RealArchive : public ::testing::Test {
 protected:
  // Static raw pointers keep one copy of the archive bytes, their digest and the unpacked result
  // for all tests. If unpacking fails, the ASSERT returns before unpacked_ is set, and SetUp then
  // skips every test.
  static void SetUpTestSuite() {
    bytes_ = new Bytes(testing::read_whole_file(testing::bundle_dir() / "mushaf-kfgqpc-v4.zip"));
    digest_ = new std::string(sha256_hex(*bytes_));
    auto unpacked = unpack_mushaf(*bytes_);
    ASSERT_TRUE(unpacked) << unpacked.error().message();
    unpacked_ = new MushafArchive(std::move(*unpacked));
  }
  // Deletes in reverse order of creation; a null unpacked_ after a failed unpack is harmless to
  // delete.
  static void TearDownTestSuite() {
    delete unpacked_;
    delete digest_;
    delete bytes_;
  }

  void SetUp() override {
    if (unpacked_ == nullptr) GTEST_SKIP() << "the real archive did not unpack";
  }

  static Bytes* bytes_;
  static std::string* digest_;
  static MushafArchive* unpacked_;
};

Bytes* RealArchive::bytes_ = nullptr;
std::string* RealArchive::digest_ = nullptr;
MushafArchive* RealArchive::unpacked_ = nullptr;

// 8820 ayah lines, 114 headers and 112 basmalas make the 9046 lines, and every ayah line has a
// word range. Fonts come in page order, then basmala, then header. Each is within the per-font cap
// and opens with the WOFF2 signature.
TEST_F(RealArchive, UnpacksEveryPageAndFont) {
  ASSERT_EQ(unpacked_->pages.size(), 604u);
  std::size_t lines = 0, ayah_lines = 0, with_words = 0, headers = 0, basmalas = 0;
  for (const auto& page : unpacked_->pages) {
    lines += page.lines.size();
    for (const auto& line : page.lines) {
      ayah_lines += line.type == mushaf::MushafLine::Type::Ayah;
      with_words += line.words.has_value();
      headers += line.type == mushaf::MushafLine::Type::Header;
      basmalas += line.type == mushaf::MushafLine::Type::Basmala;
    }
  }
  EXPECT_EQ(lines, 9046u);
  EXPECT_EQ(ayah_lines, 8820u);
  EXPECT_EQ(with_words, 8820u);
  EXPECT_EQ(headers, 114u);
  EXPECT_EQ(basmalas, 112u);

  ASSERT_EQ(unpacked_->fonts.size(), 606u);
  for (std::size_t k = 0; k < 604; ++k) {
    EXPECT_EQ(unpacked_->fonts[k].stem, "p" + std::to_string(k + 1));
  }
  EXPECT_EQ(unpacked_->fonts[604].stem, "bismillah");
  EXPECT_EQ(unpacked_->fonts[605].stem, "header");
  for (const auto& font : unpacked_->fonts) {
    EXPECT_LE(font.bytes.size(), kMushafFontLimit) << font.stem;
    EXPECT_EQ(std::string(font.bytes.begin(), font.bytes.begin() + 4), "wOF2") << font.stem;
  }
}

// The real ayat are loaded before store_mushaf because the ayah keys are derived from them. The
// inner block drops its lock before the store is called.
TEST_F(RealArchive, StoresPagesWithAyahKeysAndFonts) {
  TempStore store;
  {
    auto db = store.db->lock();
    ASSERT_TRUE(db);
    testing::load_real_ayat(**db);
  }
  auto stored = store_mushaf(*store.db, store.paths, *unpacked_, *digest_);
  ASSERT_TRUE(stored) << stored.error().detail();

  auto db = store.db->lock();
  ASSERT_TRUE(db);
  EXPECT_EQ(count_rows(**db, "SELECT count(*) FROM mushaf_pages"), 604);
  // Checks both ends of the page range in one query: 1 * 1000 + 604 = 1604.
  EXPECT_EQ(count_rows(**db, "SELECT min(page) * 1000 + max(page) FROM mushaf_pages"), 1604);

  // Walk every line of every page in order: every ayah line has one key per word,
  // the keys never go back, and together they name all 6,236 ayat.
  std::uint32_t previous = 0;
  std::set<std::uint32_t> seen;
  std::size_t ayah_lines = 0;
  for (int page = 1; page <= 604; ++page) {
    const std::string text = page_lines(**db, page);
    const Lines lines = Lines::parse(text);
    // ordered_json keeps key order, so dumping a page back equal to the stored text shows it was
    // stored compact with keys in written order.
    EXPECT_EQ(lines.dump(), text) << "page " << page << " is not compact JSON";
    for (const auto& line : lines) {
      std::vector<std::string> keys;
      for (const auto& [key, value] : line.items()) keys.push_back(key);
      if (line["t"] != "a") {
        EXPECT_EQ(keys, (std::vector<std::string>{"t", "c", "w", "s"})) << "page " << page;
        continue;
      }
      ++ayah_lines;
      ASSERT_EQ(keys, (std::vector<std::string>{"t", "c", "w", "a"}))
          << "page " << page << ": " << line.dump();
      const std::string glyphs = line["w"];
      // One key per word: a line with k spaces has k + 1 glyph pieces.
      EXPECT_EQ(line["a"].size(),
                static_cast<std::size_t>(std::count(glyphs.begin(), glyphs.end(), ' ') + 1));
      for (std::uint32_t ayah : line["a"]) {
        // Keys may repeat within and across lines but never decrease.
        EXPECT_GE(ayah, previous) << "page " << page;
        previous = ayah;
        seen.insert(ayah);
      }
    }
  }
  EXPECT_EQ(ayah_lines, 8820u);
  EXPECT_EQ(seen.size(), 6236u);
  EXPECT_EQ(*seen.begin(), 1u);
  EXPECT_EQ(*seen.rbegin(), 6236u);

  // Page 1 is Al-Fatihah, ayat 1..7; page 2 opens with 2:1 (global 8).
  std::set<std::uint32_t> page1;
  for (const auto& line : Lines::parse(page_lines(**db, 1))) {
    if (line["t"] == "a") page1.insert(line["a"].begin(), line["a"].end());
  }
  EXPECT_EQ(page1, (std::set<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  const Lines page2 = Lines::parse(page_lines(**db, 2));
  ASSERT_GE(page2.size(), 3u);
  const std::string header = page2[0].dump();
  EXPECT_TRUE(header.starts_with("{\"t\":\"s\",\"c\":true,\"w\":\"")) << header;
  EXPECT_TRUE(header.ends_with("\",\"s\":2}")) << header;
  EXPECT_EQ(page2[1].dump(), "{\"t\":\"b\",\"c\":true,\"w\":\"\",\"s\":2}");
  // Page 1 holds ayat 1 to 7, so the first key on page 2 is 8.
  EXPECT_EQ(page2[2]["a"][0], 8);
  EXPECT_NE(page_lines(**db, 3).find("\"a\":"), std::string::npos);
  EXPECT_EQ(mushaf_layout_current(**db), true);

  const auto source = mushaf_source_row(**db);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->sha256, *digest_);
  // The version column holds the first 12 characters of the archive digest.
  EXPECT_EQ(source->version, digest_->substr(0, 12));

  // Only the expected font names may be present, and each written font must equal its unpacked
  // bytes.
  ASSERT_EQ(files_in(store.paths.fonts_dir), expected_font_files());
  for (const auto& font : unpacked_->fonts) {
    const Bytes written = testing::read_whole_file(store.paths.fonts_dir / (font.stem + ".woff2"));
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "wOF2") << font.stem;
    EXPECT_EQ(written, font.bytes) << font.stem;
  }
}

// Plants a page row 999, stale font files, a leftover .part file and a nested folder, then stores
// twice. Afterwards the folder must hold only the expected fonts, with p1.woff2 holding the real
// bytes. The table must have exactly 604 rows with page 999 gone, page 3 must be unchanged between
// runs, and there must be one source row.
TEST_F(RealArchive, RerunReplacesEverythingCleanly) {
  TempStore store;
  {
    auto db = store.db->lock();
    ASSERT_TRUE(db);
    testing::load_real_ayat(**db);
    ASSERT_TRUE((*db)->exec("INSERT INTO mushaf_pages (page, lines) VALUES (999, '[]')"));
  }
  // Leftovers of an older layout and of an interrupted write.
  const fs::path& fonts = store.paths.fonts_dir;
  fs::create_directories(fonts / "old" / "nested");
  for (const char* name : {"p605.woff2", "p1.woff2.part", "old.ttf", "p1.woff2"}) {
    std::ofstream(fonts / name) << "stale";
  }

  ASSERT_TRUE(store_mushaf(*store.db, store.paths, *unpacked_, *digest_));
  std::string first_page_3;
  {
    auto db = store.db->lock();
    first_page_3 = page_lines(**db, 3);
  }
  auto again = store_mushaf(*store.db, store.paths, *unpacked_, *digest_);
  ASSERT_TRUE(again) << again.error().detail();

  EXPECT_EQ(files_in(fonts), expected_font_files());
  EXPECT_EQ(testing::read_whole_file(fonts / "p1.woff2"), unpacked_->fonts[0].bytes);
  auto db = store.db->lock();
  EXPECT_EQ(count_rows(**db, "SELECT count(*) FROM mushaf_pages"), 604);
  EXPECT_EQ(page_lines(**db, 3), first_page_3);
  EXPECT_EQ(count_rows(**db, "SELECT count(*) FROM sources WHERE id = 'kfgqpc-v4'"), 1);
}

// A single extra word in one ayah, or an empty ayat table, still stores all 604 pages. But no page
// may carry ayah keys, and the layout must read as not current.
TEST_F(RealArchive, TextThatDoesNotFitStoresPagesWithoutKeys) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"one word too many",
       "UPDATE ayat SET text = text || ' كَلِمَةٌ' WHERE surah = 2 AND ayah = 255"},
      {"no text at all", "DELETE FROM ayat"},
  };
  for (const auto& [name, change] : cases) {
    TempStore store;
    {
      auto db = store.db->lock();
      testing::load_real_ayat(**db);
      ASSERT_TRUE((*db)->exec(change)) << name;
    }
    ASSERT_TRUE(store_mushaf(*store.db, store.paths, *unpacked_, *digest_)) << name;
    auto db = store.db->lock();
    EXPECT_EQ(count_rows(**db, "SELECT count(*) FROM mushaf_pages"), 604) << name;
    EXPECT_EQ(
        count_rows(**db, "SELECT count(*) FROM mushaf_pages WHERE instr(lines, '\"a\":') > 0"), 0)
        << name;
    EXPECT_EQ(mushaf_layout_current(**db), false) << name;
  }
}

// Two failures follow a good store. Page 3 is set to '[]' as a marker, and a trigger aborts the
// insert of page 300. The store with a new digest then fails with the trigger's message, while the
// marker, the 604 rows and the old digest survive. The trigger is dropped afterwards so the second
// failure comes only from the fonts folder.
TEST_F(RealArchive, FailedStoreLeavesRowsAndSourceAsTheyWere) {
  TempStore store;
  {
    auto db = store.db->lock();
    testing::load_real_ayat(**db);
  }
  ASSERT_TRUE(store_mushaf(*store.db, store.paths, *unpacked_, *digest_));
  const std::string other_digest(64, 'e');

  // A statement fails halfway through the pages: the transaction rolls back.
  {
    auto db = store.db->lock();
    ASSERT_TRUE(
        (*db)->exec("UPDATE mushaf_pages SET lines = '[]' WHERE page = 3;"
                    "CREATE TRIGGER refuse_page AFTER INSERT ON mushaf_pages WHEN NEW.page = 300 "
                    "BEGIN SELECT RAISE(ABORT, 'page 300 refused'); END;"));
  }
  auto refused = store_mushaf(*store.db, store.paths, *unpacked_, other_digest);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), ErrorCode::Database);
  EXPECT_NE(refused.error().message().find("page 300 refused"), std::string::npos);
  {
    auto db = store.db->lock();
    EXPECT_EQ(page_lines(**db, 3), "[]");
    EXPECT_EQ(count_rows(**db, "SELECT count(*) FROM mushaf_pages"), 604);
    EXPECT_EQ(mushaf_source_row(**db)->sha256, *digest_);
    ASSERT_TRUE((*db)->exec("DROP TRIGGER refuse_page"));
  }

  // The fonts folder cannot be made: nothing reaches the database.
  fs::remove_all(store.paths.fonts_dir.parent_path());
  // A regular file where the fonts folder's parent belongs makes the folder impossible to create,
  // giving an Io error.
  std::ofstream(store.paths.fonts_dir.parent_path()) << "a file where a folder belongs";
  auto blocked = store_mushaf(*store.db, store.paths, *unpacked_, other_digest);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().code(), ErrorCode::Io);
  auto db = store.db->lock();
  EXPECT_EQ(page_lines(**db, 3), "[]");
  EXPECT_EQ(mushaf_source_row(**db)->sha256, *digest_);
}

// Only page 3 decides: keys on page 2 do not count, a missing row gives false, and so does a query
// on a dropped table.
TEST(MushafLayoutCurrent, LooksForKeysOnPage3) {
  TempStore store;
  auto db = store.db->lock();
  ASSERT_TRUE(db);
  EXPECT_EQ(mushaf_layout_current(**db), false);  // no row
  ASSERT_TRUE(
      (*db)->exec("INSERT INTO mushaf_pages (page, lines) VALUES (2, "
                  "'[{\"t\":\"a\",\"c\":false,\"w\":\"x\",\"a\":[8]}]'),"
                  " (3, '[{\"t\":\"a\",\"c\":false,\"w\":\"x\"}]')"));
  EXPECT_EQ(mushaf_layout_current(**db), false);  // page 3 without keys
  ASSERT_TRUE(
      (*db)->exec("UPDATE mushaf_pages SET lines = "
                  "'[{\"t\":\"a\",\"c\":false,\"w\":\"x\",\"a\":[9]}]' WHERE page = 3"));
  EXPECT_EQ(mushaf_layout_current(**db), true);
  ASSERT_TRUE((*db)->exec("DROP TABLE mushaf_pages"));
  EXPECT_EQ(mushaf_layout_current(**db), false);  // a failing statement counts as not current
}

// Archives built in the test: the synthetic layout is complete and valid, and each case
// breaks one thing. A failed unpack means the runner stores nothing; the import helper
// below does what the runner does.
Result<void> import(TempStore& store, const Bytes& archive) {
  // An unpack error is passed on unchanged, so its message compares directly; the digest is taken
  // from the same bytes that were unpacked.
  auto unpacked = unpack_mushaf(archive);
  if (!unpacked) return fail(unpacked.error());
  return store_mushaf(*store.db, store.paths, *unpacked, sha256_hex(archive));
}

// The built archive is complete, so the whole expected font set is written. The header font, which
// has its own name inside the archive, lands as header.woff2.
TEST(SyntheticArchive, ImportsWhenComplete) {
  TempStore store;
  auto imported = import(store, testing::SyntheticArchive().build());
  ASSERT_TRUE(imported) << imported.error().detail();
  EXPECT_EQ(files_in(store.paths.fonts_dir), expected_font_files());
  EXPECT_EQ(testing::read_whole_file(store.paths.fonts_dir / "header.woff2"),
            testing::fake_woff2("header"));
  auto db = store.db->lock();
  EXPECT_EQ(count_rows(**db, "SELECT count(*) FROM mushaf_pages"), 604);
  // No stored text: the pages go in without keys.
  EXPECT_EQ(page_lines(**db, 3), "[{\"t\":\"a\",\"c\":false,\"w\":\"\uFC41 \uFC42\"}]");
}

// Every case must fail with its exact message and leave no fonts folder, no page rows and no
// source row. big_font keeps a valid start but is one byte over the per-font cap.
TEST(SyntheticArchive, RefusesBrokenArchivesAndWritesNothing) {
  const Bytes big_font = [] {
    Bytes font = testing::fake_woff2("");
    font.resize(kMushafFontLimit + 1, 0);
    return font;
  }();
  using Change = std::function<void(testing::SyntheticArchive&)>;
  const std::vector<std::tuple<const char*, Change, std::string>> cases = {
      {"no layout", [](auto& a) { a.erase("script/quran_pages.json"); },
       "mushaf archive: no script/quran_pages.json"},
      {"no header glyphs", [](auto& a) { a.erase("surah_name.json"); },
       "mushaf archive: no surah_name.json"},
      {"no last page font", [](auto& a) { a.erase("fonts/p604.woff2"); },
       "mushaf archive: no fonts/p604.woff2"},
      {"no header font", [](auto& a) { a.erase("fonts/NeoHeader_COLOR-Regular.woff2"); },
       "mushaf archive: no fonts/NeoHeader_COLOR-Regular.woff2"},
      {"113 header glyphs",
       [](auto& a) {
         json names = testing::synthetic_names();
         names.erase(names.size() - 1);
         a.set("surah_name.json", testing::bytes_of(names.dump()));
       },
       "surah_name.json: not 114 glyphs"},
      {"a malformed page",
       [](auto& a) {
         json pages = testing::synthetic_pages();
         pages[41]["lines"] = json::array();
         a.set("script/quran_pages.json", testing::bytes_of(pages.dump()));
       },
       "quran_pages.json: page 42 is malformed"},
      {"an unknown line type",
       [](auto& a) {
         json pages = testing::synthetic_pages();
         pages[6]["lines"][0]["line_type"] = "image";
         a.set("script/quran_pages.json", testing::bytes_of(pages.dump()));
       },
       "page 7: unknown line type image"},
      {"a TrueType page font",
       [](auto& a) {
         a.set("fonts/p7.woff2", Bytes{0, 1, 0, 0, 0, 12}, false);
       },
       "fonts/p7.woff2: not a WOFF2 font"},
      {"an empty basmala font", [](auto& a) { a.set("fonts/bismillah.woff2", Bytes{}, false); },
       "fonts/bismillah.woff2: not a WOFF2 font"},
      {"a font over 1 MiB", [&](auto& a) { a.set("fonts/p300.woff2", big_font); },
       "fonts/p300.woff2: larger than allowed"},
      {"a layout over 8 MiB",
       [](auto& a) { a.set("script/quran_pages.json", Bytes(kMushafPagesLimit + 1, ' ')); },
       "script/quran_pages.json: larger than allowed"},
      {"header glyphs over 64 KiB",
       [](auto& a) { a.set("surah_name.json", Bytes(kMushafNamesLimit + 1, ' ')); },
       "surah_name.json: larger than allowed"},
  };
  for (const auto& [name, change, message] : cases) {
    testing::SyntheticArchive archive;
    change(archive);
    TempStore store;
    auto imported = import(store, archive.build());
    ASSERT_FALSE(imported) << name;
    EXPECT_EQ(imported.error().message(), message) << name;
    EXPECT_FALSE(fs::exists(store.paths.fonts_dir)) << name;
    auto db = store.db->lock();
    EXPECT_EQ(count_rows(**db, "SELECT count(*) FROM mushaf_pages"), 0) << name;
    EXPECT_EQ(count_rows(**db, "SELECT count(*) FROM sources"), 0) << name;
  }
}

// The declared size is patched to 100 bytes while 16 MiB are stored. Refusing this shows the caps
// apply to what actually inflates, not to the header's claim.
TEST(SyntheticArchive, RefusesLyingDeclaredSizes) {
  // The headers declare a few bytes; the data inflates to far more than any cap.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fonts/p12.woff2", "fonts/p12.woff2: larger than allowed"},
      {"script/quran_pages.json", "script/quran_pages.json: larger than allowed"},
  };
  for (const auto& [path, message] : cases) {
    testing::SyntheticArchive archive;
    Bytes huge = testing::fake_woff2("");
    huge.resize(16u << 20, ' ');
    archive.set(path, huge);
    Bytes zip = archive.build();
    testing::patch_declared_size(zip, std::string(testing::kPrefix) + path, 100);
    auto unpacked = unpack_mushaf(zip);
    ASSERT_FALSE(unpacked) << path;
    EXPECT_EQ(unpacked.error().message(), message);
  }
}

// 608 + 392 = 1000 entries are accepted; the 1001st is refused.
TEST(SyntheticArchive, CapsTheEntryCountAt1000) {
  testing::SyntheticArchive archive;  // 608 entries
  for (int k = 0; k < 392; ++k) archive.set("extra/" + std::to_string(k), Bytes{}, false);
  auto at_cap = unpack_mushaf(archive.build());
  EXPECT_TRUE(at_cap) << at_cap.error().message();

  archive.set("extra/one-more", Bytes{}, false);
  auto over = unpack_mushaf(archive.build());
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "mushaf archive: too many files");
}

TEST(SyntheticArchive, CapsTheTotalContent) {
  // Every font within its own cap, but together beyond what a mushaf needs.
  testing::SyntheticArchive archive;
  Bytes font = testing::fake_woff2("");
  font.resize(kMushafFontLimit, 0);
  // One more full-size font than the total cap can hold: each is within kMushafFontLimit, yet
  // together they exceed kMushafTotalLimit. With a total of 10 and a per-font cap of 3, for
  // example, 10 / 3 + 1 = 4 fonts give 12.
  const int pages = kMushafTotalLimit / kMushafFontLimit + 1;
  for (int page = 1; page <= pages; ++page) {
    archive.set("fonts/p" + std::to_string(page) + ".woff2", font);
  }
  auto unpacked = unpack_mushaf(archive.build());
  ASSERT_FALSE(unpacked);
  EXPECT_EQ(unpacked.error().message(), "mushaf archive: more content than allowed");
}

// Empty input, a short input with a zip-like start, and 4096 bytes of one value all fail with the
// archive prefix.
TEST(SyntheticArchive, RefusesBytesThatAreNoArchive) {
  const std::vector<Bytes> cases = {Bytes{}, testing::bytes_of("PK\x03\x04 not really"),
                                    Bytes(4096, 0x55)};
  for (const Bytes& bytes : cases) {
    auto unpacked = unpack_mushaf(bytes);
    ASSERT_FALSE(unpacked);
    EXPECT_TRUE(unpacked.error().message().starts_with("mushaf archive: "))
        << unpacked.error().message();
  }
}

// A stem containing ../ is refused. Since not even the fonts folder exists afterwards, the name
// check happens before any file is written.
TEST(StoreMushaf, RefusesFontNamesOutsideTheSet) {
  auto unpacked = unpack_mushaf(testing::SyntheticArchive().build());
  ASSERT_TRUE(unpacked);
  unpacked->fonts[10].stem = "../escape";
  TempStore store;
  auto stored = store_mushaf(*store.db, store.paths, *unpacked, std::string(64, 'a'));
  ASSERT_FALSE(stored);
  EXPECT_FALSE(fs::exists(store.paths.fonts_dir.parent_path() / "escape.woff2"));
  EXPECT_FALSE(fs::exists(store.paths.fonts_dir));
}

}  // namespace
}  // namespace lumara
