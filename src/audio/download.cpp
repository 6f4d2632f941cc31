/*
 * Downloads one reciter's recitation into its folder as a background job and streams progress
 * events to a sink. download_reciter starts the job through AudioJobs; the job reads the surah
 * ayah counts, runs per_ayah_job or per_surah_job, writes the `sources` row, then sends a final
 * event. Each job lists the files still missing and hands them to run_phase, which runs one thread
 * per file, up to the LaneController's current lane count. The first failure or a stop request
 * aborts every thread still running. ProgressReporter is shared by those threads: they add bytes
 * and waiting state to it, and it turns that into events.
 */
#include "audio/download.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <list>
#include <system_error>
#include <thread>

#include "audio/timing.h"
#include "audio/timing_service.h"

namespace lumara {
namespace fs = std::filesystem;
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Minimum gap between two events caused by add_bytes; events closer together than this are
// dropped.
constexpr auto kEmitEvery = 500ms;

// Creates the folder and any missing parents; a folder that already exists is not an error.
Result<void> make_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(CoreError::io(folder.string() + ": " + ec.message()));
  return {};
}

// The error for a stop request, with an empty detail; download_reciter reports it as state
// "stopped" rather than "failed".
CoreError stopped() {
  return CoreError::coded(ErrorCode::DownloadStopped, "");
}

// What a job achieved: the ayat it made available (for the final event).
using JobResult = Result<std::uint64_t>;

// Numbers ayat globally in surah order: if surah 1 has 7 ayat, 2:1 gets global number 8. Only
// files with no regular content are queued, so a missing, empty or linked file is fetched again.
// On success it reports every ayah as available.
JobResult per_ayah_job(const Reciter& reciter, const fs::path& folder,
                       std::span<const std::uint16_t> counts, const ProgressSink& sink,
                       std::stop_token stop) {
  if (auto made = make_folder(folder); !made) return fail(made.error());
  struct Item {
    std::uint16_t global;
    fs::path path;
  };
  std::vector<Item> items;
  std::uint16_t global = 0;
  for (std::uint16_t surah = 1; surah <= counts.size(); ++surah) {
    for (std::uint16_t ayah = 1; ayah <= counts[surah - 1]; ++ayah) {
      ++global;
      fs::path path = folder / ayah_file_name(surah, ayah);
      if (regular_size(path) == 0) items.push_back({global, std::move(path)});
    }
  }
  const std::uint64_t on_disk = folder_bytes(folder);
  // Seeded with the bytes already on disk, the same value the reporter starts from, because
  // run_phase ticks the lanes with reporter.bytes().
  LaneController lanes(kAyahFileLanes, on_disk, LaneController::Clock::now());
  // With 10 files missing, `done` starts at 6226.
  ProgressReporter reporter(reciter.id, kQuranAyat, kQuranAyat - items.size(), 0, on_disk,
                            lanes.current(), sink);
  auto client = HttpClient::make(TimeLimit::Total, 90s);
  if (!client) return fail(client.error());
  auto phase =
      run_phase(items.size(), lanes, reporter, stop, [&](std::size_t i, const JobLinks& links) {
        return fetch_ayah_file_with_retries(**client, ayah_url(reciter, items[i].global),
                                            items[i].path, links);
      });
  if (!phase) return fail(phase.error());
  return kQuranAyat;
}

