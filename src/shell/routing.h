// What the web view may load and where the page's addresses lead. Pure functions,
// free of GTK, so that the rules can be tested on their own.
//
// Threads: any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/bridge.h"
#include "shell/assets.h"

namespace lumara {

inline constexpr std::string_view kAppOrigin = "app://localhost";
inline constexpr std::string_view kStartUri = "app://localhost/index.html";

// The embedded file an app:// address names: "app://localhost/" and
// "app://localhost" give "index.html"; query and fragment are dropped and
// %-escapes decoded. nullopt for another host, a malformed escape, a NUL, or a
// ".." segment.
std::optional<std::string> app_asset_path(std::string_view uri);

struct AppResponse {
  int status = 404;
  std::vector<std::pair<std::string, std::string>> headers;  // none on 404
  const EmbeddedAsset* asset = nullptr;                      // null on 404
};

// The answer to an app:// request. HTML documents carry `csp` as their
// Content-Security-Policy header when it is not empty.
AppResponse app_response(std::string_view uri, std::string_view csp);

// What happens to a navigation of the web view.
enum class Navigation : std::uint8_t {
  Stay,      // the embedded document: load it in the view
  External,  // http, https, mailto: the system's handler opens it, the view stays
  Block,     // anything else: nothing happens
};

Navigation classify_navigation(std::string_view uri);

// {"ok": value} or {"err": {code, detail}} as JSON text; a refusal has no JSON form
// (the page gets it as a rejected promise with the plain text). A result that came as
// JSON text is put in as it is.
std::string command_reply_text(const Reply& reply);

// A call from the page: {cmd: text, args: object (missing means {})}.
struct CommandMessage {
  std::string cmd;
  Json args;
};
// The call, or the text the page's promise is rejected with.
std::variant<CommandMessage, std::string> parse_command_message(const Json& message);

// Serialises for the page. Invalid UTF-8 in strings is replaced rather than thrown on.
std::string to_script_json(const Json& value);

// window.__lumaraEvent && window.__lumaraEvent(<name>, <payload>)
std::string event_script(const std::string& name, const Json& payload);

}  // namespace lumara
