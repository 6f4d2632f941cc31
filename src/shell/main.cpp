// The window program, lumara-window: started by `lumara` (exec, same arguments) when
// the command line asks for no mode of its own. The start-up order of the window.
#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/cli_args.h"
#include "app/core.h"
#include "app/modes.h"
#include "core/diagnostics.h"
#include "core/paths.h"
#include "core/store_failure.h"
#include "shell/gtk_shell.h"
#include "util/utf8.h"

namespace {

using namespace lumara;

// Builds the static window configuration on a short-lived thread with an 8 MiB stack,
// joined at once.
bool build_config(WindowConfig& out) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u << 20);
  pthread_t thread;
  auto body = [](void* slot) -> void* {
    *static_cast<WindowConfig*>(slot) = default_window_config();
    return nullptr;
  };
  const int rc = pthread_create(&thread, &attr, body, &out);
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  pthread_join(thread, nullptr);
  return true;
}

// Runs `script_of()` in the window six seconds from now, on a detached thread that
// holds nothing but the window.
template <class Script>
void later_in_window(Window& window, Script script_of) {
  std::thread([&window, script_of] {
    std::this_thread::sleep_for(std::chrono::seconds(6));
    if (auto script = script_of()) window.eval(std::move(*script));
  }).detach();
}

void apply_diagnostics(Window& window, const CliArgs& args) {
  if (args.autoplay && debug_enabled()) {
    if (auto place = parse_autoplay(*args.autoplay)) {
      later_in_window(window, [place]() -> std::optional<std::string> {
        return "window.__play && window.__play(" + std::to_string(place->surah) + ", " +
               std::to_string(place->ayah) + ")";
      });
    }
  }
  if (args.size && debug_enabled()) {
    if (auto size = parse_size(*args.size)) window.set_inner_size(size->width, size->height);
  }
  if (args.eval && debug_enabled()) {
    later_in_window(window, [file = *args.eval]() -> std::optional<std::string> {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::cerr << "--eval " << file << ": " << std::strerror(errno) << '\n';
        return std::nullopt;
      }
      std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (!utf8::is_valid(text)) {
        std::cerr << "--eval " << file << ": stream did not contain valid UTF-8\n";
        return std::nullopt;
      }
      return text;
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  const CliArgs args = parse_cli_args(std::vector<std::string>(argv, argv + argc));
  if (args.usage_error || args.help || args.version || wants_headless_mode(args)) {
    std::cerr << "lumara-window: started by lumara, which answers the command line; run "
                 "`lumara --help`\n";
    return 2;
  }

  WindowConfig config;
  if (!build_config(config)) {
    std::cerr << "window configuration could not be built\n";
    return 101;
  }

  migrate_identifier(std::cerr);

  if (!GtkShell::init(&argc, &argv)) return 101;
  // One window per data folder: a second start brings the first one's window forward.
  if (auto folder = data_dir()) {
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    if (GtkShell::hand_over_to_running(*folder)) {
      std::cerr << "Lumara is already open for " << folder->string()
                << "; its window was brought forward\n";
      return 0;
    }
  }
  GtkShell shell(config);
  auto core = start_core(&shell);
  if (!core) {
    // No window will come: the reason goes into a native dialog, with the data folder
    // and what to do, as well as to standard error.
    std::cerr << "error while running Lumara: " << core.error().detail() << '\n';
    const auto folder = data_dir();
    const std::filesystem::path shown = folder ? *folder : std::filesystem::path();
    const auto text = store_failure_text(classify_store_failure(core.error(), shown), shown,
                                         core.error().detail());
    std::cerr << text.title << "\n" << text.body << std::endl;
    GtkShell::show_error(text.title, text.body);
    return 101;
  }
  shell.open((*core)->bridge);
  shell.present();
  start_index_refresh(**core);
  apply_diagnostics(shell, args);
  return shell.run();
}