JobResult per_surah_job(const Reciter& reciter, const fs::path& folder, const fs::path& audio_dir,
                        std::span<const std::uint16_t> counts, const ProgressSink& sink,
                        std::stop_token stop) {
  // Only valid for a per-surah reciter; download_reciter calls this job only when per_ayah() is
  // false.
  const auto read = std::get<PerSurah>(reciter.source).read;
  if (auto made = make_folder(folder); !made) return fail(made.error());
  auto timing = load_timing(folder, read, counts);

  // Timing found in the folder skips the service entirely; this saves a repeated query after an
  // interrupted run.
  if (!timing) {
    // The service's lists first: without them no surah file can be played. Its events
    // show no lanes; a lost connection still shows as waiting.
    auto client = HttpClient::make(TimeLimit::Total, 30s);
    if (!client) return fail(client.error());
    // One slot per surah, filled by index. Each lane writes only its own slot, so no lock is
    // taken.
    std::vector<TimingList> lists(counts.size());
    LaneController lanes(kTimingListLanes, 0, LaneController::Clock::now());
    // Starts from done 0 and 0 lanes, whatever the folder already holds.
    ProgressReporter reporter(reciter.id, kQuranAyat, 0, 0, folder_bytes(folder), 0, sink);
    auto phase = run_phase(counts.size(), lanes, reporter, stop,
                           [&](std::size_t i, const JobLinks& links) -> Result<void> {
                             auto list =
                                 fetch_surah_timing(**client, static_cast<std::uint16_t>(i + 1),
                                                    read, counts[i], links);
                             if (!list) return fail(list.error());
                             lists[i] = std::move(*list);
                             return {};
                           });
    if (!phase) return fail(phase.error());
    timing = timing_from_service(read, std::move(lists));
  }

  // Corrected lists from the timing index, when there is one.
  auto index_client = HttpClient::make(TimeLimit::Total, 20s);
  if (!index_client) return fail(index_client.error());
  // A failed fetch falls back to the copy cached under the audio folder; with neither, the timing
  // stays as it is.
  auto index = fetch_index(**index_client, audio_dir);
  if (!index) index = cached_index(audio_dir);
  auto override_client = HttpClient::make(TimeLimit::Total, 30s);
  if (!override_client) return fail(override_client.error());
  if (index) timing = apply_index(**override_client, folder, std::move(*timing), counts, *index);
  // The timing exists from here on: files that land count at once, and a run cut short
  // need not ask the service again.
  if (auto written = write_timing(folder, *timing); !written) return fail(written.error());
  // Checked only after the timing is written, so a stop here keeps it.
  if (stop.stop_requested()) return fail(stopped());

  struct Item {
    std::uint16_t surah;
    fs::path path;
  };
  std::vector<Item> items;
  std::uint64_t total = 0, done = 0, surahs = 0;
  for (std::uint16_t surah = 1; surah <= counts.size(); ++surah) {
    // A surah is queued when it has timing lists or the index names it for this read. All other
    // surahs are skipped and are left out of `total`.
    const bool timed = !timing->surahs[surah - 1].empty();
    const bool indexed = index && std::any_of(index->entries.begin(), index->entries.end(),
                                              [&](const TimingIndexEntry& e) {
                                                return e.read == read && e.surah == surah;
                                              });
    if (!timed && !indexed) continue;
    total += counts[surah - 1];
    fs::path path = folder / surah_file_name(surah);
    // A non-empty file counts as done: if surah 1 (7 ayat) is present, done is 7 and surahs is 1
    // before any fetch.
    if (regular_size(path) > 0) {
      done += counts[surah - 1];
      ++surahs;
    } else {
      items.push_back({surah, std::move(path)});
    }
  }

  const std::uint64_t on_disk = folder_bytes(folder);
  LaneController lanes(kSurahFileLanes, on_disk, LaneController::Clock::now());
  ProgressReporter reporter(reciter.id, total, done, surahs, on_disk, lanes.current(), sink);
  if (!items.empty()) {
    // Uses a read limit where the other clients use a total limit, with one client shared by all
    // lanes.
    auto client = HttpClient::make(TimeLimit::Read, 60s);
    if (!client) return fail(client.error());
    // Guards timing->sha256, which the lanes write concurrently.
    std::mutex digests;
    auto phase = run_phase(items.size(), lanes, reporter, stop,
                           [&](std::size_t i, const JobLinks& links) -> Result<void> {
                             const Item& item = items[i];
                             auto digest = with_retries(links, [&] {
                               return fetch_surah_file(**client, surah_url(reciter, item.surah),
                                                       item.path, counts[item.surah - 1], links);
                             });
                             if (!digest) return fail(digest.error());
                             std::lock_guard lock(digests);
                             timing->sha256[item.surah - 1] = *digest;
                             return {};
                           });
    // Digests of the files that did land are kept even when the phase failed.
    if (auto written = write_timing(folder, *timing); !written && phase) {
      return fail(written.error());
    }
    if (!phase) return fail(phase.error());
  } else if (auto written = write_timing(folder, *timing); !written) {
    return fail(written.error());
  }

  // Only surahs with non-empty lists count: with timing for surahs 1 and 2 only (7 + 286 ayat),
  // the job reports 293.
  std::uint64_t timed_ayat = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (!timing->surahs[i].empty()) timed_ayat += counts[i];
  }
  if (timed_ayat == 0) {
    return fail(CoreError::coded(ErrorCode::NoPlayableTiming, "read " + std::to_string(read)));
  }
  return timed_ayat;
}

}  // namespace

// --- Progress ---------------------------------------------------------------------------

