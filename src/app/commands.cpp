#include "app/commands.h"

#include <iostream>

#include "core/diagnostics.h"
#include "shell/window.h"

namespace lumara {

void register_commands(Bridge& bridge, const States& states) {
  bridge.sync<std::string>("debug_log", {"msg"}, [](const std::string& msg) -> Result<Json> {
    debug_log(msg, std::cerr);
    return nullptr;
  });

  bridge.task<std::string>("debug_shot", {"name"}, [states](const std::string& name, Bridge::Complete done) {
    auto file = debug_shot_path(name);
    if (!file) return done(fail(file.error()));
    if (states.window == nullptr) return done(fail(CoreError::invalid("debug_shot: no window")));
    states.window->capture_png(*file, [done](Result<void> captured) {
      if (!captured) return done(fail(captured.error()));
      done(Json(nullptr));
    });
  });
}

}  // namespace lumara
