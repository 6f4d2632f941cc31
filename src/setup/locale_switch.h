// Switching the interface language: installs the new language's translation (with
// its indexes) under SetupLock, then stores the `locale` setting.
//
// Threads: a task command; runs on the worker pool once SetupLock is ours.
#pragma once

#include <string>

#include "core/bridge.h"
#include "core/states.h"

namespace lumara {

// Refuses an unsupported code at once, without waiting for the lock. The import takes
// the Db lock one transaction at a time, so the window's commands run in between.
void set_locale(const States& states, const std::string& locale, Bridge::Complete done);

}  // namespace lumara