bool waiting_shown(std::optional<std::chrono::steady_clock::time_point> since,
                   std::chrono::steady_clock::time_point now) {
  // "More than two whole seconds": whole seconds are counted, so three must have passed.
  return since && std::chrono::duration_cast<std::chrono::seconds>(now - *since) > 2s;
}

// Sends an event at once. last_emission_ starts at now, so add_bytes stays silent for the first
// kEmitEvery.
ProgressReporter::ProgressReporter(std::string reciter, std::uint64_t total, std::uint64_t done,
                                   std::uint64_t surahs, std::uint64_t bytes, unsigned lanes,
                                   ProgressSink sink)
    : reciter_(std::move(reciter)),
      total_(total),
      done_(done),
      surahs_(surahs),
      bytes_(bytes),
      lanes_(lanes),
      sink_(std::move(sink)),
      last_emission_(Clock::now()) {
  emit();
}

// Only the waiting state is read under the mutex; the counters are read without it.
nlohmann::ordered_json ProgressReporter::payload(Clock::time_point now) const {
  bool waiting = false;
  {
    std::lock_guard lock(mutex_);
    waiting = waiting_shown(waiting_since_, now);
  }
  Json out;
  out["reciter"] = reciter_;
  out["done"] = done_.load();
  out["total"] = total_;
  out["surahs"] = surahs_.load();
  out["bytes"] = bytes_.load();
  out["state"] = "downloading";
  out["lanes"] = lanes_.load();
  out["waiting"] = waiting;
  return out;
}

void ProgressReporter::emit() {
  if (sink_) sink_(payload(Clock::now()));
}

// Always counts the bytes, but sends an event only when kEmitEvery has passed since the last such
// event.
void ProgressReporter::add_bytes(std::uint64_t bytes) {
  bytes_ += bytes;
  const auto now = Clock::now();
  {
    std::lock_guard lock(mutex_);
    if (now - last_emission_ < kEmitEvery) return;
    last_emission_ = now;
  }
  emit();
}

// Counts the lanes that are waiting. The clock starts with the first lane and clears when the last
// one stops, so with two lanes waiting, the first to stop leaves the clock running. Every call
// sends an event.
void ProgressReporter::set_waiting(bool on) {
  {
    std::lock_guard lock(mutex_);
    if (on) {
      if (waiting_count_++ == 0 || !waiting_since_) waiting_since_ = Clock::now();
    } else if (waiting_count_ > 0 && --waiting_count_ == 0) {
      waiting_since_.reset();
    }
  }
  emit();
}

// Sends nothing; run_phase calls emit itself after a change.
void ProgressReporter::set_lanes(unsigned lanes) {
  lanes_ = lanes;
}

// The closing event: the total is always kQuranAyat, and `done` is what the job reported, or 0.
nlohmann::ordered_json final_progress(const std::string& reciter, std::string_view state,
                                      std::uint64_t done) {
  return Json{{"reciter", reciter}, {"done", done},   {"total", kQuranAyat}, {"surahs", 0},
              {"bytes", 0},         {"state", state}, {"lanes", 0},          {"waiting", false}};
}

// --- Scheduler --------------------------------------------------------------------------

