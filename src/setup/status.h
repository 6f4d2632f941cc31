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
// audio_hosts, download_failure}, in that order.
Result<Json> status(DbState& db, AudioJobs& jobs, const AppPaths& paths);
// The same with AppPaths resolved at this moment.
Result<Json> status(DbState& db, AudioJobs& jobs);

// True when a stored digest of the text, tajweed or mushaf differs from the expected
// one, when the stored page layout predates the word-to-ayah keys, or when the current
// language's translation is behind its snapshot (see translation_stale), or when what an
// import wrote is no longer all there (its rows, the mushaf fonts). Missing data is never
// stale. The caller holds the Db lock.
Result<bool> data_stale(Connection& db, const AppPaths& paths);

}  // namespace lumara
