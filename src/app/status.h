// The `status` command: what is installed, whether it is stale, the shipped sources
// and the recitations, as one object for the window's first-run and settings screens.
//
// Threads: runs on the main loop; takes the Db lock once for the whole answer.
#pragma once

#include "core/bridge.h"
#include "core/db.h"
#include "core/paths.h"
#include "core/states.h"

namespace lumara {

// {text, tajweed, translation, mushaf, stale, sources, catalogue, reciters,
// audio_hosts, download_failure, read_only}, in that order. `read_only` is null, or why
// the store was opened read-only: "read_only" (the folder) or "disk_full".
Result<Json> status(DbState& db, AudioJobs& jobs, const AppPaths& paths);
// The same with AppPaths resolved at this moment.
Result<Json> status(DbState& db, AudioJobs& jobs);

}  // namespace lumara
