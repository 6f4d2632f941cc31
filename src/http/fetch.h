// Fetching over HTTP with libcurl: small documents into memory under a size cap, one
// per-ayah audio file written whole, one per-surah audio file streamed to disk with
// resumption by Range and a running SHA-256, and the retry policy that wraps them.
//
// Threads: every function blocks its calling thread for the whole transfer (and, under
// the retry policy, its back-off). Download jobs call them from their own lane threads
// (core/owned_thread.h), never from the main loop or the task pool. An HttpClient is
// shared by all requests of one use (one job phase, one index refresh) and may be used
// from several threads at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.h"

namespace lumara {

inline constexpr std::string_view kUserAgent =
    "Lumara/0.5.1 (offline Qur'an reader; user-requested download)";

// Size caps of the uses.
inline constexpr std::uint64_t kIndexCap = 262'144;
inline constexpr std::uint64_t kTimingListCap = 524'288;
inline constexpr std::uint64_t kAyahFileCap = 16'777'216;
inline constexpr std::uint64_t kSurahFileCap = 209'715'200;
inline constexpr std::uint64_t kDefaultPatienceSecs = 600;

// A total limit bounds the whole request; a read limit bounds each wait for more data
// and starts again whenever data arrives.
enum class TimeLimit { Total, Read };

class HttpClient {
 public:
  // Fails with "network" only when libcurl cannot be set up.
  static Result<std::shared_ptr<HttpClient>> make(TimeLimit kind, std::chrono::milliseconds limit);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  TimeLimit kind() const { return kind_; }
  std::chrono::milliseconds limit() const { return limit_; }

  struct Shared;  // connection and name caches shared by the client's requests

