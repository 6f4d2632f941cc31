#include "app/modes.h"

#include <atomic>
#include <csignal>
#include <future>
#include <iostream>
#include <thread>

#include "app/core.h"
#include "audio/download.h"
#include "core/paths.h"
#include "core/store_failure.h"
#include "search/search.h"
#include "setup/runner.h"

namespace lumara {
namespace {

// The setup's events go to the core's listeners: the mode prints no progress, only the
// wait for another process (run_headless_mode listens for that).
Result<SearchResult> set_up_and_search(DbState& db, const Events& events,
                                       const std::string& query) {
  if (auto ready = run_setup(db, events); !ready) return fail(ready.error());
  auto conn = db.lock();
  if (!conn) return fail(conn.error());
  return search_text(**conn, query);
}

}  // namespace

int run_search_mode(const States& states, const std::string& query, std::ostream& out,
                    std::ostream& err) {
  auto result = states.guard->run_and_wait(
      [&] { return set_up_and_search(*states.db, *states.events, query); });
  if (!result) {
    err << "search failed: " << result.error().detail() << '\n';
    return 1;
  }
  // Stored texts are UTF-8; a stray invalid byte is replaced rather than ending the run.
  out << to_json(*result).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
      << '\n';
  out.flush();
  return 0;
}

bool wants_headless_mode(const CliArgs& args) {
  return args.setup || args.check || args.search.has_value() || args.audio.has_value();
}

namespace {

// --setup: prints each progress payload as one line on standard output (flushed, so a
// reader sees every step as it starts), runs the setup under SetupLock and waits for it.
// --check does the same with the thorough check.
int setup_mode(Core& core, SetupCheck check) {
  core.events.listen(kSetupProgress, [](const std::string&, const Json& payload) {
    std::cout << payload.dump() << std::endl;
  });
  const auto result = core.states.guard->run_and_wait(
      [&core, check] { return run_setup(*core.states.db, core.events, check); });
  if (!result) {
    std::cerr << "setup failed: " << result.error().detail() << std::endl;
    return 1;
  }
  return 0;
}

volatile std::sig_atomic_t interrupted = 0;
extern "C" void on_interrupt(int) {
  interrupted = 1;
}

// --audio ID: prints each progress payload on its own line and waits for the job. Ctrl-C
// (or SIGTERM) stops the job like the window's stop button: files already fetched stay,
// a partial per-surah file stays partial, and the next run resumes.
int audio_mode(Core& core, const std::string& id) {
  core.events.listen(kAudioProgress, [](const std::string&, const Json& payload) {
    std::cout << payload.dump() << std::endl;
  });
  auto paths = resolve_app_paths();
  if (!paths) {
    std::cerr << "audio download failed: " << paths.error().detail() << std::endl;
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  std::promise<Result<void>> ended;
  auto outcome = ended.get_future();
  download_reciter(
      *core.states.jobs,
      DownloadContext{paths->audio_dir, core.states.db.get(), audio_progress_sink(core.events)}, id,
      [&ended](Result<void> result) { ended.set_value(std::move(result)); });
  // The signal handler only raises a flag; the stop itself is asked for here.
  while (outcome.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (interrupted) core.states.jobs->stop();
  }
  const auto result = outcome.get();
  if (!result) {
    std::cerr << "audio download failed: " << result.error().detail() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace

std::optional<int> run_headless_mode(Core& core, const CliArgs& args) {
  if (!wants_headless_mode(args)) return std::nullopt;
  if (const auto& why = core.states.db->read_only()) {
    std::cerr << "the data folder cannot be written ("
              << (*why == StoreProblem::DiskFull ? "the disk is full" : "it is read-only")
              << "): its data is read as it is and nothing is saved" << std::endl;
  }
  // Every mode runs the setup first, which may have to wait for another process.
  core.events.listen(kSetupWaiting, [](const std::string&, const Json& payload) {
    std::cerr << "waiting for another Lumara to finish setting up "
              << payload.value("folder", std::string()) << std::endl;
  });
  if (args.setup || args.check) {
    return setup_mode(core, args.check ? SetupCheck::Thorough : SetupCheck::Quick);
  }
  if (args.search) return run_search_mode(core.states, *args.search, std::cout, std::cerr);
  return audio_mode(core, *args.audio);
}

}  // namespace lumara
