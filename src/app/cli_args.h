// The process arguments this program looks at. Flags may stand anywhere; the first
// occurrence counts; a flag that needs a value and comes last is ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumara {

struct CliArgs {
  bool help = false;     // --help or -h: print help_text() and end
  bool version = false;  // --version: print version_text() and end
  bool setup = false;
  bool check = false;                   // --check: setup with the thorough check
  std::optional<std::string> search;    // --search Q
  std::optional<std::string> audio;     // --audio ID
  std::optional<std::string> autoplay;  // --autoplay S:A (diagnostic)
  std::optional<std::string> size;      // --size WxH (diagnostic)
  std::optional<std::string> eval;      // --eval FILE (diagnostic)
  // Why the arguments cannot be followed: an option this program does not know, or
  // --search without a query. The program then prints help_text() instead of starting.
  std::optional<std::string> usage_error;
};

CliArgs parse_cli_args(const std::vector<std::string>& args);  // args[0] is the program

// What --help and --version print, each ending in a line break. The version is the
// project's, the same one the window shows on its About screen and the package carries.
std::string help_text();
std::string version_text();

struct Place {
  unsigned surah;
  unsigned ayah;
};
struct Size {
  int width;
  int height;
};
// "2:255" → {2, 255}; nullopt unless both parts are decimal integers.
std::optional<Place> parse_autoplay(std::string_view value);
// "800x600" → {800, 600}; nullopt without an "x" or when a part does not parse.
std::optional<Size> parse_size(std::string_view value);

}  // namespace lumara
