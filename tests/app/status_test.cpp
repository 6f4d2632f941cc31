/*
 * Checks the report status() builds from a store's database, its audio jobs and app paths: which
 * content is installed, whether anything stored is stale against the bundle, the source catalogue,
 * reciters, audio hosts, the last download failure and the read-only flag. Tests start from either
 * an empty TempStore or a fully installed SetUpStore. Stale and missing cases are staged with SQL
 * inside a transaction that is rolled back right after each status() call, so one installed store
 * serves every case in turn.
 */
#include "app/status.h"

#include <gtest/gtest.h>

#include "audio/catalogue.h"
#include "core/sources.h"
#include "core/translation_sources.h"
#include "setup/setup_support.h"

namespace lumara {
namespace {

// Keeps the keys in the order the object yields them, so comparing against a vector checks the
// order of the report's fields as well as their names.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Records a failed status() as a non-fatal expectation with the error detail and returns an empty
// Json, so the caller's own checks fail instead of dereferencing a missing result.
Json status_of(testing::TempStore& store, AudioJobs& jobs) {
  auto result = status(*store.db, jobs, store.paths);
  EXPECT_TRUE(result) << result.error().detail();
  return result ? *result : Json();
}

// On a fresh store every content flag is false, sources is an empty array, and read_only and
// download_failure are null, yet the 30 reciters and the audio hosts are still listed, so those do
// not depend on anything installed.
TEST(Status, EmptyStoreHasNothingAndIsNotStale) {
  testing::TempStore store;
  AudioJobs jobs;
  const Json s = status_of(store, jobs);
  EXPECT_EQ(keys_of(s), (std::vector<std::string>{"text", "tajweed", "translation", "mushaf",
                                                  "stale", "sources", "catalogue", "reciters",
                                                  "audio_hosts", "download_failure", "read_only"}));
  EXPECT_TRUE(s["read_only"].is_null());
  EXPECT_EQ(s["text"], false);
  EXPECT_EQ(s["tajweed"], false);
  EXPECT_EQ(s["translation"], false);
  EXPECT_EQ(s["mushaf"], false);
  EXPECT_EQ(s["stale"], false);
  EXPECT_EQ(s["sources"], Json::array());
  EXPECT_EQ(s["reciters"].size(), 30u);
  EXPECT_EQ(s["audio_hosts"], audio_hosts_json());
  EXPECT_TRUE(s["download_failure"].is_null());
}

// The catalogue order is fixed: the text source at index 0, tajweed at 1, the eight translation
// sources at 2 to 9 in the order of translation_sources(), and the mushaf at 10; only the
// translation entries carry a non-null locale.
TEST(Status, CatalogueListsTheElevenSourcesWithTheirLanguages) {
  testing::TempStore store;
  AudioJobs jobs;
  const Json catalogue = status_of(store, jobs)["catalogue"];
  ASSERT_EQ(catalogue.size(), 11u);
  EXPECT_EQ(keys_of(catalogue[0]),
            (std::vector<std::string>{"id", "licence", "attribution_url", "locale"}));
  EXPECT_EQ(catalogue[0]["id"], "tanzil-uthmani");
  EXPECT_EQ(catalogue[0]["licence"], "cc-by-3.0-tanzil");
  EXPECT_TRUE(catalogue[0]["locale"].is_null());
  EXPECT_EQ(catalogue[1]["id"], "tajweed-dunvel-hafs");
  EXPECT_TRUE(catalogue[1]["locale"].is_null());
  for (std::size_t i = 0; i < 8; ++i) {
    const auto& translation = translation_sources()[i];
    EXPECT_EQ(catalogue[2 + i]["id"], translation.source_id);
    EXPECT_EQ(catalogue[2 + i]["locale"], translation.locale);
    EXPECT_EQ(catalogue[2 + i]["licence"], translation.licence);
  }
  EXPECT_EQ(catalogue[2]["attribution_url"], "https://quranenc.com/en/browse/indonesian_affairs");
  EXPECT_EQ(catalogue[10]["id"], "kfgqpc-v4");
  EXPECT_EQ(catalogue[10]["licence"], "kfgqpc");
  EXPECT_TRUE(catalogue[10]["locale"].is_null());
}

// The failure set on the jobs object comes back unchanged, with its fields in the order they were
// set, as the exact dump comparison shows.
TEST(Status, ReportsTheLastDownloadFailure) {
  testing::TempStore store;
  AudioJobs jobs;
  jobs.set_failure(Json{{"reciter", "husary-64"}, {"code", "network"}, {"detail", "timed out"}});
  const Json failure = status_of(store, jobs)["download_failure"];
  EXPECT_EQ(failure.dump(), R"({"reciter":"husary-64","code":"network","detail":"timed out"})");
}

// A set-up store holds one row for each installed kind (text, tajweed, one translation, mushaf),
// each row with id, attribution_url, version and imported_at in that order.
TEST(Status, SetUpStoreHasEverythingAndIsCurrent) {
  testing::SetUpStore store;
  AudioJobs jobs;
  auto result = status(*store.db, jobs, store.paths);
  ASSERT_TRUE(result) << result.error().detail();
  const Json& s = *result;
  EXPECT_EQ(s["text"], true);
  EXPECT_EQ(s["tajweed"], true);
  EXPECT_EQ(s["translation"], true);
  EXPECT_EQ(s["mushaf"], true);
  EXPECT_EQ(s["stale"], false);
  ASSERT_EQ(s["sources"].size(), 4u);
  for (const auto& row : s["sources"]) {
    EXPECT_EQ(keys_of(row),
              (std::vector<std::string>{"id", "attribution_url", "version", "imported_at"}));
  }
  std::map<std::string, std::string> versions;
  for (const auto& row : s["sources"]) versions[row["id"]] = row["version"];
  EXPECT_EQ(versions["tanzil-uthmani"], "1.1");
  EXPECT_EQ(versions["tajweed-dunvel-hafs"], "496f71cd");
  EXPECT_EQ(versions["quranenc-indonesian-affairs"], "quranenc@b17fc774");
  EXPECT_EQ(versions["kfgqpc-v4"], "c58177c67631");

  // Another language whose translation has not been installed yet.
  testing::exec(*store.db, "INSERT INTO settings (key, value) VALUES ('locale', 'ru')");
  // With the locale set to a language whose translation is not installed, translation turns false
  // while stale stays false: a translation that is absent counts as not installed, not as behind.
  auto russian = status(*store.db, jobs, store.paths);
  ASSERT_TRUE(russian);
  EXPECT_EQ((*russian)["translation"], false);
  EXPECT_EQ((*russian)["stale"], false);
  EXPECT_EQ((*russian)["text"], true);
}

// Each case moves one stored value away from what the bundle holds: a different, shortened or
// empty source digest, a mushaf page whose lines were emptied, or a missing stem index meta key.
// Each one alone must make stale true.
TEST(Status, StaleWhenAnythingStoredIsBehindTheBundle) {
  testing::SetUpStore store;
  const std::string other = std::string(64, 'b');
  const std::pair<const char*, std::string> cases[] = {
      {"text digest", "UPDATE sources SET sha256 = '" + other + "' WHERE id = 'tanzil-uthmani'"},
      {"short text digest", "UPDATE sources SET sha256 = 'f64fe765' WHERE id = 'tanzil-uthmani'"},
      {"tajweed digest",
       "UPDATE sources SET sha256 = '" + other + "' WHERE id = 'tajweed-dunvel-hafs'"},
      {"mushaf digest", "UPDATE sources SET sha256 = '' WHERE id = 'kfgqpc-v4'"},
      {"layout without word keys", "UPDATE mushaf_pages SET lines = '[]' WHERE page = 3"},
      {"older translation snapshot",
       "UPDATE sources SET sha256 = '" + other + "' WHERE id = 'quranenc-indonesian-affairs'"},
      {"stem index not current", "DELETE FROM meta WHERE key = 'stem_index:indonesian_affairs'"},
  };
  AudioJobs jobs;
  for (const auto& [name, sql] : cases) {
    SCOPED_TRACE(name);
    // Each change is made inside a transaction that is rolled back afterwards.
    testing::exec(*store.db, "BEGIN; " + sql);
    auto result = status(*store.db, jobs, store.paths);
    // Rolled back before the assertions, so a failing ASSERT cannot leave the change in place for
    // the next case.
    testing::exec(*store.db, "ROLLBACK");
    ASSERT_TRUE(result) << result.error().detail();
    EXPECT_EQ((*result)["stale"], true);
  }
  // Rows that are missing altogether are not stale: they show as not installed.
  testing::exec(*store.db, "BEGIN; DELETE FROM sources; DELETE FROM mushaf_pages WHERE page = 3");
  auto missing = status(*store.db, jobs, store.paths);
  testing::exec(*store.db, "ROLLBACK");
  ASSERT_TRUE(missing);
  EXPECT_EQ((*missing)["stale"], false);
  EXPECT_EQ((*missing)["text"], false);
}

// A translation row with another digest and version stays stale until run_setup reinstalls the
// bundled one, after which the report is current and the translation still counts as installed.
TEST(Status, OlderTranslationIsStaleUntilTheNextRun) {
  testing::SetUpStore store;
  AudioJobs jobs;
  testing::exec(*store.db,
                "UPDATE sources SET sha256 = '" + std::string(64, '0') +
                    "', version = 'quranenc@older' WHERE id = 'quranenc-indonesian-affairs'");
  EXPECT_EQ((*status(*store.db, jobs, store.paths))["stale"], true);
  ASSERT_TRUE(run_setup(*store.db, store.paths, Events{}));
  const Json after = *status(*store.db, jobs, store.paths);
  EXPECT_EQ(after["stale"], false);
  EXPECT_EQ(after["translation"], true);
}

// The paths point at a scratch resource tree whose translations archive was removed, so the
// bundled snapshot cannot be read for comparison. A changed digest then does not make the report
// stale, and status() still succeeds.
TEST(Status, TranslationThatCannotBeReadIsNotStale) {
  testing::SetUpStore set_up;
  testing::ScratchDir scratch;
  testing::linked_resources(scratch.path());
  std::filesystem::remove(scratch.path() / "data" / "bundle" / "translations.zip");
  const AppPaths paths = app_paths_from(scratch.path(), set_up.dir.path() / "user");
  testing::exec(*set_up.db,
                "UPDATE sources SET sha256 = 'x' WHERE id = 'quranenc-indonesian-affairs'");
  AudioJobs jobs;
  auto result = status(*set_up.db, jobs, paths);
  ASSERT_TRUE(result) << result.error().detail();
  EXPECT_EQ((*result)["stale"], false);
}

// Dropping the sources table makes status() fail with ErrorCode::Database, and the detail starts
// with the "database: " prefix.
TEST(Status, BrokenDatabaseFails) {
  testing::TempStore store;
  AudioJobs jobs;
  testing::exec(*store.db, "DROP TABLE sources");
  auto result = status(*store.db, jobs, store.paths);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), ErrorCode::Database);
  EXPECT_TRUE(result.error().detail().starts_with("database: ")) << result.error().detail();
}

}  // namespace
}  // namespace lumara
