// The program people run: `lumara`. It answers the command line itself (help, version,
// --setup, --check, --search, --audio) without loading any window library, and hands
// everything else to the window program, lumara-window, in the same process (exec).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli_args.h"
#include "app/core.h"
#include "app/modes.h"
#include "core/paths.h"
#include "core/store_failure.h"

namespace {

using namespace lumara;
namespace fs = std::filesystem;

// The window program: beside this one in the build tree, <prefix>/lib/lumara/lumara-window
// once installed. Empty when neither is there.
fs::path window_program() {
  const auto exe = executable_path();
  if (exe.empty()) return {};
  std::error_code ec;
  for (const auto& candidate :
       {exe.parent_path() / "lumara-window",
        (exe.parent_path().parent_path() / "lib" / "lumara" / "lumara-window")
            .lexically_normal()}) {
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

int run_headless(const CliArgs& args) {
  migrate_identifier(std::cerr);
  auto core = start_core(nullptr);
  if (!core) {
    std::cerr << "error while running Lumara: " << core.error().detail() << '\n';
    const auto folder = data_dir();
    const fs::path shown = folder ? *folder : fs::path();
    std::cerr << store_failure_text(classify_store_failure(core.error(), shown), shown,
                                    core.error().detail())
                     .body
              << '\n';
    return 101;
  }
  return *run_headless_mode(**core, args);
}

}  // namespace

int main(int argc, char** argv) {
  const CliArgs args = parse_cli_args(std::vector<std::string>(argv, argv + argc));
  if (args.help || args.version) {
    std::cout << (args.help ? help_text() : version_text()) << std::flush;
    return std::cout ? 0 : 1;
  }
  if (args.usage_error) {
    std::cerr << "lumara: " << *args.usage_error << "\n\n" << help_text();
    return 2;
  }
  // The command-line modes never need a display.
  if (wants_headless_mode(args)) return run_headless(args);

  const auto window = window_program();
  if (window.empty()) {
    std::cerr << "lumara: the window program (lumara-window) is not installed beside "
              << executable_path().string() << '\n';
    return 101;
  }
  std::vector<char*> window_argv(argv, argv + argc);
  window_argv.push_back(nullptr);
  ::execv(window.c_str(), window_argv.data());
  std::cerr << "lumara: cannot start " << window.string() << ": " << std::strerror(errno) << '\n';
  return 101;
}