Result<void> run_phase(std::size_t count, LaneController& lanes, ProgressReporter& reporter,
                       std::stop_token stop,
                       const std::function<Result<void>(std::size_t, const JobLinks&)>& work) {
  // Each file gets its own abort source, so one task can be stopped without the others. A
  // std::list keeps iterators stable while other tasks are erased.
  struct Task {
    std::stop_source abort;
    std::jthread thread;
  };
  using Tasks = std::list<Task>;
  std::mutex mutex;  // guards the two lists
  std::condition_variable_any changed;
  Tasks running;
  // Holds tasks that have reported but are not yet erased, each with its outcome.
  std::deque<std::pair<Tasks::iterator, Result<void>>> finished;  // not yet looked at

  // Aborts every file in flight and waits for their threads (outside the lock, which
  // they take to report).
  const auto abort_all = [&](std::unique_lock<std::mutex>& lock) {
    for (auto& task : running) task.abort.request_stop();
    // Moves the tasks out and unlocks before destroying them: a jthread joins when destroyed, and
    // the threads need the mutex to report.
    Tasks ending = std::move(running);
    lock.unlock();
    ending.clear();
  };
  // An outside stop aborts every running file and wakes the loop at once.
  std::stop_callback on_stop(stop, [&] {
    std::lock_guard lock(mutex);
    for (auto& task : running) task.abort.request_stop();
    changed.notify_all();
  });

  auto next_tick = LaneController::Clock::now() + kLaneTick;
  std::size_t next = 0;
  std::unique_lock lock(mutex);
  while (true) {
    // Starts tasks until the lane count, the item count or a stop request sets the limit.
    while (running.size() < lanes.current() && next < count && !stop.stop_requested()) {
      // The task is put in the list before its thread starts, so the iterator the thread reports
      // with is already valid.
      const auto task = running.emplace(running.end());
      const JobLinks links{&reporter, &lanes.failures, task->abort.get_token()};
      const std::size_t item = next++;
      task->thread = std::jthread([&, task, links, item] {
        // Stays as the outcome if work throws.
        Result<void> outcome = fail(CoreError::coded(ErrorCode::DownloadInterrupted, ""));
        try {
          outcome = work(item, links);
        } catch (const std::exception&) {
          // A crashed file ends the phase as interrupted, like an aborted one.
        }
        std::lock_guard done_lock(mutex);
        finished.emplace_back(task, std::move(outcome));
        changed.notify_all();
      });
    }
    // Succeeds only when every item has been started and every thread has reported.
    if (running.empty() && next >= count) return {};

    // Wakes on a finished task, a stop request or the next lane tick.
    changed.wait_until(lock, stop, next_tick, [&] { return !finished.empty(); });
    if (stop.stop_requested()) {
      abort_all(lock);
      return fail(stopped());
    }
    while (!finished.empty()) {
      auto [task, outcome] = std::move(finished.front());
      finished.pop_front();
      // Its thread has reported and let go of the lock: joining is immediate.
      running.erase(task);
      // The first failure aborts the rest. A file's own DownloadStopped, without an outside stop,
      // becomes DownloadInterrupted, so the job reports "failed" and not "stopped".
      if (!outcome) {
        abort_all(lock);
        if (stop.stop_requested()) return fail(stopped());
        if (outcome.error().code() == ErrorCode::DownloadStopped) {
          return fail(CoreError::coded(ErrorCode::DownloadInterrupted, ""));
        }
        return fail(outcome.error());
      }
    }
    const auto now = LaneController::Clock::now();
    // Ticks the lanes with the total bytes once every kLaneTick. A changed lane count is sent as
    // an event, without holding the lock.
    if (now >= next_tick) {
      next_tick = now + kLaneTick;
      if (lanes.tick(reporter.bytes(), now)) {
        reporter.set_lanes(lanes.current());
        lock.unlock();
        reporter.emit();
        lock.lock();
      }
    }
  }
}

// --- Jobs -------------------------------------------------------------------------------

void download_reciter(AudioJobs& jobs, const DownloadContext& context, const std::string& id,
                      std::function<void(Result<void>)> done) {
  // An unknown id reaches `done` right away, and no job starts.
  auto known = known_reciter(id);
  if (!known) return done(fail(known.error()));
  const Reciter* reciter = *known;
  // Captures the context by value and a pointer into the catalogue; when start refuses, the result
  // is DownloadBusy.
  const bool started = jobs.start(id, [&jobs, context, reciter, done](std::stop_token stop) {
    const fs::path folder = reciter_dir(context.audio_dir, reciter->id);
    JobResult outcome = [&]() -> JobResult {
      auto counts = surah_ayah_counts();
      if (!counts) return fail(counts.error());
      return reciter->per_ayah() ? per_ayah_job(*reciter, folder, *counts, context.progress, stop)
                                 : per_surah_job(*reciter, folder, context.audio_dir, *counts,
                                                 context.progress, stop);
    }();
    jobs.finish();
    // Without a Db, no `sources` row is written; a failed write turns a finished download into a
    // failure.
    if (outcome && context.db != nullptr) {
      auto written = [&]() -> Result<void> {
        auto conn = context.db->lock();
        if (!conn) return fail(conn.error());
        return write_recitation_source(**conn, *reciter);
      }();
      if (!written) outcome = fail(written.error());
    }
    // Only a failure other than a stop is stored with jobs.set_failure.
    std::string_view state = "done";
    if (!outcome && outcome.error().code() == ErrorCode::DownloadStopped) {
      state = "stopped";
    } else if (!outcome) {
      state = "failed";
      const CoreError& error = outcome.error();
      jobs.set_failure(Json{{"reciter", reciter->id},
                            {"code", error_code_name(error.code())},
                            {"detail", error.detail()}});
    }
    context.progress(final_progress(reciter->id, state, outcome ? *outcome : 0));
    if (outcome) return done({});
    done(fail(outcome.error()));
  });
  if (!started) done(fail(CoreError::coded(ErrorCode::DownloadBusy, "")));
}

}  // namespace lumara
