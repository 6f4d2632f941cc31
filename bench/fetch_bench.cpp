// Streaming a per-surah file from a loopback server: throughput, and how much the peak
// resident memory grows while a file far larger than any buffer goes to disk. The server
// makes its bytes on the fly, so the growth is the client's alone.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <thread>

#include "http/fetch.h"

namespace {

constexpr size_t kFileBytes = 128ull << 20;

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_StreamSurahFile(benchmark::State& state) {
  httplib::Server server;
  server.Get("/001.mp3", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(kFileBytes, "audio/mpeg",
                             [](size_t offset, size_t length, httplib::DataSink& sink) {
                               std::string chunk(std::min<size_t>(length, 65536), 'x');
                               if (offset == 0) chunk.replace(0, 3, "ID3");
                               return sink.write(chunk.data(), chunk.size());
                             });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::random_device seed;
  const auto dir =
      std::filesystem::temp_directory_path() / ("lumara-fetch-bench-" + std::to_string(seed()));
  std::filesystem::create_directories(dir);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/001.mp3";
  auto client = lumara::HttpClient::make(lumara::TimeLimit::Read, std::chrono::seconds(60));
  const long rss_before = peak_rss_kib();
  for (auto _ : state) {
    auto digest = lumara::fetch_surah_file(**client, url, dir / "001.mp3", 7, {});
    if (!digest) state.SkipWithError(digest.error().detail().c_str());
    std::filesystem::remove(dir / "001.mp3");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_kib() - rss_before) / 1024;
  server.stop();
  listener.join();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StreamSurahFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
