/*
 * Exercises the user-data store against a temporary database: bookmarks, stars, settings and the
 * last-read place, plus the local timestamp helper. Each test gets a fresh TempStore. SetUp fills
 * its ayat table with two rows, 1:1 on page 1 and 2:255 on page 42, and adds one translation for
 * 2:255, so any other place counts as missing. Tests that edit rows directly take the connection
 * lock in an inner scope and release it before the next call to the functions under test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "core/user_data.h"
#include "support/fixtures.h"
#include "util/time.h"

namespace lumara {
namespace {

class UserDataTest : public ::testing::Test {
 protected:
  // The rows go in through the store's own connection under its lock, and a failed insert stops
  // the test at once, since every test relies on these two ayat.
  void SetUp() override {
    auto conn = store.db->lock();
    ASSERT_TRUE((*conn)->exec(
        "INSERT INTO ayat (surah, ayah, text, norm, page, juz) VALUES (1, 1, 'بِسْمِ', 'بسم', 1, 1);"
        "INSERT INTO ayat (surah, ayah, text, norm, page, juz) VALUES (2, 255, 'ٱللَّهُ', 'الله', 42, "
        "3);"
        "INSERT INTO translations (key, surah, ayah, text) VALUES "
        "('indonesian_affairs', 2, 255, 'Allah');"));
  }
  testing::TempStore store;
};

TEST_F(UserDataTest, ToggleBookmarkAddsWithPageThenRemoves) {
  // A new bookmark answers true; its page is not passed in but taken from the ayat row, 42 for
  // 2:255.
  EXPECT_EQ(*toggle_bookmark(*store.db, 2, 255), true);
  auto list = bookmarks(*store.db);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0]["page"], 42);
  EXPECT_EQ((*list)[0]["note"], "");
  std::vector<std::string> keys;
  for (const auto& [key, value] : (*list)[0].items()) keys.push_back(key);
  // The keys are compared as an ordered list, so the test pins this field order, not just this set
  // of fields.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "surah", "ayah", "page", "note", "created_at"}));
  // Toggling the same place again removes it and answers false.
  EXPECT_EQ(*toggle_bookmark(*store.db, 2, 255), false);
  EXPECT_TRUE(bookmarks(*store.db)->empty());
}

TEST_F(UserDataTest, BookmarkOfMissingAyahIsRefusedAndWritesNothing) {
  // 1:8 has no ayat row in the fixture, so the toggle must fail with an invalid error instead of
  // storing a bookmark for it.
  auto missing = toggle_bookmark(*store.db, 1, 8);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_json().dump(), R"({"code":"invalid","detail":"no such ayah"})");
  EXPECT_TRUE(bookmarks(*store.db)->empty());
}

TEST_F(UserDataTest, BookmarksNewestFirstByIdAndRemoveIsIdempotent) {
  ASSERT_TRUE(toggle_bookmark(*store.db, 1, 1));
  ASSERT_TRUE(toggle_bookmark(*store.db, 2, 255));
  {
    auto conn = store.db->lock();
    // Giving both rows the same created_at leaves only the id to decide the order: 2:255 was added
    // second, has the higher id and must come first.
    ASSERT_TRUE((*conn)->exec("UPDATE bookmarks SET created_at = 'same'"));
  }
  auto list = bookmarks(*store.db);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]["surah"], 2);
  EXPECT_EQ((*list)[1]["surah"], 1);
  const auto id = (*list)[0]["id"].get<std::int64_t>();
  // Removal answers null whether the id exists, was just removed, or was never used (9999), so
  // callers can repeat it.
  EXPECT_TRUE(remove_bookmark(*store.db, id)->is_null());
  EXPECT_TRUE(remove_bookmark(*store.db, id)->is_null());
  EXPECT_TRUE(remove_bookmark(*store.db, 9999)->is_null());
  EXPECT_EQ(bookmarks(*store.db)->size(), 1u);
}

TEST_F(UserDataTest, StarsToggleAndListWithTranslation) {
  EXPECT_EQ(*toggle_star(*store.db, 1, 1), true);
  EXPECT_EQ(*toggle_star(*store.db, 2, 255), true);
  // starred's result goes through testing::parsed before it is indexed, unlike the bookmarks
  // result.
  auto list = testing::parsed(starred(*store.db));
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]["surah"], 2);  // most recent first
  EXPECT_EQ((*list)[0]["translation"], "Allah");
  // 1:1 has no translations row, and its translation comes out as an empty string.
  EXPECT_EQ((*list)[1]["translation"], "");  // no translation row
  EXPECT_EQ(*toggle_star(*store.db, 1, 1), false);
  EXPECT_EQ(testing::parsed(starred(*store.db))->size(), 1u);
}

TEST_F(UserDataTest, SettingLimitsAreInBytes) {
  struct Case {
    std::string key;
    std::string value;
    bool ok;
  };
  // 32 copies of a two-byte UTF-8 letter make 64 bytes, exactly the key limit, while being only 32
  // characters.
  const std::string arabic_32 = [] {
    std::string s;
    for (int i = 0; i < 32; ++i) s += "ب";  // 2 bytes each
    return s;
  }();
  // The limits these cases pin are a key of 1 to 64 bytes and a value of 0 to 4096 bytes. The
  // arabic_32 + "x" key is 65 bytes and is refused although it is far below 64 characters, so
  // length is counted in bytes.
  const std::vector<Case> cases = {
      {std::string(64, 'k'), std::string(4096, 'v'), true},
      {std::string(65, 'k'), "v", false},
      {"k", std::string(4097, 'v'), false},
      {"", "v", false},
      {arabic_32, "", true},
      {arabic_32 + "x", "v", false},  // 32 characters, 65 bytes
  };
  for (const auto& c : cases) {
    auto outcome = set_setting(*store.db, c.key, c.value);
    // On failure, the byte sizes of key and value are printed to tell the cases apart.
    EXPECT_EQ(outcome.has_value(), c.ok) << c.key.size() << "/" << c.value.size();
    if (!c.ok) {
      // Every refusal carries the same error, whichever limit was broken.
      EXPECT_EQ(outcome.error().to_json().dump(), R"({"code":"invalid","detail":"bad setting"})");
    }
  }
}

TEST_F(UserDataTest, SettingsReplaceAndComeInByteOrder) {
  ASSERT_TRUE(set_setting(*store.db, "theme", "dark"));
  ASSERT_TRUE(set_setting(*store.db, "Zeta", "1"));
  // Writing theme again replaces its value instead of adding a second entry.
  ASSERT_TRUE(set_setting(*store.db, "theme", "light"));
  ASSERT_TRUE(set_setting(*store.db, "bold", "on"));
  // Keys come back sorted by bytes: uppercase Z (0x5A) sorts before lowercase b (0x62), so Zeta
  // leads.
  EXPECT_EQ(settings(*store.db)->dump(), R"({"Zeta":"1","bold":"on","theme":"light"})");
}

TEST_F(UserDataTest, LastReadKeepsOneRow) {
  // With no row written yet, last_read is JSON null.
  EXPECT_TRUE(last_read(*store.db)->is_null());
  ASSERT_TRUE(set_last_read(*store.db, 2, 255));
  ASSERT_TRUE(set_last_read(*store.db, 1, 1));
  // The later write wins, and the count below shows it overwrote the row instead of appending one.
  EXPECT_EQ(last_read(*store.db)->dump(), R"({"surah":1,"ayah":1})");
  auto conn = store.db->lock();
  auto count = (*conn)->prepare("SELECT count(*) FROM last_read");
  ASSERT_TRUE(*count->step());
  EXPECT_EQ(*count->integer(0), 1);
}

// Places that do not exist are refused as a bookmark on one is, and leave no row behind.
TEST_F(UserDataTest, MarksOnPlacesThatDoNotExistAreRefused) {
  using Write = std::function<Result<Json>(DbState&, std::uint16_t, std::uint16_t)>;
  // The three writers share one signature, so one loop can try each of them against each place.
  const std::pair<const char*, Write> writes[] = {
      {"toggle_bookmark", toggle_bookmark},
      {"toggle_star", toggle_star},
      {"set_last_read", set_last_read},
  };
  // None of these places has an ayat row in the fixture; they include a zero surah and a zero
  // ayah.
  const std::pair<std::uint16_t, std::uint16_t> places[] = {{1, 8}, {0, 1}, {115, 1}, {2, 0}};
  for (const auto& [name, write] : writes) {
    for (const auto& [surah, ayah] : places) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(surah) + ":" + std::to_string(ayah));
      auto outcome = write(*store.db, surah, ayah);
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error().to_json().dump(), R"({"code":"invalid","detail":"no such ayah"})");
    }
  }
  // After the twelve refusals, each table is counted directly with SQL rather than through the
  // module's own readers.
  auto conn = store.db->lock();
  for (const char* table : {"bookmarks", "starred", "last_read"}) {
    auto count = (*conn)->prepare(std::string("SELECT count(*) FROM ") + table);
    ASSERT_TRUE(*count->step());
    EXPECT_EQ(*count->integer(0), 0) << table;
  }
}

// Stars made before and after a change of time zone: their texts carry different offsets,
// and newest first goes by the instant, not by the text.
TEST_F(UserDataTest, StarsNewestFirstByTheInstantAcrossTimeZones) {
  ASSERT_TRUE(toggle_star(*store.db, 1, 1));
  ASSERT_TRUE(toggle_star(*store.db, 2, 255));
  {
    auto conn = store.db->lock();
    // 1:1 at 10:00 UTC written in UTC+3; 2:255 at 11:00 UTC written in UTC-5. As texts
    // the first is later; as instants the second is.
    ASSERT_TRUE((*conn)->exec(
        "UPDATE starred SET created_at = '2026-03-01T13:00:00+03:00' WHERE surah = 1;"
        "UPDATE starred SET created_at = '2026-03-01T06:00:00.5-05:00' WHERE surah = 2;"));
  }
  // Sorting the two texts would put 1:1 first. The expected order needs the offsets applied, and
  // the fractional .5 seconds on 2:255 must parse too.
  auto list = testing::parsed(starred(*store.db));
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]["surah"], 2);
  EXPECT_EQ((*list)[1]["surah"], 1);
}

// Another process holding the write lock: each write waits for it (within the busy wait)
// instead of failing at once with "database is locked", even when the other process
// commits a change while this one waits.
TEST_F(UserDataTest, WritesWaitForAnotherWriter) {
  using Write = std::function<Result<Json>()>;
  // Each write targets a place that exists, so only the lock could make it fail.
  const std::pair<const char*, Write> writes[] = {
      {"toggle_bookmark", [&] { return toggle_bookmark(*store.db, 2, 255); }},
      {"toggle_star", [&] { return toggle_star(*store.db, 2, 255); }},
      {"set_last_read", [&] { return set_last_read(*store.db, 2, 255); }},
      {"set_setting", [&] { return set_setting(*store.db, "theme", "dark"); }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    // A read first, so that this connection has read the file before the other writes.
    ASSERT_TRUE(bookmarks(*store.db));
    // A second, independent connection to the same file plays the other process.
    auto other = Connection::open(store.paths.db_path);
    ASSERT_TRUE(other);
    // BEGIN IMMEDIATE takes the write lock at once, before write() starts, so write() meets a
    // locked file.
    ASSERT_TRUE(other->exec("BEGIN IMMEDIATE"));
    // The other side holds the lock for about 300 ms, then changes an unrelated table and commits;
    // write() must wait through this and succeed afterwards.
    std::thread writer([&other] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_TRUE(other->exec("INSERT INTO search_history (query, searched_at) VALUES ('x', 'y')"));
      EXPECT_TRUE(other->exec("COMMIT"));
    });
    auto outcome = write();
    // The thread is joined before checking, so the other connection has committed and released the
    // lock before the next round opens a new one.
    writer.join();
    // The detail is streamed only when the expectation fails, so error() is not called on a
    // success.
    EXPECT_TRUE(outcome) << outcome.error().detail();
  }
}

TEST(LocalTime, StampCarriesOffsetAndOnlyNeededFractionDigits) {
  using namespace std::chrono;
  // The pattern is date, T, time, an optional fraction of exactly 3, 6 or 9 digits, then a numeric
  // offset; a trailing Z would not match.
  const std::regex shape(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d\d:\d\d)");
  const auto whole = system_clock::time_point(seconds(1'740'000'000));
  // Each instant is paired with the fraction digits expected: zero when the second is whole,
  // otherwise the shortest of 3, 6 or 9 that holds it, so 120000 µs becomes .120, three digits.
  const std::vector<std::pair<system_clock::time_point, size_t>> cases = {
      {whole, 0},
      {whole + milliseconds(123), 3},
      {whole + microseconds(123456), 6},
      {whole + microseconds(120000), 3},
      {whole + nanoseconds(123456789), 9},
  };
  for (const auto& [when, digits] : cases) {
    const auto stamp = local_rfc3339(when);
    EXPECT_TRUE(std::regex_match(stamp, shape)) << stamp;
    EXPECT_EQ(stamp.find('Z'), std::string::npos);
    const auto dot = stamp.find('.');
    // The +hh:mm offset takes the last 6 characters, so the fraction is what lies between the dot
    // and them; for ...:00.123+03:00 that is 3 digits.
    EXPECT_EQ(dot == std::string::npos ? 0 : stamp.size() - 6 - dot - 1, digits) << stamp;
  }
}

}  // namespace
}  // namespace lumara
