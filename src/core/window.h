// What the core asks of the window. Implemented by the GTK/WebKit shell; kept small
// so that another web-view platform can stand beside it. Free of GTK on purpose.
//
// Threads: every member may be called from any thread; implementations hand the
// work to the main loop.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace lumara {

class Window {
 public:
  virtual ~Window() = default;

  // Delivers a named event to the page's listeners, in the order of the calls. A progress
  // event may be left out when a later one of the same stream supersedes it before it
  // was delivered (shell/mailbox.h says which).
  virtual void emit(const std::string& event, const nlohmann::ordered_json& payload) = 0;
  // Runs a script in the page.
  virtual void eval(std::string script) = 0;
  // Window operations.
  virtual void present() = 0;
  virtual void set_inner_size(int width, int height) = 0;
  virtual void minimise() = 0;
  virtual void set_fullscreen(bool on) = 0;
  // Writes the window's content as a PNG file; `done` runs on the main loop.
  virtual void capture_png(std::filesystem::path file, std::function<void(Result<void>)> done) = 0;
};

}  // namespace lumara
