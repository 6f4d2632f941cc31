/*
 * Turns the argument vector into a CliArgs. Boolean flags are set wherever they appear, and each
 * option that takes a value keeps the argument after its first occurrence. A second pass then
 * rejects any unknown argument starting with "-", or a --search with no query. The help and
 * version texts live here too, along with parsers for the diagnostic --autoplay and --size values;
 * both parsers use one strict decimal reader that rejects empty text, trailing characters and
 * overflow.
 */
#include "app/cli_args.h"

#include <algorithm>
#include <charconv>

#include "core/paths.h"

#ifndef LUMARA_VERSION
// Used when the build defines no version, so version_text() then prints "Lumara unknown".
#define LUMARA_VERSION "unknown"
#endif

namespace lumara {
namespace {

// Returns the argument after the first exact match of flag, skipping args[0]. A later repeat is
// never looked at, so "--audio a --audio b" gives "a".
std::optional<std::string> value_after(const std::vector<std::string>& args,
                                       std::string_view flag) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == flag) {
      if (i + 1 < args.size()) return args[i + 1];
      return std::nullopt;  // the first occurrence counts, even when it has no value
    }
  }
  return std::nullopt;
}

template <class T>
std::optional<T> decimal(std::string_view text) {
  T value{};
  if (text.empty()) return std::nullopt;
  // from_chars must consume the whole text: "12" parses, but "12a" and " 12" fail. A value too
  // large for T gives result_out_of_range, which also becomes nullopt. For an unsigned T a leading
  // "-" is not accepted.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

CliArgs parse_cli_args(const std::vector<std::string>& args) {
  CliArgs out;
  // Every occurrence sets its boolean, so repeats are harmless and the order of flags does not
  // matter.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--setup") out.setup = true;
    if (args[i] == "--help" || args[i] == "-h") out.help = true;
    if (args[i] == "--version") out.version = true;
    if (args[i] == "--check") out.check = true;
  }
  out.search = value_after(args, "--search");
  out.audio = value_after(args, "--audio");
  out.autoplay = value_after(args, "--autoplay");
  out.size = value_after(args, "--size");
  out.eval = value_after(args, "--eval");

  // Every option must be one of ours; the values of those that take one are skipped.
  // "--automation" comes from the automation driver. Anything else that starts with "-"
  // is a mistake to point out rather than to open the window over.
  for (size_t i = 1; i < args.size() && !out.usage_error; ++i) {
    const std::string& arg = args[i];
    if (arg == "--setup" || arg == "--check" || arg == "--automation" || arg == "--help" ||
        arg == "-h" || arg == "--version")
      continue;
    if (arg == "--search" || arg == "--audio" || arg == "--autoplay" || arg == "--size" ||
        arg == "--eval") {
      // Skips this option's value, so a value beginning with "-", such as a query "-x", is not
      // taken for an unknown option.
      ++i;
      continue;
    }
    if (arg.starts_with("-")) out.usage_error = "unknown option " + arg;
  }
  // Only --search is required to have a value; a trailing --audio or --size just leaves its field
  // empty. The begin offset keeps find inside the vector when args is empty.
  if (!out.usage_error &&
      std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), std::string("--search")) !=
          args.end() &&
      !out.search) {
    out.usage_error = "--search needs a query";
  }
  return out;
}

std::string help_text() {
  std::string text =
      "Usage: lumara [--setup | --check | --search QUERY | --audio ID]\n"
      "\n"
      "Lumara reads the Qur'an offline: the Arabic text ayah by ayah or as the pages of the\n"
      "Madinah mushaf, with tajweed colours, a translation, search and recitations.\n"
      "Without arguments it opens its window.\n"
      "\n"
      "Command-line modes (no display needed):\n"
      "  --setup          import the shipped data into the reader's database; prints one\n"
      "                   JSON progress line per step on standard output\n"
      "  --check          the same, after SQLite's integrity check of the database and a\n"
      "                   digest check of every page font\n"
      "  --search QUERY   import what is missing, then search the Arabic text and the\n"
      "                   translation for QUERY and print the result as JSON\n"
      "  --audio ID       download the recitation of reciter ID\n"
      "  -h, --help       show this help and exit\n"
      "      --version    show the version and exit\n"
      "\n"
      "Environment:\n"
      "  XDG_DATA_HOME     the reader's database, fonts and recitations are kept in\n"
      "                    $XDG_DATA_HOME/";
  text += kBundleId;
  text +=
      "\n"
      "                    (default ~/.local/share/";
  text += kBundleId;
  text +=
      ")\n"
      "  LUMARA_RESOURCES  folder whose data/ holds the shipped data (default: share/lumara\n"
      "                    beside the program's bin folder)\n"
      "  QURAN_DEBUG       when set, diagnostic lines go to standard error\n"
      "\n"
      "Exit status: 0 on success, 1 when a mode fails.\n"
      "See lumara(1) for the diagnostic arguments.\n";
  return text;
}

std::string version_text() {
  return std::string("Lumara ") + LUMARA_VERSION + "\n";
}

// Splits at the first colon, so "2:255:1" fails because its ayah part "255:1" is not all digits.
// No range is checked, so "0:0" gives {0, 0}.
std::optional<Place> parse_autoplay(std::string_view value) {
  const auto colon = value.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto surah = decimal<unsigned>(value.substr(0, colon));
  auto ayah = decimal<unsigned>(value.substr(colon + 1));
  if (!surah || !ayah) return std::nullopt;
  return Place{*surah, *ayah};
}

std::optional<Size> parse_size(std::string_view value) {
  const auto x = value.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto width = decimal<int>(value.substr(0, x));
  auto height = decimal<int>(value.substr(x + 1));
  // The int reader accepts a sign, so this check is what rejects "-5x5"; "0x600" splits into "0"
  // and "600" and is rejected for its zero width.
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return Size{*width, *height};
}

}  // namespace lumara
