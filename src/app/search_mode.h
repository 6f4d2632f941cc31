// The command-line search (`--search Q`): brings the data up to date with the setup
// runner, searches for Q and prints the result.
//
// Threads: called on the main thread, which it blocks until the work, done on the
// worker pool under SetupLock, has finished.
#pragma once

#include <ostream>
#include <string>

#include "core/states.h"

namespace lumara {

// Waits for SetupLock, runs the setup (its events go to `states.events`), then searches for
// `query` under the Db lock and writes the result to `out` as JSON indented by two
// spaces and a line end. Returns the exit status: 0, or 1 after writing
// "search failed: " + the error's detail and a line end to `err`.
int run_search_mode(const States& states, const std::string& query, std::ostream& out,
                    std::ostream& err);

}  // namespace lumara
