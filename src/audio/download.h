// Download jobs: fetching the missing files of one reciter into its folder over lanes
// that adapt to the connection, with "audio://progress" events, ending done, failed or
// stopped. One job runs at a time (AudioJobs).
//
// Threads: download_reciter returns at once; the job runs on its own thread (owned by
// AudioJobs) and starts one thread per file in flight, each bounded by the job's stop.
// `done` and every event are called from the job's threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/catalogue.h"
#include "audio/jobs.h"
#include "audio/lanes.h"
#include "core/db.h"
#include "core/error.h"
#include "http/fetch.h"

namespace lumara {

// Emits the "audio://progress" payload.
using ProgressSink = std::function<void(const nlohmann::ordered_json&)>;

class ProgressReporter final : public FetchProgress {
 public:
  using Clock = std::chrono::steady_clock;

  // Emits the first "downloading" event.
  ProgressReporter(std::string reciter, std::uint64_t total, std::uint64_t done,
                   std::uint64_t surahs, std::uint64_t bytes, unsigned lanes, ProgressSink sink);

  void add_bytes(std::uint64_t bytes) override;
  void add_done(std::uint64_t ayat) override { done_ += ayat; }
  void add_surahs(std::uint64_t files) override { surahs_ += files; }
  void set_waiting(bool on) override;
  void emit() override;

  void set_lanes(unsigned lanes);
  std::uint64_t bytes() const { return bytes_; }
  std::uint64_t done() const { return done_; }

  // The payload as it stands (state "downloading").
  nlohmann::ordered_json payload(Clock::time_point now) const;

 private:
  std::string reciter_;
  std::uint64_t total_;
  std::atomic<std::uint64_t> done_;
  std::atomic<std::uint64_t> surahs_;
  std::atomic<std::uint64_t> bytes_;
  std::atomic<unsigned> lanes_;
  ProgressSink sink_;
  mutable std::mutex mutex_;  // the three below
  Clock::time_point last_emission_;
  unsigned waiting_count_ = 0;
  std::optional<Clock::time_point> waiting_since_;
};

// A request has waited for the connection for more than two whole seconds.
bool waiting_shown(std::optional<std::chrono::steady_clock::time_point> since,
                   std::chrono::steady_clock::time_point now);

// Runs `work(i, links)` for items 0..count-1, as many at once as the controller's lanes,
// ticking the controller every 4 s. The first error ends the phase (the other items are
// aborted and waited for); a stop ends it with "download_stopped".
Result<void> run_phase(std::size_t count, LaneController& lanes, ProgressReporter& reporter,
                       std::stop_token stop,
                       const std::function<Result<void>(std::size_t, const JobLinks&)>& work);

// The final event of a job: done 6236 (per-ayah) or the timed ayat (per-surah) when
// done, else 0; total 6236; surahs, bytes and lanes 0; waiting false.
nlohmann::ordered_json final_progress(const std::string& reciter, std::string_view state,
                                      std::uint64_t done);

struct DownloadContext {
  std::filesystem::path audio_dir;
  DbState* db = nullptr;  // for the source row of a complete recitation
  ProgressSink progress;  // "audio://progress" payloads
};

// Starts the job of reciter `id`: "unknown_reciter" and "download_busy" come back through
// `done` at once, with nothing started. Otherwise `done` gets null when the job ends done,
// "download_stopped" when it was stopped, or the error that ended it (kept as the last
// failure).
void download_reciter(AudioJobs& jobs, const DownloadContext& context, const std::string& id,
                      std::function<void(Result<void>)> done);

}  // namespace lumara
