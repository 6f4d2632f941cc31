// The process arguments this program looks at. Flags may stand anywhere; the first
// occurrence counts; a flag that needs a value and comes last is ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumara {

struct CliArgs {
  bool setup = false;
  bool check = false;                   // --check: setup with the thorough check
  std::optional<std::string> search;    // --search Q
  std::optional<std::string> audio;     // --audio ID
  std::optional<std::string> autoplay;  // --autoplay S:A (diagnostic)
  std::optional<std::string> size;      // --size WxH (diagnostic)
  std::optional<std::string> eval;      // --eval FILE (diagnostic)
  // Why the arguments cannot be followed: an option this program does not know, or
  // --search without a query. The program then prints kUsage instead of starting.
  std::optional<std::string> usage_error;
};

// What the program accepts, printed with a usage error.
inline constexpr const char* kUsage =
    "usage: lumara [--setup | --check | --search QUERY | --audio RECITER]\n"
    "  --setup          import the shipped data, one progress line per step\n"
    "  --check          the same, after checking the database file and the page fonts "
    "thoroughly\n"
    "  --search QUERY   search and print the result as JSON\n"
    "  --audio RECITER  download a recitation\n"
    "  (no option)      open the window\n";

CliArgs parse_cli_args(const std::vector<std::string>& args);  // args[0] is the program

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
