// Whether the imported data is behind what this build ships, or no longer as its
// imports left it: the question the setup screen and `status` ask.
#pragma once

#include "core/db.h"
#include "core/paths.h"

namespace lumara {

// True when a stored digest of the text, tajweed or mushaf differs from the expected
// one, when the stored page layout predates the word-to-ayah keys, or when the current
// language's translation is behind its snapshot (see translation_stale), or when what an
// import wrote is no longer all there (its rows, the mushaf fonts). Missing data is never
// stale. The caller holds the Db lock.
Result<bool> data_stale(Connection& db, const AppPaths& paths);

}  // namespace lumara
