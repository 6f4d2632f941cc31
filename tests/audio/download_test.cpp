// Download jobs against the loopback stand-in for the hosts: whole jobs for both kinds of
// reciter, one job at a time, stop, failures and their record, and the faults of a bad
// network. Each ends with nothing corrupt on disk and no partial file counted.
#include "audio/download.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <set>

#include "audio/timing.h"
#include "support/fixtures.h"
#include "testhost/fixtures.h"
#include "util/sha256.h"

namespace lumara {
namespace {

namespace fs = std::filesystem;
using testhost::read_all;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

std::span<const std::uint16_t> counts() {
  return *surah_ayah_counts();
}

std::vector<fs::path> partial_files(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".part") found.push_back(it->path());
  }
  return found;
}

class DownloadTest : public ::testing::Test {
 protected:
  testing::TempStore store;
  testhost::StandIn host{testhost::cached_options()};
  testing::ScopedEnv debug{"QURAN_DEBUG", "1"};
  testing::ScopedEnv services{"LUMARA_SERVICES", host.url().c_str()};
  testing::ScopedEnv patience{"QURAN_PATIENCE_SECS", nullptr};
  std::mutex mutex;
  std::vector<Json> events;
  AudioJobs jobs;  // last: its job thread is joined before the members it reports to go

  DownloadContext context() {
    return {store.paths.audio_dir, store.db.get(), [this](const Json& event) {
              std::lock_guard lock(mutex);
              events.push_back(event);
            }};
  }
  std::future<Result<void>> start(const std::string& id) {
    auto promise = std::make_shared<std::promise<Result<void>>>();
    auto future = promise->get_future();
    download_reciter(jobs, context(), id,
                     [promise](Result<void> ended) { promise->set_value(std::move(ended)); });
    return future;
  }
  Result<void> download(const std::string& id) { return start(id).get(); }

  std::vector<Json> seen() {
    std::lock_guard lock(mutex);
    return events;
  }
  fs::path folder(const std::string& id) { return store.paths.audio_dir / id; }

  void fill_except(const std::string& id, const std::set<std::uint16_t>& missing) {
    testhost::fill_except(folder(id), id, missing);
  }

  std::optional<std::vector<std::string>> source_row(const std::string& id) {
    auto conn = store.db->lock();
    auto stmt = (*conn)->prepare("SELECT licence, source_url, version FROM sources WHERE id = ?1");
    EXPECT_TRUE(stmt);
    EXPECT_TRUE(stmt->bind_all(recitation_source_id(id)));
    auto row = stmt->step();
    if (!row || !*row) return std::nullopt;
    return std::vector<std::string>{*stmt->text(0), *stmt->text(1), *stmt->text(2)};
  }
};

TEST_F(DownloadTest, PerAyahJobFetchesTheMissingFilesAndRecordsTheRecitation) {
  fill_except("husary_64", {1, 114});
  ASSERT_TRUE(download("husary_64"));

  for (std::uint16_t a = 1; a <= 7; ++a) {
    EXPECT_EQ(read_all(folder("husary_64") / ayah_file_name(1, a)), host.ayah_file(1, a));
  }
  EXPECT_EQ(read_all(folder("husary_64") / "114006.mp3"), host.ayah_file(114, 6));
  EXPECT_TRUE(partial_files(folder("husary_64")).empty());
  // One request per missing file, no more.
  EXPECT_EQ(host.requests("/quran/audio/64/ar.husary/"), 13u);

  const auto all = seen();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all.front()["state"], "downloading");
  EXPECT_EQ(all.front()["done"], 6236 - 13);
  EXPECT_EQ(all.front()["lanes"], 4);
  EXPECT_EQ(all.back(), final_progress("husary_64", "done", 6236));
  const auto row = source_row("husary_64");
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)[0], "alquran-cloud");
  EXPECT_EQ((*row)[2], "64 kbps");
  EXPECT_FALSE(jobs.running());
}

TEST_F(DownloadTest, AJobWithNothingMissingStillEndsDoneAndWritesTheRow) {
  fill_except("alafasy_64", {});
  ASSERT_TRUE(download("alafasy_64"));
  const auto all = seen();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["done"], 6236);
  EXPECT_EQ(all[1]["state"], "done");
  EXPECT_TRUE(source_row("alafasy_64"));
  EXPECT_EQ(host.requests(), 0u);
}

