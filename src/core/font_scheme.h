// The `mushaf` URL scheme: serves the page, header and basmalah fonts extracted at
// setup. Only the last path segment counts, so mushaf://localhost/p1.woff2 and
// http://mushaf.localhost/p1.woff2 are the same request.
//
// Threads: called on the shell's thread for scheme requests (the main loop).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumara {

struct FontResponse {
  int status = 404;
  std::vector<std::pair<std::string, std::string>> headers;  // none on 404
  std::vector<std::uint8_t> body;                            // empty on 404
};

// "header", "bismillah", or "p1".."p604" without leading zeros; nullopt otherwise.
std::optional<std::string> font_stem(std::string_view path);

// Resolves the paths anew and reads the file whole; every failure is a bare 404.
FontResponse serve_font(std::string_view path);

}  // namespace lumara
