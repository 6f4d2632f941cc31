#include "core/cli_args.h"

#include <algorithm>
#include <charconv>

namespace lumara {
namespace {

std::optional<std::string> value_after(const std::vector<std::string>& args, std::string_view flag) {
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
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

CliArgs parse_cli_args(const std::vector<std::string>& args) {
  CliArgs out;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--setup") out.setup = true;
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
    if (arg == "--setup" || arg == "--check" || arg == "--automation") continue;
    if (arg == "--search" || arg == "--audio" || arg == "--autoplay" || arg == "--size" ||
        arg == "--eval") {
      ++i;
      continue;
    }
    if (arg.starts_with("-")) out.usage_error = "unknown option " + arg;
  }
  if (!out.usage_error &&
      std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), std::string("--search")) !=
          args.end() &&
      !out.search) {
    out.usage_error = "--search needs a query";
  }
  return out;
}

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
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return Size{*width, *height};
}

}  // namespace lumara