 private:
  HttpClient(TimeLimit kind, std::chrono::milliseconds limit, std::unique_ptr<Shared> shared);
  friend struct ClientAccess;
  TimeLimit kind_;
  std::chrono::milliseconds limit_;
  std::unique_ptr<Shared> shared_;
};

// What a download job lends its requests. The job's progress reporter implements it;
// every member may be called from several lane threads at once.
class FetchProgress {
 public:
  virtual ~FetchProgress() = default;
  // Adds received bytes and emits when at least 500 ms have passed since the last
  // throttled emission.
  virtual void add_bytes(std::uint64_t bytes) = 0;
  virtual void add_done(std::uint64_t ayat) = 0;
  virtual void add_surahs(std::uint64_t files) = 0;
  // One more (on) or one fewer (off) request in a spell of lost connections; emits.
  virtual void set_waiting(bool on) = 0;
  virtual void emit() = 0;
};

// A request's ties to its job: all optional.
struct JobLinks {
  FetchProgress* progress = nullptr;
  std::atomic<std::uint64_t>* lane_failures = nullptr;  // raised before every retry
  std::stop_token stop;  // a stop ends the transfer and any back-off at once
};

// The final name with its extension replaced by "part" (001.mp3 -> 001.part).
std::filesystem::path partial_path(const std::filesystem::path& final_path);

// "ID3" at the start, or an MPEG audio frame sync (0xFF then a byte of at least 0xE0).
bool looks_like_mp3(std::string_view first_bytes);

// 600, or QURAN_PATIENCE_SECS while QURAN_DEBUG is set and it parses as an unsigned
// decimal (optional leading "+"). Read at each call.
std::uint64_t patience_secs();

// GET into memory. "network" for transport failures (detail "{url}: {curl text}"),
// "download" for a status outside 200..299 ("{url}: HTTP {status}"), "too_large" (the
// URL) when the announced or received length exceeds `cap`. A stop ends it with
// "download_stopped".
Result<std::string> fetch_limited(const HttpClient& client, const std::string& url,
                                  std::uint64_t cap, std::stop_token stop = {});

// One attempt each. fetch_ayah_file: fetch_limited with the 16 MiB cap, the MP3 check
// ("not_mp3"), then the body is written to the partial file and renamed ("io"); a stop
// during the write gives "write_interrupted" and leaves no file. Reports the bytes and
// one ayah to the progress.
Result<void> fetch_ayah_file(const HttpClient& client, const std::string& url,
                             const std::filesystem::path& final_path, const JobLinks& links);

// fetch_ayah_file as the per-ayah jobs run it: the retry policy (with_retries) repeats the
// transfer only; a body that is not MP3, a file system failure and a stop during the write
// end the request at once. Wrapping fetch_ayah_file whole in with_retries would retry
// those too.
Result<void> fetch_ayah_file_with_retries(const HttpClient& client, const std::string& url,
                                          const std::filesystem::path& final_path,
                                          const JobLinks& links);

// One attempt (per-surah jobs wrap it whole in with_retries): streams into the partial
// file, resuming from its size with a Range request (200 rewrites, 206 appends after checking
// Content-Range, 416 with "bytes */{size}" completes), checks the length and the MP3 signature,
// renames, reports `ayat` and one surah, and returns the file's SHA-256 in lower-case hex.
Result<std::string> fetch_surah_file(const HttpClient& client, const std::string& url,
                                     const std::filesystem::path& final_path, std::uint64_t ayat,
                                     const JobLinks& links);

// The retry policy, as pure decisions so that it can be tested without a network.
struct RetryState {
  unsigned tries = 0;              // failures other than transport failures
  unsigned transport_retries = 0;  // transport failures retried
  std::optional<std::chrono::steady_clock::time_point> first_transport_failure;
  bool waiting = false;  // this request told the progress that it waits
};

struct RetryDecision {
  bool retry = false;
  std::chrono::milliseconds wait{0};  // back-off before the retry
  bool now_waiting = false;           // the request just entered a spell of lost connections
};

// Updates `state` for the failure `error` at `now` and says what to do. "network" is a
// transport failure, retried until `patience` seconds have passed since the first one;
// anything else is retried up to 3 times unless it is "too_large" or its detail holds
// "HTTP 404"; "download_stopped" and "write_interrupted" are never retried.
RetryDecision decide_retry(RetryState& state, const CoreError& error,
                           std::chrono::steady_clock::time_point now, std::uint64_t patience);

// 400 ms × 2^min(n, 5), at most 10 s.
std::chrono::milliseconds backoff(unsigned n);

// Runs `attempt` (a callable returning Result<T>) under the retry policy: raises the lane
// failures before each retry, waits the back-off while asking the progress to emit,
// ends at once on a stop ("download_stopped"), and takes back its waiting mark when it
// ends. Defined at the end of this header.
template <class Attempt>
auto with_retries(const JobLinks& links, Attempt&& attempt) -> decltype(attempt());

// Waits `wait`, asking the progress to emit about once a second; false when the stop
// came first (at once, not at the end of the wait).
bool wait_backoff(const JobLinks& links, std::chrono::milliseconds wait);

template <class Attempt>
auto with_retries(const JobLinks& links, Attempt&& attempt) -> decltype(attempt()) {
  RetryState state;
  // Every way out takes back the waiting mark that a lost connection put up.
  auto end = [&](decltype(attempt()) result) {
    if (state.waiting && links.progress != nullptr) links.progress->set_waiting(false);
    return result;
  };
  for (;;) {
    if (links.stop.stop_requested()) {
      return end(fail(CoreError::coded(ErrorCode::DownloadStopped, "")));
    }
    auto result = attempt();
    if (result) return end(std::move(result));
    const RetryDecision decision =
        decide_retry(state, result.error(), std::chrono::steady_clock::now(), patience_secs());
    if (decision.now_waiting && links.progress != nullptr) links.progress->set_waiting(true);
    if (!decision.retry) return end(std::move(result));
    if (links.lane_failures != nullptr) links.lane_failures->fetch_add(1);
    if (!wait_backoff(links, decision.wait)) {
      return end(fail(CoreError::coded(ErrorCode::DownloadStopped, "")));
    }
  }
}

}  // namespace lumara
