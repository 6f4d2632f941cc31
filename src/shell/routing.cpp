#include "shell/routing.h"

#include <algorithm>
#include <cctype>

namespace lumara {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // A non-hex character gives -1, which percent_decode treats as a malformed escape.
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A '%' needs two characters after it: "ab%4" (i 2, size 4) fails, while "%41" decodes to 'A'.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "%2F" gives 2*16+15 = 47, '/', which the ".." check below then treats as a
    // separator.
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The scheme of an absolute address, lower-cased; empty when there is none.
std::string scheme_of(std::string_view uri) {
  const auto colon = uri.find(':');
  // A colon at the start means no scheme, so such a text is never classed as an absolute address.
  if (colon == std::string_view::npos || colon == 0) return {};
  const auto scheme = uri.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  for (const char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  return lower(scheme);
}

bool is_html(const EmbeddedAsset& asset) {
  return std::string_view(asset.mime).starts_with("text/html");
}

}  // namespace

std::optional<std::string> app_asset_path(std::string_view uri) {
  if (scheme_of(uri) != "app") return std::nullopt;
  // Skips "app:"; the scheme was just found to be exactly those three letters, in any case.
  std::string_view rest = uri.substr(4);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  const auto end_of_host = rest.find_first_of("/?#");
  if (lower(rest.substr(0, end_of_host)) != "localhost") return std::nullopt;
  rest = end_of_host == std::string_view::npos ? std::string_view{} : rest.substr(end_of_host);
  // Query and fragment are cut off before decoding, so an encoded "%3F" stays part of the path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  while (rest.starts_with('/')) rest.remove_prefix(1);
  auto path = percent_decode(rest);
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  // The table has no such names, but a decoded ".." must never mean anything.
  for (size_t start = 0; start <= path->size();) {
    const auto slash = path->find('/', start);
    const auto segment = std::string_view(*path).substr(start, slash - start);
    if (segment == "..") return std::nullopt;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (path->empty()) return std::string("index.html");
  return path;
}

AppResponse app_response(std::string_view uri, std::string_view csp) {
  AppResponse response;
  const auto path = app_asset_path(uri);
  // An unknown or refused address returns the default response with no asset.
  if (!path) return response;
  const EmbeddedAsset* asset = find_asset(*path);
  if (asset == nullptr) return response;
  response.status = 200;
  response.asset = asset;
  response.headers.emplace_back("Content-Type", asset->mime);
  // The document is rebuilt into every new program; nothing may be kept across runs.
  response.headers.emplace_back("Cache-Control", "no-cache");
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // The policy goes only on HTML documents, and only when one was given.
  if (is_html(*asset) && !csp.empty())
    response.headers.emplace_back("Content-Security-Policy", csp);
  return response;
}

Navigation classify_navigation(std::string_view uri) {
  const auto scheme = scheme_of(uri);
  if (scheme == "http" || scheme == "https" || scheme == "mailto") return Navigation::External;
  if (scheme == "app") {
    // Only the document's own origin: "app://localhost" then a path, query or end.
    const std::string head = lower(uri.substr(0, kAppOrigin.size()));
    if (head == kAppOrigin &&
        (uri.size() == kAppOrigin.size() ||
         std::string_view("/?#").find(uri[kAppOrigin.size()]) != std::string_view::npos)) {
      return Navigation::Stay;
    }
  }
  return Navigation::Block;
}

std::string command_reply_text(const Reply& reply) {
  if (reply.kind == Reply::Kind::Error) return "{\"err\":" + to_script_json(reply.value) + "}";
  // A raw reply's text is placed verbatim, so it must already be JSON.
  return "{\"ok\":" + (reply.raw ? reply.text : to_script_json(reply.value)) + "}";
}

std::variant<CommandMessage, std::string> parse_command_message(const Json& message) {
  if (!message.is_object()) return std::string("a command call must be an object {cmd, args}");
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string())
    return std::string("a command call needs a text `cmd`");
  CommandMessage out{cmd->get<std::string>(), Json::object()};
  // A missing or null `args` leaves the empty object.
  if (const auto args = message.find("args"); args != message.end() && !args->is_null())
    out.args = *args;
  return out;
}

std::string to_script_json(const Json& value) {
  // Compact output; invalid UTF-8 is replaced instead of making dump throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string event_script(const std::string& name, const Json& payload) {
  // The name is quoted as a JSON string so any character in it is escaped within the script.
  const std::string quoted = to_script_json(Json(name));
  return "window.__lumaraEvent && window.__lumaraEvent(" + quoted + ", " + to_script_json(payload) +
         ")";
}

}  // namespace lumara
