/*
 * Turns a requested font path into a file in the app's font folder and serves it with year-long,
 * immutable cache headers. A path it does not recognise, or a file it cannot read, yields the
 * response as default-constructed.
 */
#include "core/font_scheme.h"

#include <fstream>
#include <iterator>

#include "core/paths.h"

namespace lumara {

// Only the last path segment counts. It must be "header", "bismillah", or 'p' followed by one to
// three digits with no leading zero, giving a page from 1 to 604. So "x/p12.woff2" gives "p12",
// while "p012" and "p605" are refused, and no other file name can be reached.
std::optional<std::string> font_stem(std::string_view path) {
  const auto slash = path.rfind('/');
  std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  constexpr std::string_view kSuffix = ".woff2";
  if (!segment.ends_with(kSuffix)) return std::nullopt;
  const std::string_view stem = segment.substr(0, segment.size() - kSuffix.size());
  if (stem == "header" || stem == "bismillah") return std::string(stem);
  if (stem.size() < 2 || stem.size() > 4 || stem[0] != 'p' || stem[1] == '0') return std::nullopt;
  int page = 0;
  for (const char c : stem.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    page = page * 10 + (c - '0');
  }
  if (page < 1 || page > 604) return std::nullopt;
  return std::string(stem);
}

FontResponse serve_font(std::string_view path) {
  FontResponse response;
  const auto stem = font_stem(path);
  if (!stem) return response;
  // The folder is resolved on each request.
  const auto paths = resolve_app_paths();
  if (!paths) return response;
  std::ifstream in(paths->fonts_dir / (*stem + ".woff2"), std::ios::binary);
  if (!in) return response;
  std::vector<std::uint8_t> body{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
  // A read error discards the partial body and returns the default response.
  if (in.bad()) return response;
  response.status = 200;
  response.headers = {{"Content-Type", "font/woff2"},
                      {"Cache-Control", "public, max-age=31536000, immutable"},
                      {"Access-Control-Allow-Origin", "*"}};
  response.body = std::move(body);
  return response;
}

}  // namespace lumara