TEST_F(DownloadTest, OneJobAtATimeAndUnknownReciters) {
  fill_except("husary_64", {2});  // 286 files
  testhost::Faults slow;
  slow.latency = 200ms;
  host.set_faults(slow);
  auto first = start("husary_64");
  for (auto id : {"husary_64", "alafasy"}) {
    auto busy = download(id);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().code(), ErrorCode::DownloadBusy);
  }
  auto unknown = download("nobody");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code(), ErrorCode::UnknownReciter);
  EXPECT_EQ(unknown.error().message(), "nobody");
  jobs.stop();
  EXPECT_EQ(first.get().error().code(), ErrorCode::DownloadStopped);
}

TEST_F(DownloadTest, StopKeepsWhatLandedLeavesNoPartialFileAndRecordsNoFailure) {
  fill_except("husary_64", {2});
  testhost::Faults slow;
  slow.latency = 50ms;
  host.set_faults(slow);
  auto job = start("husary_64");
  while (host.requests() < 20) std::this_thread::sleep_for(10ms);
  jobs.stop();
  auto ended = job.get();
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code(), ErrorCode::DownloadStopped);
  EXPECT_EQ(seen().back(), final_progress("husary_64", "stopped", 0));
  EXPECT_FALSE(jobs.failure());
  EXPECT_TRUE(partial_files(folder("husary_64")).empty());
  std::size_t landed = 0;
  for (std::uint16_t a = 1; a <= 286; ++a) {
    const fs::path file = folder("husary_64") / ayah_file_name(2, a);
    if (!fs::exists(file)) continue;
    ++landed;
    EXPECT_EQ(read_all(file), host.ayah_file(2, a)) << file;  // whole files only
  }
  EXPECT_GT(landed, 0u);
  EXPECT_LT(landed, 286u);
  EXPECT_FALSE(source_row("husary_64"));

  // The next job resumes: only what is missing is asked for.
  host.set_faults({});
  const auto before = host.requests();
  ASSERT_TRUE(download("husary_64"));
  EXPECT_EQ(host.requests() - before, 286 - landed);
}

TEST_F(DownloadTest, AFailedJobIsRecordedUntilDismissedOrTheNextJob) {
  fill_except("husary_64", {1});
  testhost::Faults missing;
  missing.not_found = true;
  host.set_faults(missing);
  auto ended = download("husary_64");
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code(), ErrorCode::Download);
  EXPECT_NE(ended.error().detail().find("HTTP 404"), std::string::npos);
  // 404 is not retried: one request per file in flight at most.
  EXPECT_LE(host.requests(), 4u);
  const auto failure = jobs.failure();
  ASSERT_TRUE(failure);
  EXPECT_EQ((*failure)["reciter"], "husary_64");
  EXPECT_EQ((*failure)["code"], "download");
  EXPECT_EQ((*failure)["detail"], ended.error().detail());
  EXPECT_EQ(seen().back()["state"], "failed");
  EXPECT_TRUE(partial_files(folder("husary_64")).empty());

  host.set_faults({});
  ASSERT_TRUE(download("husary_64"));
  EXPECT_FALSE(jobs.failure());
}

TEST_F(DownloadTest, ContentThatIsNotAudioFailsAsNotMp3AndWritesNothing) {
  fill_except("husary_64", {1});
  testhost::Faults html;
  html.html = true;
  host.set_faults(html);
  auto ended = download("husary_64");
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code(), ErrorCode::NotMp3);
  EXPECT_FALSE(fs::exists(folder("husary_64") / "001001.mp3"));
  EXPECT_TRUE(partial_files(folder("husary_64")).empty());
}

