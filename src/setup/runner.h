// The setup runner: fills the database from the shipped data files, step by step,
// skipping every step whose recorded digest is current, and reports each step it runs
// as "setup://progress". Also the `run_setup` command that runs it under SetupLock.
//
// Threads: run_setup runs on a worker task whose caller holds SetupLock; each check and
// each import takes the Db lock only for its own duration, so the window's reading
// commands run between steps. The mushaf archive is unpacked on a thread of its own.
#pragma once

#include "core/bridge.h"
#include "core/db.h"
#include "core/events.h"
#include "core/paths.h"
#include "core/states.h"

namespace lumara {

// How closely a run looks at what is already installed. Every run counts each step's
// rows against what its import recorded and checks that every mushaf font is present,
// of its size and a WOFF2 file; a thorough run also has SQLite check the whole file and
// compares each font's digest.
enum class SetupCheck : std::uint8_t { Quick, Thorough };

// The five steps in order: text, tajweed, the translation of the current language,
// the mushaf, then ("all", "done"). A step runs when its digest differs or its content
// is no longer as its import left it. The first error ends the run and is returned; the
// steps committed before it stay. The three files with an expected digest are read and
// checked before any step runs, so a missing or altered file changes nothing. A database
// that fails SQLite's own check ends the run with damaged_database_error. The run holds
// the data folder's lock (DataFolderLock); while another process holds it, the run sends
// "setup://waiting" once and waits. A store opened read-only is checked without the lock,
// and a step that would have to import into it fails (an `io` error saying why).
Result<void> run_setup(DbState& db, const AppPaths& paths, const Events& events,
                       SetupCheck check = SetupCheck::Quick);
// The same with AppPaths resolved at this moment; an exception (out of memory, say)
// becomes the `invalid` error "setup stopped: …" instead of leaving the worker.
Result<void> run_setup(DbState& db, const Events& events, SetupCheck check = SetupCheck::Quick);

// The `run_setup` command: waits for SetupLock, runs the setup, answers null or the
// error. The lock is released before the answer goes out.
void run_setup_command(const States& states, Bridge::Complete done);

}  // namespace lumara
