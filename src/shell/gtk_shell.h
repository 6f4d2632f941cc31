// The window platform on Linux: GTK 3 with a WebKitGTK 4.1 web view. The page is served
// from memory through the app:// scheme; page fonts through mushaf://; commands
// arrive on the "lumara" message handler and window operations on "lumaraWindow".
//
// Threads: construct, open and run on the main thread. The Window members may be
// called from any thread; they are handed to the main loop. Events wait in a mailbox
// (shell/mailbox.h) that the main loop empties into one script per turn, and not while
// the page is still running the previous one; a command's answer and a script from
// eval() go to the page only after the events posted before them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/bridge.h"
#include "core/window.h"

namespace lumara {

struct WindowConfig {
  std::string label = "main";
  std::string title = "Lumara";
  int width = 1280;
  int height = 860;
  int min_width = 390;
  int min_height = 600;
  std::string version;
  std::string content_security_policy;
};

// The window's static configuration, built once at start.
WindowConfig default_window_config();

class GtkShell final : public Window {
 public:
  // Initialises GTK; false (with the reason on standard error) when there is no display.
  static bool init(int* argc, char*** argv);

  // One window per data folder, as desktop apps have. The first start in a folder holds
  // a lock on "window.lock" there and listens on "window.sock"; a later start finds the
  // lock held, asks the first one to present its window and learns it was done (true:
  // this process should end). Call after init, before open; `folder` must exist.
  static bool hand_over_to_running(const std::filesystem::path& folder);

  // Shows a native error dialog (title, then the body as its secondary text) and returns
  // once the user has closed it. For failures that leave no window to show them in.
  static void show_error(const std::string& title, const std::string& body);

  explicit GtkShell(WindowConfig config);
  ~GtkShell() override;

  // Creates the window "main" and loads the page. Calls go to `bridge`.
  void open(const Bridge& bridge);
  // Runs the main loop until the window closes; returns the exit status.
  int run();

  void emit(const std::string& event, const nlohmann::ordered_json& payload) override;
  void eval(std::string script) override;
  void present() override;
  void set_inner_size(int width, int height) override;
  void minimise() override;
  void set_fullscreen(bool on) override;
  void capture_png(std::filesystem::path file, std::function<void(Result<void>)> done) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumara
