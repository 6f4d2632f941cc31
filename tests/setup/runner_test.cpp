/*
 * Runs setup on complete, altered and broken stores and checks which steps it reports in the
 * progress log, the row counts it leaves behind and the errors it returns. Most cases start from a
 * complete SetUpStore and change one row, file or setting. Each then compares the log with
 * ProgressLog::expected for just the steps that change should redo, followed by the final done
 * line. The BrokenBundle fixture builds a resource folder linked to the shipped bundle, whose
 * files a case replaces, removes or points elsewhere. Each loop pass puts the original link back,
 * so the next pass starts from an intact bundle.
 */
#include "setup/runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/sources.h"
#include "setup_support.h"
#include "util/sha256.h"

namespace lumara {
namespace {

namespace fs = std::filesystem;
using testing::ProgressLog;
using testing::scalar;

// The defaulted == compares all seven counts, so a test failure prints the whole set.
struct Counts {
  std::int64_t sources, ayat, surahs, tajweed, translations, stems, pages;
  bool operator==(const Counts&) const = default;
};

// Values are in the same order as the fields of Counts.
Counts counts(DbState& db) {
  return {scalar(db, "SELECT count(*) FROM sources"),
          scalar(db, "SELECT count(*) FROM ayat"),
          scalar(db, "SELECT count(*) FROM surahs"),
          scalar(db, "SELECT count(*) FROM tajweed"),
          scalar(db, "SELECT count(*) FROM translations"),
          scalar(db, "SELECT count(*) FROM translations_stem_fts"),
          scalar(db, "SELECT count(*) FROM mushaf_pages")};
}

// Row counts of a complete store; translations and stems match the ayat count, one row each per
// ayah.
const Counts kComplete{4, 6236, 114, 60057, 6236, 6236, 604};

// set_up_once records two setup runs started together, with their progress lines, answers and font
// count.
TEST(SetupRunner, TwoRunsIssuedTogetherRunOneAfterTheOther) {
  const auto& once = testing::set_up_once();
  // The first run imports everything; the second waits for it and then finds every
  // step current, so it only reports the end.
  auto expected = testing::full_run_lines();
  expected.push_back(expected.back());
  EXPECT_EQ(once.progress, expected);
  // Neither run answers with anything but null.
  EXPECT_EQ(once.answers, (std::vector<Json>{nullptr, nullptr}));
  EXPECT_EQ(once.fonts, 606u);

  testing::SetUpStore store;
  EXPECT_EQ(counts(*store.db), kComplete);
}

TEST(SetupRunner, RepeatRunReportsOnlyTheEndAndChangesNoRow) {
  testing::SetUpStore store;
  // SQLite counts total changes per connection, so an unchanged count after the run means setup
  // wrote no row through this connection.
  const int changes_before = [&] {
    auto conn = store.db->lock();
    return sqlite3_total_changes((*conn)->raw());
  }();

  Events events;
  ProgressLog log(events);
  ASSERT_TRUE(run_setup(*store.db, store.paths, events));
  EXPECT_EQ(log.lines(), ProgressLog::expected({{"all", "done"}}));
  auto conn = store.db->lock();
  EXPECT_EQ(sqlite3_total_changes((*conn)->raw()), changes_before);
}

TEST(SetupRunner, MissingLastPageFontRedoesOnlyTheMushaf) {
  testing::SetUpStore store;
  // Removes only the last page's font; the header font is checked below to make sure the redo also
  // leaves it in place.
  fs::remove(store.paths.fonts_dir / "p604.woff2");
  Events events;
  ProgressLog log(events);
  ASSERT_TRUE(run_setup(*store.db, store.paths, events));
  EXPECT_EQ(log.lines(), ProgressLog::expected({{"kfgqpc-v4", "mushaf"}, {"all", "done"}}));
  EXPECT_TRUE(fs::exists(store.paths.fonts_dir / "p604.woff2"));
  EXPECT_TRUE(fs::exists(store.paths.fonts_dir / "header.woff2"));
  EXPECT_EQ(counts(*store.db), kComplete);
}

TEST(SetupRunner, OutdatedLayoutOrDigestRedoesTheMushaf) {
  // Clearing page 3's lines removes the "a" keys the query below looks for, and a changed sha256
  // makes the stored archive digest differ from the bundle's.
  const std::pair<const char*, std::string> cases[] = {
      {"layout without word keys", "UPDATE mushaf_pages SET lines = '[]' WHERE page = 3"},
      {"other archive digest", "UPDATE sources SET sha256 = 'old' WHERE id = 'kfgqpc-v4'"},
  };
  for (const auto& [name, sql] : cases) {
    SCOPED_TRACE(name);
    testing::SetUpStore store;
    testing::exec(*store.db, sql);
    Events events;
    ProgressLog log(events);
    ASSERT_TRUE(run_setup(*store.db, store.paths, events));
    EXPECT_EQ(log.lines(), ProgressLog::expected({{"kfgqpc-v4", "mushaf"}, {"all", "done"}}));
    EXPECT_EQ(counts(*store.db), kComplete);
    // instr returns a position greater than 0 only if page 3's redone layout contains the "a" key
    // again.
    EXPECT_EQ(
        scalar(*store.db, "SELECT instr(lines, '\"a\":') > 0 FROM mushaf_pages WHERE page = 3"), 1);
  }
}

TEST(SetupRunner, NewTextBringsTheTajweedAlongAndNothingElse) {
  testing::SetUpStore store;
  // A stale text digest redoes the text and then the tajweed, but not the translation or the
  // mushaf.
  testing::exec(*store.db, "UPDATE sources SET sha256 = 'old' WHERE id = 'tanzil-uthmani'");
  Events events;
  ProgressLog log(events);
  ASSERT_TRUE(run_setup(*store.db, store.paths, events));
  EXPECT_EQ(log.lines(),
            ProgressLog::expected(
                {{"tanzil-uthmani", "text"}, {"tajweed-dunvel-hafs", "tajweed"}, {"all", "done"}}));
  EXPECT_EQ(counts(*store.db), kComplete);
}

// A store imported before the Arabic search read the Simple Clean text: the text is
// current, so only the search forms are built, and nothing else is written again.
TEST(SetupRunner, StoreWithoutSearchFormsGetsOnlyThem) {
  testing::SetUpStore store;
  const std::string imported =
      testing::text(*store.db, "SELECT imported_at FROM sources WHERE id = 'tanzil-uthmani'");
  // Clears the search forms and their marker in meta but leaves the text rows and their sources
  // entry current.
  testing::exec(*store.db,
                "UPDATE ayat SET simple_norm = ''; DELETE FROM ayat_search; "
                "DELETE FROM meta WHERE key = 'search_forms'");
  Events events;
  ProgressLog log(events);
  ASSERT_TRUE(run_setup(*store.db, store.paths, events));
  EXPECT_EQ(log.lines(), ProgressLog::expected({{"tanzil-uthmani", "text"}, {"all", "done"}}));
  EXPECT_EQ(counts(*store.db), kComplete);
  EXPECT_EQ(scalar(*store.db, "SELECT count(*) FROM ayat_search"), 6236);
  EXPECT_EQ(scalar(*store.db, "SELECT count(*) FROM ayat WHERE simple_norm = ''"), 0);
  // An unchanged imported_at shows the text was not imported again; only the search forms were
  // rebuilt.
  EXPECT_EQ(testing::text(*store.db, "SELECT imported_at FROM sources WHERE id = 'tanzil-uthmani'"),
            imported);
  // The next run finds it all current.
  Events again;
  ProgressLog quiet(again);
  ASSERT_TRUE(run_setup(*store.db, store.paths, again));
  EXPECT_EQ(quiet.lines(), ProgressLog::expected({{"all", "done"}}));
}

// A bundle with one of the files replaced or taken away.
class BrokenBundle : public ::testing::Test {
 protected:
  // The fixture's store starts with no rows, as the zero counts checked in the cases show; user
  // data goes under its folder.
  void SetUp() override { testing::linked_resources(resources()); }
  fs::path resources() const { return scratch.path() / "res"; }
  fs::path bundle() const { return resources() / "data" / "bundle"; }
  AppPaths paths() const { return app_paths_from(resources(), store.dir.path() / "user"); }

  testing::ScratchDir scratch;
  testing::TempStore store;
};

TEST_F(BrokenBundle, AlteredFileFailsBeforeAnythingIsWritten) {
  for (const char* file :
       {"tanzil-uthmani.txt", "tajweed-dunvel-hafs.json", "mushaf-kfgqpc-v4.zip"}) {
    SCOPED_TRACE(file);
    // The link is removed first so that the write below creates a new file; writing through the
    // link would overwrite the shipped file.
    fs::remove(bundle() / file);
    const std::string other = std::string("other bytes for ") + file;
    std::ofstream(bundle() / file, std::ios::binary) << other;

    Events events;
    ProgressLog log(events);
    auto outcome = run_setup(*store.db, paths(), events);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code(), ErrorCode::BundleMismatch);
    // The detail names the file and the SHA-256 of the bytes actually found.
    EXPECT_EQ(outcome.error().detail(),
              "BundleMismatch: " + std::string(file) + " (SHA-256 " + sha256_hex(other) + ")");
    // Nothing may be written: no progress line, no row and no font folder.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(counts(*store.db), (Counts{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(fs::exists(paths().fonts_dir));

    fs::remove(bundle() / file);
    // Puts back the link to the shipped file for the next pass.
    fs::create_symlink(testing::bundle_dir() / file, bundle() / file);
  }
}

TEST_F(BrokenBundle, MissingFileFailsBeforeAnythingIsWritten) {
  for (const char* file :
       {"tanzil-uthmani.txt", "tajweed-dunvel-hafs.json", "mushaf-kfgqpc-v4.zip"}) {
    SCOPED_TRACE(file);
    fs::remove(bundle() / file);
    // Without the text in data/bundle the resolution falls back to data/ itself.
    const AppPaths resolved = paths();
    // Resolved only after the removal, because where the bundle is looked for depends on what
    // data/bundle holds.
    auto outcome = run_setup(*store.db, resolved, Events{});
    ASSERT_FALSE(outcome);
    // The whole JSON form of the error is compared, code and detail together, field order
    // included.
    EXPECT_EQ(outcome.error().to_json().dump(),
              nlohmann::ordered_json(
                  {{"code", "bundle_missing"},
                   {"detail", "BundleMissing: " + (resolved.bundle_dir / file).string() +
                                  " (No such file or directory)"}})
                  .dump());
    EXPECT_EQ(counts(*store.db), (Counts{0, 0, 0, 0, 0, 0, 0}));
    fs::create_symlink(testing::bundle_dir() / file, bundle() / file);
  }
  // A folder where a file belongs is not readable as the file.
  fs::remove(bundle() / "tajweed-dunvel-hafs.json");
  // A directory with the file's name fails with the system's own error text.
  fs::create_directory(bundle() / "tajweed-dunvel-hafs.json");
  auto outcome = run_setup(*store.db, paths(), Events{});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(
      outcome.error().detail(),
      "BundleMissing: " + (bundle() / "tajweed-dunvel-hafs.json").string() + " (Is a directory)");
}

TEST_F(BrokenBundle, FailedStepKeepsWhatWasCommittedAndTheNextRunResumes) {
  // A store whose text and translation are both behind; the translations are missing
  // from the bundle, so the run stops at the translation step.
  testing::SetUpStore set_up;
  testing::exec(*set_up.db,
                "UPDATE sources SET sha256 = 'old' WHERE id IN ('tanzil-uthmani', "
                "'quranenc-indonesian-affairs')");
  // Uses the set-up store's own user folder with the fixture's resources, where the translations
  // archive can be removed.
  AppPaths broken = app_paths_from(resources(), set_up.dir.path() / "user");
  fs::remove(bundle() / "translations.zip");

  Events events;
  ProgressLog log(events);
  auto outcome = run_setup(*set_up.db, broken, events);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().code(), ErrorCode::BundleMissing);
  // The text and tajweed steps finish and are logged before the translation step fails.
  EXPECT_EQ(log.lines(), ProgressLog::expected(
                             {{"tanzil-uthmani", "text"}, {"tajweed-dunvel-hafs", "tajweed"}}));
  // The text's digest stays at the value a successful import writes, so the committed step
  // survives the later failure.
  EXPECT_EQ(
      scalar(*set_up.db,
             "SELECT sha256 = 'f64fe7657dbe2e185e9995e14f7a67ee6cf1a30773f39184883d7a763d70fb19' "
             "FROM sources WHERE id = 'tanzil-uthmani'"),
      1);

  fs::create_symlink(testing::bundle_dir() / "translations.zip", bundle() / "translations.zip");
  Events again;
  ProgressLog resumed(again);
  // The resumed run redoes only what was left: the translation and its stems.
  ASSERT_TRUE(run_setup(*set_up.db, broken, again));
  EXPECT_EQ(resumed.lines(), ProgressLog::expected({{"quranenc-indonesian-affairs", "translation"},
                                                    {"quranenc-indonesian-affairs", "stems"},
                                                    {"all", "done"}}));
  EXPECT_EQ(counts(*set_up.db), kComplete);
}

// A bundle file is hashed once per identity (size, times, device, inode): a kept digest
// is believed while the file is the same file, and a new file is hashed anew.
TEST_F(BrokenBundle, DigestsAreKeptByTheFilesIdentity) {
  testing::SetUpStore set_up;
  const AppPaths linked = app_paths_from(resources(), set_up.dir.path() / "user");
  const std::string key = "file_digest:tanzil-uthmani.txt";
  ASSERT_TRUE(run_setup(*set_up.db, linked, Events{}));
  // Reads the meta value kept for the text file; the assertion below expects it to end with a
  // space and the digest.
  const auto kept = [&] {
    auto conn = set_up.db->lock();
    auto stmt = (*conn)->query("SELECT value FROM meta WHERE key = ?1", key);
    EXPECT_TRUE(stmt && *stmt->step());
    return *stmt->text(0);
  };
  const std::string first = kept();
  const std::string digest = "f64fe7657dbe2e185e9995e14f7a67ee6cf1a30773f39184883d7a763d70fb19";
  ASSERT_TRUE(first.ends_with(" " + digest)) << first;

  // Proof that the file is not read again: a kept digest made wrong is believed.
  const std::string forged = first.substr(0, first.size() - 64) + std::string(64, '0');
  testing::exec(*set_up.db, "UPDATE meta SET value = '" + forged + "' WHERE key = '" + key + "'");
  auto believed = run_setup(*set_up.db, linked, Events{});
  // Setup trusts the kept digest without reading the file again, so it reports a mismatch with the
  // zeros.
  ASSERT_FALSE(believed);
  EXPECT_EQ(believed.error().detail(),
            "BundleMismatch: tanzil-uthmani.txt (SHA-256 " + std::string(64, '0') + ")");

  // Another file with the same bytes (a new inode) is hashed, and all is current.
  fs::remove(bundle() / "tanzil-uthmani.txt");
  // A copy has the same bytes under a new inode, so its identity differs and the file is hashed
  // again.
  fs::copy_file(testing::bundle_dir() / "tanzil-uthmani.txt", bundle() / "tanzil-uthmani.txt");
  Events events;
  ProgressLog log(events);
  ASSERT_TRUE(run_setup(*set_up.db, linked, events));
  EXPECT_EQ(log.lines(), ProgressLog::expected({{"all", "done"}}));
  // The kept value changes with the identity, but the digest at its end stays the same.
  EXPECT_NE(kept(), first);
  EXPECT_TRUE(kept().ends_with(" " + digest));
}

