/*
 * Checks the parsers that turn timing data into usable lists: a service's per-ayah list for one
 * surah, the index of corrected lists, and the lookup of one ayah's span in a Timing record. Each
 * test feeds literal JSON or a hand-filled record and checks which inputs are kept and which
 * become errors, with the error code and message that callers see.
 */
#include "audio/timing_service.h"

#include <gtest/gtest.h>

#include <string>

namespace lumara {
namespace {

// Only used as the text a failed parse must carry as its message; no request is made to this
// address.
const std::string kUrl = "http://127.0.0.1:1/api/v3/ayat_timing?surah=1&read=5";

// The lead-in record with ayah 0 is dropped before the count is checked, so a body holding only
// that record gives an empty list, an untimed surah, just as an empty body does. Ayat must run 1,
// 2, 3 with no gap and match the expected count. Each start must come before its end and be
// non-negative, and each end must be at most 21 600 000 ms, so 21 600 001 is refused.
TEST(ServiceList, LeadInDroppedOrderAndCountsChecked) {
  struct Case {
    const char* name;
    const char* body;
    std::uint16_t ayat;
    bool ok;
    std::size_t size;
  };
  const Case cases[] = {
      {"lead-in dropped",
       R"([{"ayah":0,"start_time":0,"end_time":0,"polygon":""},{"ayah":1,"start_time":0,"end_time":900},)"
       R"({"ayah":2,"start_time":900,"end_time":2000}])",
       2, true, 2},
      {"no lead-in",
       R"([{"ayah":1,"start_time":5,"end_time":900},{"ayah":2,"start_time":900,"end_time":2000}])",
       2, true, 2},
      {"empty: untimed", "[]", 7, true, 0},
      {"only the lead-in: untimed", R"([{"ayah":0,"start_time":0,"end_time":0}])", 7, true, 0},
      {"ayat 1, 2, 4",
       R"([{"ayah":1,"start_time":0,"end_time":1},{"ayah":2,"start_time":1,"end_time":2},{"ayah":4,"start_time":2,"end_time":3}])",
       3, false, 0},
      {"one short", R"([{"ayah":1,"start_time":0,"end_time":1}])", 2, false, 0},
      {"end past six hours", R"([{"ayah":1,"start_time":0,"end_time":21600001}])", 1, false, 0},
      {"end at six hours", R"([{"ayah":1,"start_time":0,"end_time":21600000}])", 1, true, 1},
      {"start not before end", R"([{"ayah":1,"start_time":5,"end_time":5}])", 1, false, 0},
      {"negative time", R"([{"ayah":1,"start_time":-5,"end_time":5}])", 1, false, 0},
      {"not json", "<html>", 1, false, 0},
      {"an object", R"({"ayah":1})", 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every refusal carries BadTiming and the request address as its message, so a caller can
    // report which request gave the bad data.
    auto list = parse_service_list(c.body, c.ayat, kUrl);
    ASSERT_EQ(list.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(list->size(), c.size);
    } else {
      EXPECT_EQ(list.error().code(), ErrorCode::BadTiming);
      EXPECT_EQ(list.error().message(), kUrl);
    }
  }
}

// Of the nine entries only two survive: the first, and the last, whose timing name has 64
// characters. The rest are dropped for another source, surah 115, a 63-character digest, a non-hex
// digest, a name with a parent step, a hidden name and a 65-character name. The kept digests are
// upper-case, so case does not matter.
TEST(TimingIndex, KeepsOnlyUsableEntries) {
  const std::string digest(64, 'A');
  const auto entry = [&](const std::string& source, int surah, const std::string& sha,
                         const std::string& timing) {
    return R"({"source":")" + source + R"(","read":5,"surah":)" + std::to_string(surah) +
           R"(,"sha256":")" + sha + R"(","timing":")" + timing + R"("})";
  };
  const std::string body =
      R"({"updated":"2026-12-01","entries":[)" + entry("mp3quran", 2, digest, "r5-002.json") + "," +
      entry("other", 2, digest, "a.json") + "," + entry("mp3quran", 115, digest, "a.json") + "," +
      entry("mp3quran", 2, std::string(63, 'a'), "a.json") + "," +
      entry("mp3quran", 2, std::string(63, 'a') + "g", "a.json") + "," +
      entry("mp3quran", 2, digest, "../a.json") + "," + entry("mp3quran", 2, digest, ".hidden") +
      "," + entry("mp3quran", 2, digest, std::string(65, 'a')) + "," +
      entry("mp3quran", 3, digest, std::string(64, 'a')) + "]}";
  auto index = parse_timing_index(body);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->updated, "2026-12-01");
  ASSERT_EQ(index->entries.size(), 2u);
  EXPECT_EQ(index->entries[0].timing, "r5-002.json");
  EXPECT_EQ(index->entries[0].surah, 2);
  EXPECT_EQ(index->entries[1].surah, 3);
  // An index without an `updated` stamp, or one that is not an object, is refused outright rather
  // than read as empty.
  EXPECT_FALSE(parse_timing_index(R"({"entries":[]})"));
  EXPECT_FALSE(parse_timing_index("[]"));
}

// ayah_span reads the list in force, timing.surahs, counting ayat from 1: ayah 2 of surah 1 is the
// second pair, 900 to 2000.
TEST(AyahSpan, FromTheListInForce) {
  Timing timing;
  timing.surahs.assign(114, {});
  timing.surahs[0] = {{{0, 900}}, {{900, 2000}}};
  auto span = ayah_span(timing, 1, 2);
  ASSERT_TRUE(span);
  EXPECT_EQ((*span)[0], 900u);
  EXPECT_EQ((*span)[1], 2000u);
  // A surah with an empty list, an ayah past the end, ayah 0 and surah 115 each give NoTiming
  // instead of a span.
  for (auto [surah, ayah] :
       {std::pair{2, 1}, std::pair{1, 3}, std::pair{1, 0}, std::pair{115, 1}}) {
    auto missing =
        ayah_span(timing, static_cast<std::uint16_t>(surah), static_cast<std::uint16_t>(ayah));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), ErrorCode::NoTiming);
  }
}

}  // namespace
}  // namespace lumara