TEST_F(DownloadTest, PerSurahJobFetchesTimingThenFilesWithTheirDigests) {
  fill_except("ajamy_surah", {108, 112, 114});
  ASSERT_TRUE(download("ajamy_surah"));
  const fs::path dir = folder("ajamy_surah");
  auto timing = load_timing(dir, 5, counts());
  ASSERT_TRUE(timing);
  for (std::uint16_t s : {108, 112, 114}) {
    EXPECT_EQ(read_all(dir / surah_file_name(s)), host.surah_file(s));
    EXPECT_EQ(timing->sha256[s - 1], sha256_hex(host.surah_file(s)));
    EXPECT_EQ(timing->origin[s - 1], "read 5");
    EXPECT_EQ(timing->surahs[s - 1].size(), counts()[s - 1]);
  }
  EXPECT_EQ(timing->sha256[0], "");  // files from earlier runs are digested only for the index
  EXPECT_EQ(host.requests("/api/v3/ayat_timing"), 114u);
  EXPECT_TRUE(partial_files(dir).empty());
  const auto all = seen();
  EXPECT_EQ(all.front()["lanes"], 0);  // the timing phase
  EXPECT_EQ(all.back(), final_progress("ajamy_surah", "done", 6236));
  const auto row = source_row("ajamy_surah");
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)[2], "mp3quran read 5");

  // With timing on disk, a second job asks the service nothing.
  ASSERT_TRUE(download("ajamy_surah"));
  EXPECT_EQ(host.requests("/api/v3/ayat_timing"), 114u);
}

TEST_F(DownloadTest, TimingOutOfOrderFailsTheJobAsBadTiming) {
  testhost::Faults shuffled;
  shuffled.timing_out_of_order = true;
  host.set_faults(shuffled);
  auto ended = download("ajamy_surah");
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code(), ErrorCode::BadTiming);
  EXPECT_FALSE(fs::exists(folder("ajamy_surah") / kTimingFile));
}

TEST_F(DownloadTest, NoTimedSurahFailsAsNoPlayableTiming) {
  testhost::Faults untimed;
  untimed.timing_empty = true;
  host.set_faults(untimed);
  auto ended = download("ajamy_surah");
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code(), ErrorCode::NoPlayableTiming);
  EXPECT_EQ(ended.error().message(), "read 5");
}

TEST_F(DownloadTest, AShortDropDuringASurahFileResumesByRangeWithTheRightDigest) {
  fill_except("ajamy_surah", {112});
  testhost::Faults drop;
  drop.drop_after = 4000;
  drop.drops = 1;
  host.set_faults(drop);
  auto ended = download("ajamy_surah");
  ASSERT_TRUE(ended) << ended.error().detail();
  const fs::path file = folder("ajamy_surah") / "112.mp3";
  EXPECT_EQ(read_all(file), host.surah_file(112));
  EXPECT_EQ(load_timing(folder("ajamy_surah"), 5, counts())->sha256[111],
            sha256_hex(host.surah_file(112)));
  const auto ranges = host.ranges();
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(ranges.back(), "bytes=4000-");
}

TEST_F(DownloadTest, ConnectionGoneLongerThanThePatienceFailsAsNetworkAfterWaiting) {
  testing::ScopedEnv short_patience("QURAN_PATIENCE_SECS", "4");
  fill_except("husary_64", {1});
  testhost::Faults down;
  down.down = true;
  host.set_faults(down);
  auto ended = download("husary_64");
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code(), ErrorCode::Network);
  const auto all = seen();
  const bool waited = std::any_of(all.begin(), all.end(), [](const Json& e) {
    return e["state"] == "downloading" && e["waiting"] == true;
  });
  EXPECT_TRUE(waited);
  EXPECT_EQ(all.back()["state"], "failed");
  EXPECT_TRUE(partial_files(folder("husary_64")).empty());
  EXPECT_FALSE(fs::exists(folder("husary_64") / "001001.mp3"));
}

// A folder on a small file system: the disk fills during a surah file.
TEST_F(DownloadTest, AFullDiskFailsAsIoAndCountsNoPartialFile) {
  const fs::path dir = folder("ajamy_surah");
  fs::create_directories(dir);
  if (::geteuid() != 0 || ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  }
  struct Unmount {
    fs::path dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{dir};
  fill_except("ajamy_surah", {2});  // surah 2 is far larger than what is left
  auto ended = download("ajamy_surah");
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code(), ErrorCode::Io);
  EXPECT_FALSE(fs::exists(dir / "002.mp3"));
  EXPECT_FALSE(reciter_files(*find_reciter("ajamy_surah"), dir, counts()).installed());
  EXPECT_EQ(jobs.failure().value()["code"], "io");
}

}  // namespace
}  // namespace lumara
