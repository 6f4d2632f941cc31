// The command-line modes, all in one place: --setup and --check, --search and --audio.
// Each needs the core but never a display.
//
// Threads: called on the main thread, which they block until the work, done on the
// worker pool under SetupLock, has finished.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/cli_args.h"
#include "app/core.h"
#include "core/states.h"

namespace lumara {

bool wants_headless_mode(const CliArgs& args);

// Runs the first command-line mode that applies (--setup or --check, --search, --audio) and
// returns its exit status, or nullopt when none applies.
std::optional<int> run_headless_mode(Core& core, const CliArgs& args);

// --search: waits for SetupLock, runs the setup (its events go to `states.events`),
// then searches for `query` under the Db lock and writes the result to `out` as JSON
// indented by two spaces and a line end. Returns the exit status: 0, or 1 after writing
// "search failed: " + the error's detail and a line end to `err`.
int run_search_mode(const States& states, const std::string& query, std::ostream& out,
                    std::ostream& err);

}  // namespace lumara
