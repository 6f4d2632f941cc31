// The one table of commands the window can call.
#pragma once

#include "core/bridge.h"
#include "core/states.h"

namespace lumara {

void register_commands(Bridge& bridge, const States& states);

}  // namespace lumara
