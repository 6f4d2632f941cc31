// Recitation downloads against the loopback stand-in, beside their floors in the same run:
//   per-ayah: 2,000 small files with 30 ms of latency per request, the job's adaptive lanes
//             against one request after another (with the lane count over time);
//   per-surah: one large file, the job against the curl program fetching the same file.
// Prints figures; run it by hand (build/bench/downloads), never in CI.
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

  // Per-surah: one large file (surah 2 at 128 kbit/s, 6 s per ayah: about 27 MB).
  {
    testhost::Options options;
    options.cache = cache;
    options.bitrate = 128;
    options.ayah_length = 6000ms;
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
    // The timing lists come first; time them apart from the file.
    const Job job = run_job(reciter.id, audio_dir);
    fs::remove(folder / "002.mp3");
    const Job file_only = run_job(reciter.id, audio_dir);

    const std::string url = surah_url(reciter, 2);
    const auto start = Clock::now();
    const std::string command = "curl -s -o /dev/null '" + url + "'";
    const int curl = std::system(command.c_str());
    const double floor = seconds_since(start);
    const double mb = static_cast<double>(file.size()) / 1e6;
    std::printf("per-surah, one file of %.1f MB\n", mb);
    std::printf("  job (timing + file): %6.3f s\n", job.seconds);
    std::printf("  job (file only):     %6.3f s  %7.1f MB/s  %s\n", file_only.seconds,
                mb / file_only.seconds, file_only.ok ? "" : "(failed)");
    std::printf("  curl:                %6.3f s  %7.1f MB/s  %s\n", floor, mb / floor,
                curl == 0 ? "" : "(failed)");
    std::printf("  ratio job/curl:      %6.2f\n", file_only.seconds / floor);
  }
  fs::remove_all(scratch);
  return 0;
}
