#include "app/core.h"

#include <future>
#include <iostream>
#include <system_error>

#include "app/commands.h"
#include "app/search_mode.h"
#include "core/paths.h"
#include "core/store_failure.h"
#include "setup/runner.h"
#include "shell/window.h"

namespace lumara {
namespace {

// The store: opened for reading and writing or, when its folder or disk takes no writes,
// for reading only, provided it is complete (the setup's check passes without writing).
// Otherwise the error that opening met stands, or the check's.
Result<std::shared_ptr<DbState>> open_store(const AppPaths& paths) {
  const auto folder = paths.db_path.parent_path();
  auto connection = Connection::open(paths.db_path);
  // SQLite itself falls back to reading a file it cannot open for writing.
  std::optional<StoreProblem> why = unwritable_folder(folder);
  if (connection && !why && connection->read_only()) why = StoreProblem::ReadOnly;
  if (connection && !why) return std::make_shared<DbState>(std::move(*connection));
  if (!connection && !why) why = classify_store_failure(connection.error(), folder);
  if (why != StoreProblem::ReadOnly && why != StoreProblem::DiskFull) {
    return fail(connection.error());
  }
  const CoreError refused = connection ? CoreError::io(folder.string() + " cannot be written")
                                       : connection.error();
  connection = Connection::open_read_only(paths.db_path);
  if (!connection) return fail(refused);
  auto db = std::make_shared<DbState>(std::move(*connection), *why);
  const Events quiet;
  if (auto complete = run_setup(*db, paths, quiet, SetupCheck::Quick); !complete) {
    return fail(complete.error());
  }
  return db;
}

}  // namespace

Result<std::unique_ptr<Core>> start_core(Window* window) {
  auto paths = resolve_app_paths();
  if (!paths) return fail(paths.error());

  std::error_code ec;
  std::filesystem::create_directories(paths->db_path.parent_path(), ec);
  if (ec) return fail(CoreError::io(paths->db_path.parent_path().string() + ": " + ec.message()));

  auto db = open_store(*paths);
  if (!db) return fail(db.error());

  auto core = std::make_unique<Core>();
  core->states.db = std::move(*db);
  core->states.guard = std::make_shared<AsyncMutex>(core->pool);
  core->states.jobs = std::make_shared<AudioJobs>();
  core->states.events = &core->events;
  core->states.pool = &core->pool;
  core->states.window = window;
  if (window != nullptr) {
    core->events.listen("", [window](const std::string& name, const Json& payload) {
      window->emit(name, payload);
    });
  }
  register_commands(core->bridge, core->states);
  return core;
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
  std::promise<Result<void>> finished;
  auto outcome = finished.get_future();
  core.states.guard->lock_then([&core, &finished, check](AsyncMutex::Held held) {
    auto result = run_setup(*core.states.db, core.events, check);
    held.reset();
    finished.set_value(std::move(result));
  });
  const auto result = outcome.get();
  if (!result) {
    std::cerr << "setup failed: " << result.error().detail() << std::endl;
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
  // The downloads are not part of this build yet; refuse plainly rather than pretend.
  std::cerr << "audio download failed: this build has no recitation downloads yet\n";
  return 1;
}

}  // namespace lumara
