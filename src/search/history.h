// The search commands: `search` (optionally remembering the query), `history` and
// `clear_history`. The history keeps the 30 latest distinct queries that found
// something, newest first.
//
// Threads: run on the main loop; each holds the Db lock for its whole duration and
// none takes SetupLock.
#pragma once

#include <cstddef>
#include <string>

#include "core/bridge.h"
#include "core/db.h"

namespace lumara {

inline constexpr std::size_t kHistoryLength = 30;

// {hits, all_words, corrections, total, truncated}: the page of hits from `offset`.
// With `remember`, a query that found something is stored trimmed, as the newest entry,
// replacing an older entry of the same text (not in a store opened read-only).
Result<Json> search(DbState& db, const std::string& query, bool remember, std::size_t offset = 0);
// The remembered queries, newest first.
Result<Json> history(DbState& db);
// Forgets every remembered query; answers null.
Result<Json> clear_history(DbState& db);

}  // namespace lumara
