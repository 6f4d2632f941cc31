#include "app/core.h"

#include <iostream>
#include <system_error>

#include "app/commands.h"
#include "core/paths.h"
#include "shell/window.h"

namespace lumara {

Result<std::unique_ptr<Core>> start_core(Window* window) {
  auto paths = resolve_app_paths();
  if (!paths) return fail(paths.error());

  std::error_code ec;
  std::filesystem::create_directories(paths->db_path.parent_path(), ec);
  if (ec) return fail(CoreError::io(paths->db_path.parent_path().string() + ": " + ec.message()));

  auto connection = Connection::open(paths->db_path);
  if (!connection) return fail(connection.error());

  auto core = std::make_unique<Core>();
  core->states.db = std::make_shared<DbState>(std::move(*connection));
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
  return args.setup || args.search.has_value() || args.audio.has_value();
}

std::optional<int> run_headless_mode(Core& core, const CliArgs& args) {
  (void)core;
  if (!wants_headless_mode(args)) return std::nullopt;
  // The modes arrive with the setup runner, the search and the downloads.
  std::cerr << "this build has no command-line modes yet\n";
  return 1;
}

}  // namespace lumara
