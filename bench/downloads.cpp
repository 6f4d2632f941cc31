// Recitation downloads against the loopback stand-in, beside their floors in the same run:
//   per-ayah: 2,000 small files with 30 ms of latency per request, the job's adaptive lanes
//             against one request after another (with the lane count over time);
//   per-surah: one large file, the job against the curl program fetching the same file.
// Prints figures; run it by hand (build/bench/downloads), never in CI.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/download.h"
#include "testhost/stand_in.h"

namespace fs = std::filesystem;
using namespace lumara;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

namespace {

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Job {
  double seconds = 0;
  std::vector<std::pair<double, unsigned>> lanes;  // (seconds, lanes) at each change
  bool ok = false;
};

Job run_job(const std::string& id, const fs::path& audio_dir) {
  AudioJobs jobs;
  Job job;
  const auto start = Clock::now();
  std::mutex mutex;
  std::promise<Result<void>> ended;
  download_reciter(jobs,
                   DownloadContext{audio_dir, nullptr,
                                   [&](const Json& e) {
                                     std::lock_guard lock(mutex);
                                     const unsigned lanes = e["lanes"];
                                     if (e["state"] == "downloading" &&
                                         (job.lanes.empty() || job.lanes.back().second != lanes)) {
                                       job.lanes.emplace_back(seconds_since(start), lanes);
                                     }
                                   }},
                   id, [&](Result<void> r) { ended.set_value(std::move(r)); });
  auto result = ended.get_future().get();
  job.seconds = seconds_since(start);
  job.ok = result.has_value();
  if (!result) std::fprintf(stderr, "job failed: %s\n", result.error().detail().c_str());
  return job;
}

// The folder of an earlier run: every ayah's file but the first `missing` ayat.
void fill_per_ayah(const fs::path& folder, std::size_t missing) {
  fs::create_directories(folder);
  std::size_t global = 0;
  const auto counts = *surah_ayah_counts();
  for (std::uint16_t s = 1; s <= 114; ++s) {
    for (std::uint16_t a = 1; a <= counts[s - 1]; ++a) {
      if (++global > missing) std::ofstream(folder / ayah_file_name(s, a)) << 'x';
    }
  }
}

}  // namespace

int main() {
  const fs::path scratch = fs::temp_directory_path() / ("lumara-bench-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  const fs::path cache = fs::path(LUMARA_BENCH_BIN_DIR) / "testhost-cache";
  setenv("QURAN_DEBUG", "1", 1);

  // Per-ayah: 2,000 files, 30 ms of latency each.
  {
    testhost::Options options;
    options.cache = cache;
    options.faults.latency = 30ms;
    testhost::StandIn host(options);
    setenv("LUMARA_SERVICES", host.url().c_str(), 1);
    const Reciter& reciter = *find_reciter("alafasy_64");
    constexpr std::size_t kFiles = 2000;

    const fs::path jobs_dir = scratch / "job";
    fill_per_ayah(jobs_dir / reciter.id, kFiles);
    const Job job = run_job(reciter.id, jobs_dir);

    const fs::path one_by_one = scratch / "sequential";
    fs::create_directories(one_by_one);
    auto client = HttpClient::make(TimeLimit::Total, 90s);
    const auto start = Clock::now();
    for (std::uint16_t g = 1; g <= kFiles; ++g) {
      auto got = fetch_ayah_file_with_retries(
          **client, ayah_url(reciter, g), one_by_one / (std::to_string(g) + ".mp3"), JobLinks{});
      if (!got) std::fprintf(stderr, "sequential: %s\n", got.error().detail().c_str());
    }
    const double sequential = seconds_since(start);
    std::printf("per-ayah, %zu files, 30 ms latency\n", kFiles);
    std::printf("  job:        %6.2f s  %6.1f files/s  %s\n", job.seconds, kFiles / job.seconds,
                job.ok ? "" : "(failed)");
    std::printf("  sequential: %6.2f s  %6.1f files/s\n", sequential, kFiles / sequential);
    std::printf("  speed-up:   %6.2fx\n", sequential / job.seconds);
    std::printf("  lanes over time:");
    for (auto [t, n] : job.lanes) std::printf(" %.1fs:%u", t, n);
    std::printf("\n");
  }

  // Per-surah: one large file (surah 2 at 128 kbit/s, 12 s per ayah: about 55 MB), three
  // runs of each, the median shown. The floors write the same file to the same disk.
  {
    testhost::Options options;
    options.cache = cache;
    options.bitrate = 128;
    options.ayah_length = 12000ms;
    testhost::StandIn host(options);
    setenv("LUMARA_SERVICES", host.url().c_str(), 1);
    const std::string file = host.surah_file(2);  // made before anything is timed
    const Reciter& reciter = *find_reciter("ajamy_surah");
    const fs::path audio_dir = scratch / "surah";
    const fs::path folder = audio_dir / reciter.id;
    fs::create_directories(folder);
    for (std::uint16_t s = 1; s <= 114; ++s) {
      if (s != 2) std::ofstream(folder / surah_file_name(s)) << "earlier";
    }
    const Job first = run_job(reciter.id, audio_dir);  // timing lists and the file

    const auto median = [](std::vector<double> runs) {
      std::sort(runs.begin(), runs.end());
      return runs[runs.size() / 2];
    };
    std::vector<double> jobs, fetches, curls;
    const std::string url = surah_url(reciter, 2);
    auto client = HttpClient::make(TimeLimit::Read, 60s);
    for (int run = 0; run < 3; ++run) {
      fs::remove(folder / "002.mp3");
      jobs.push_back(run_job(reciter.id, audio_dir).seconds);

      const fs::path alone = scratch / "alone.mp3";
      fs::remove(alone);
      auto start = Clock::now();
      auto digest = fetch_surah_file(**client, url, alone, 286, JobLinks{});
      fetches.push_back(seconds_since(start));
      if (!digest) std::fprintf(stderr, "fetch: %s\n", digest.error().detail().c_str());

      start = Clock::now();
      const std::string command =
          "curl -s -o '" + (scratch / "curl.mp3").string() + "' '" + url + "'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "curl failed\n");
      curls.push_back(seconds_since(start));
    }
    const double mb = static_cast<double>(file.size()) / 1e6;
    const double floor = median(curls);
    std::printf("per-surah, one file of %.1f MB (median of 3)\n", mb);
    std::printf("  first job (114 timing lists + file): %6.3f s\n", first.seconds);
    std::printf("  job, file only:      %6.3f s  %7.1f MB/s  ratio to curl %.2f\n", median(jobs),
                mb / median(jobs), median(jobs) / floor);
    std::printf("  fetch_surah_file:    %6.3f s  %7.1f MB/s  ratio to curl %.2f\n", median(fetches),
                mb / median(fetches), median(fetches) / floor);
    std::printf("  curl -o (floor):     %6.3f s  %7.1f MB/s\n", floor, mb / floor);
  }
  fs::remove_all(scratch);
  return 0;
}
