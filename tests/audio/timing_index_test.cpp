// The timing index against the loopback stand-in: corrected lists for particular surah
// files (by digest), the kept copy of the index, and the refresh at start-up.
#include <gtest/gtest.h>

#include <fstream>

#include "audio/catalogue.h"
#include "audio/timing_service.h"
#include "support/fixtures.h"
#include "testhost/fixtures.h"
#include "util/sha256.h"

namespace lumara {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

std::span<const std::uint16_t> counts() {
  return *surah_ayah_counts();
}

// One second per ayah from `offset` ms on.
TimingList seconds(std::uint16_t surah, std::uint32_t offset = 0) {
  TimingList list;
  for (std::uint32_t a = 0; a < counts()[surah - 1]; ++a) {
    list.push_back({offset + a * 1000, offset + a * 1000 + 1000});
  }
  return list;
}

std::string list_json(const TimingList& list) {
  Json out = Json::array();
  for (const auto& [start, end] : list) out.push_back({start, end});
  return out.dump();
}

class TimingIndexTest : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
  testhost::StandIn host{testhost::cached_options()};
  testing::ScopedEnv debug{"QURAN_DEBUG", "1"};
  testing::ScopedEnv services{"LUMARA_SERVICES", host.url().c_str()};
  std::shared_ptr<HttpClient> client = *HttpClient::make(TimeLimit::Total, 30s);

  fs::path audio_dir() { return dir.path() / "audio"; }
  fs::path folder() { return audio_dir() / "ajamy_surah"; }

  // A record from the service for read 5 and the file of surah 112 on disk.
  Timing with_file_112(const std::string& bytes) {
    fs::create_directories(folder());
    std::ofstream(folder() / "112.mp3", std::ios::binary) << bytes;
    std::vector<TimingList> lists;
    for (std::uint16_t s = 1; s <= 114; ++s) lists.push_back(seconds(s));
    return timing_from_service(5, std::move(lists));
  }
  void publish(const std::string& updated, const std::string& digest) {
    host.set_index(R"({"updated":")" + updated + R"(","entries":[{"source":"mp3quran","read":5,)" +
                   R"("surah":112,"sha256":")" + digest + R"(","timing":"r5-112.json"}]})");
  }
};

TEST_F(TimingIndexTest, AnOverrideForTheFileOnDiskIsPutInForceOnce) {
  const std::string bytes = "ID3 the file of surah 112";
  Timing timing = with_file_112(bytes);
  std::string digest = sha256_hex(bytes);
  std::string upper = digest;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  publish("one", upper);  // the index may write digests in either case
  host.set_override("r5-112.json", list_json(seconds(112, 500)));

  auto index = fetch_index(*client, audio_dir());
  ASSERT_TRUE(index);
  timing = apply_index(*client, folder(), timing, counts(), *index);
  EXPECT_EQ(timing.sha256[111], digest);
  EXPECT_EQ(timing.surahs[111], seconds(112, 500));
  EXPECT_EQ(timing.host[111], seconds(112));  // the service's list is kept as it was
  EXPECT_EQ(timing.origin[111], "override:" + digest.substr(0, 8));
  EXPECT_EQ(timing.origin[110], "read 5");
  EXPECT_EQ(timing.index, "one");
  const auto fetched = host.requests("/index/r5-112.json");
  EXPECT_EQ(fetched, 1u);

  // Same stamp, same override in force: not fetched again. A new stamp fetches it again.
  timing = apply_index(*client, folder(), timing, counts(), *index);
  EXPECT_EQ(host.requests("/index/r5-112.json"), fetched);
  index->updated = "two";
  timing = apply_index(*client, folder(), timing, counts(), *index);
  EXPECT_EQ(host.requests("/index/r5-112.json"), fetched + 1);
  EXPECT_EQ(timing.index, "two");
}

TEST_F(TimingIndexTest, OverridesThatDoNotFitOrDoNotMatchChangeNothing) {
  const std::string bytes = "ID3 another file";
  struct Case {
    const char* name;
    std::string digest;
    std::string list;
  };
  TimingList short_list = seconds(112);
  short_list.pop_back();
  const Case cases[] = {
      {"another file's digest", std::string(64, 'a'), list_json(seconds(112, 500))},
      {"one ayah short", sha256_hex(bytes), list_json(short_list)},
      {"not a list", sha256_hex(bytes), R"({"x":1})"},
      {"a start going back", sha256_hex(bytes), "[[0,10],[20,30],[15,40],[40,50]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Timing before = with_file_112(bytes);
    publish("one", c.digest);
    host.set_override("r5-112.json", c.list);
    auto index = fetch_index(*client, audio_dir());
    ASSERT_TRUE(index);
    const Timing after = apply_index(*client, folder(), before, counts(), *index);
    EXPECT_TRUE(after.surahs == before.surahs);
    EXPECT_TRUE(after.origin == before.origin);
  }
}

TEST_F(TimingIndexTest, TheIndexIsKeptThroughAPartialFileAndReadBackWhenUnreachable) {
  publish("kept", std::string(64, 'b'));
  ASSERT_TRUE(fetch_index(*client, audio_dir()));
  EXPECT_TRUE(fs::exists(audio_dir() / kTimingIndexFile));
  EXPECT_FALSE(fs::exists(audio_dir() / "timing-index.part"));

  host.set_index("not json");
  EXPECT_FALSE(fetch_index(*client, audio_dir()));
  auto kept = cached_index(audio_dir());  // an index that did not parse replaced nothing
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->updated, "kept");
  ASSERT_EQ(kept->entries.size(), 1u);

  // Too large to be an index: the kept copy is not read.
  std::ofstream(audio_dir() / kTimingIndexFile) << std::string(262'145, ' ');
  EXPECT_FALSE(cached_index(audio_dir()));
}

TEST_F(TimingIndexTest, StartUpRefreshUpdatesTimingOnDiskButNotTheRunningJobsNorWithAFreshIndex) {
  const std::string bytes = "ID3 refresh";
  ASSERT_TRUE(write_timing(folder().parent_path() / "ajamy_surah", with_file_112(bytes)));
  publish("one", sha256_hex(bytes));
  host.set_override("r5-112.json", list_json(seconds(112, 700)));

  // The reciter's job runs: its folder is left alone.
  AudioJobs jobs;
  ASSERT_TRUE(jobs.start("ajamy_surah", [](std::stop_token) {}));
  refresh_index_at_start(audio_dir(), jobs);
  EXPECT_EQ(load_timing(folder(), 5, counts())->index, "");
  jobs.finish();

  // The kept index is less than a day old: nothing is fetched.
  const auto asked = host.requests("/index/index.json");
  refresh_index_at_start(audio_dir(), jobs);
  EXPECT_EQ(host.requests("/index/index.json"), asked);

  // A day old: fetched and applied.
  fs::last_write_time(audio_dir() / kTimingIndexFile,
                      fs::file_time_type::clock::now() - std::chrono::hours(25));
  refresh_index_at_start(audio_dir(), jobs);
  const auto timing = load_timing(folder(), 5, counts());
  ASSERT_TRUE(timing);
  EXPECT_EQ(timing->index, "one");
  EXPECT_EQ(timing->surahs[111], seconds(112, 700));
}

TEST_F(TimingIndexTest, WithoutAnIndexAddressThereIsNoIndex) {
  testing::ScopedEnv no_override("QURAN_DEBUG", nullptr);
  EXPECT_EQ(timing_index_url(), "");
  EXPECT_FALSE(fetch_index(*client, audio_dir()));
  EXPECT_EQ(host.requests(), 0u);
}

}  // namespace
}  // namespace lumara