// A device in a bundle file's place is read up to the cap, never without end.
TEST_F(BrokenBundle, EndlessFileIsReadOnlyUpToTheCap) {
  fs::remove(bundle() / "tajweed-dunvel-hafs.json");
  // A link to /dev/zero gives a file that never ends.
  fs::create_symlink("/dev/zero", bundle() / "tajweed-dunvel-hafs.json");
  auto outcome = run_setup(*store.db, paths(), Events{});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(
      outcome.error().detail(),
      "BundleMissing: " + (bundle() / "tajweed-dunvel-hafs.json").string() + " (File too large)");
  EXPECT_EQ(counts(*store.db), (Counts{0, 0, 0, 0, 0, 0, 0}));
}

TEST(SetupRunner, FollowsTheStoredLanguage) {
  testing::SetUpStore store;
  // With the locale set to fr, setup installs that locale's translation and stems and leaves the
  // other steps alone.
  testing::exec(*store.db, "INSERT INTO settings (key, value) VALUES ('locale', 'fr')");
  Events events;
  ProgressLog log(events);
  ASSERT_TRUE(run_setup(*store.db, store.paths, events));
  EXPECT_EQ(log.lines(), ProgressLog::expected({{"quranenc-french-montada", "translation"},
                                                {"quranenc-french-montada", "stems"},
                                                {"all", "done"}}));
  EXPECT_EQ(scalar(*store.db, "SELECT count(*) FROM translations WHERE key = 'french_montada'"),
            6236);
}

}  // namespace
}  // namespace lumara
