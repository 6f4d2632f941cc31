// The address rules of the window, without a display.
#include <gtest/gtest.h>

#include "shell/assets.h"
#include "shell/routing.h"

namespace lumara {
namespace {

// The scheme and host match case-insensitively, and the query and fragment are dropped. An empty
// path maps to index.html. Percent escapes are decoded, and doubled slashes collapse. Any dot
// segment, even an encoded one, is refused, as is a decoded NUL, a malformed or truncated escape,
// any host but exactly localhost, and the form without "//".
TEST(AppAssetPath, MapsAddressesToEmbeddedPaths) {
  const struct {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"app://localhost/index.html", "index.html"},
      {"app://localhost/", "index.html"},
      {"app://localhost", "index.html"},
      {"APP://LocalHost/assets/x.js?v=2#top", "assets/x.js"},
      {"app://localhost/fonts/licenses/OFL%20Amiri.txt", "fonts/licenses/OFL Amiri.txt"},
      {"app://localhost//index.html", "index.html"},
      {"app://localhost/a/%2e%2e/index.html", std::nullopt},
      {"app://localhost/../index.html", std::nullopt},
      {"app://localhost/x%00.js", std::nullopt},
      {"app://localhost/x%zz.js", std::nullopt},
      {"app://localhost/x%4", std::nullopt},
      {"app://elsewhere/index.html", std::nullopt},
      {"app://localhost.evil/index.html", std::nullopt},
      {"app:index.html", std::nullopt},
      {"mushaf://localhost/index.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(app_asset_path(c.uri), c.path) << c.uri;
}

TEST(AppResponse, ServesEmbeddedFilesWithTypeAndPolicy) {
  // The root address is served as index.html with status 200 and a pointer to its table entry.
  const AppResponse index = app_response("app://localhost/", "default-src 'self'");
  ASSERT_EQ(index.status, 200);
  ASSERT_NE(index.asset, nullptr);
  EXPECT_EQ(std::string(index.asset->path), "index.html");
  const auto header = [](const AppResponse& r,
                         std::string_view name) -> std::optional<std::string> {
    for (const auto& [key, value] : r.headers) {
      if (key == name) return value;
    }
    return std::nullopt;
  };
  EXPECT_EQ(header(index, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(header(index, "Content-Security-Policy"), "default-src 'self'");
  // An empty policy string adds no policy header at all.
  EXPECT_EQ(header(app_response("app://localhost/", ""), "Content-Security-Policy"), std::nullopt);

  // Every embedded file is reachable by its own address, and only HTML carries the policy.
  for (const EmbeddedAsset& asset : embedded_assets()) {
    const AppResponse r = app_response(std::string("app://localhost/") + asset.path, "p");
    // Compares addresses: the response points at the table entry itself.
    EXPECT_EQ(r.asset, &asset) << asset.path;
    EXPECT_EQ(header(r, "Content-Type"), asset.mime) << asset.path;
    // The policy header appears exactly when the MIME type starts with text/html.
    EXPECT_EQ(header(r, "Content-Security-Policy").has_value(),
              std::string_view(asset.mime).starts_with("text/html"))
        << asset.path;
  }

  const AppResponse missing = app_response("app://localhost/missing.js", "p");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.asset, nullptr);
  // A miss gives a 404 with no asset and no headers, not even a content type.
  EXPECT_TRUE(missing.headers.empty());
}

TEST(EmbeddedAssets, AreSortedAndHaveTheDocument) {
  const auto table = embedded_assets();
  ASSERT_FALSE(table.empty());
  for (size_t i = 1; i < table.size(); ++i) {
    // Strictly less than, so the table is also free of duplicate paths.
    EXPECT_LT(std::string_view(table[i - 1].path), std::string_view(table[i].path));
  }
  const EmbeddedAsset* index = find_asset("index.html");
  ASSERT_NE(index, nullptr);
  // The entry's size is read through a pointer and must be non-zero for the document.
  EXPECT_GT(*index->size, 0u);
  EXPECT_EQ(find_asset("nope.html"), nullptr);
  // The empty path finds nothing, so it does not fall back to index.html the way an address does.
  EXPECT_EQ(find_asset(""), nullptr);
}

// Stay requires the app scheme with host exactly localhost and no port. The query or fragment may
// vary. External covers only http, https in any case, and mailto. Every other scheme, the font
// scheme included, and text with no scheme are blocked.
TEST(Navigation, StaysHomeOpensWebAndMailOutsideBlocksTheRest) {
  const struct {
    const char* uri;
    Navigation verdict;
  } cases[] = {
      {"app://localhost/index.html", Navigation::Stay},
      {"app://localhost", Navigation::Stay},
      {"app://localhost?x", Navigation::Stay},
      {"app://LOCALHOST/#/search", Navigation::Stay},
      {"app://localhost.example.org/", Navigation::Block},
      {"app://localhost:8080/", Navigation::Block},
      {"app://other/", Navigation::Block},
      {"https://tanzil.net/docs", Navigation::External},
      {"HTTP://example.org", Navigation::External},
      {"mailto:someone@example.org", Navigation::External},
      {"file:///etc/passwd", Navigation::Block},
      {"javascript:alert(1)", Navigation::Block},
      {"data:text/html,hi", Navigation::Block},
      {"about:blank", Navigation::Block},
      {"mushaf://localhost/p1.woff2", Navigation::Block},
      {"ftp://example.org/", Navigation::Block},
      {"no-scheme", Navigation::Block},
      {"", Navigation::Block},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_navigation(c.uri), c.verdict) << c.uri;
}

TEST(CommandMessage, ParsesCallsAndRefusesMalformedOnes) {
  // `cmd` must be a string. Missing `args` becomes an empty object, and non-object `args` pass
  // through unchanged. A non-object message, a missing or non-string `cmd`, or null yields an
  // error string instead.
  auto ok = parse_command_message(Json{{"cmd", "ayat"}, {"args", {{"surah", 2}}}});
  ASSERT_TRUE(std::holds_alternative<CommandMessage>(ok));
  EXPECT_EQ(std::get<CommandMessage>(ok).cmd, "ayat");
  EXPECT_EQ(std::get<CommandMessage>(ok).args, (Json{{"surah", 2}}));

  auto bare = parse_command_message(Json{{"cmd", "status"}});
  ASSERT_TRUE(std::holds_alternative<CommandMessage>(bare));
  EXPECT_EQ(std::get<CommandMessage>(bare).args, Json::object());

  // Arguments that are not an object reach the bridge, which refuses them by name.
  auto list = parse_command_message(Json{{"cmd", "status"}, {"args", Json::array()}});
  ASSERT_TRUE(std::holds_alternative<CommandMessage>(list));
  EXPECT_TRUE(std::get<CommandMessage>(list).args.is_array());

  for (const Json& bad : {Json("status"), Json::object(), Json{{"cmd", 3}}, Json(nullptr)}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(parse_command_message(bad))) << bad.dump();
  }
}

TEST(Replies, WrapValuesAndErrors) {
  EXPECT_EQ(command_reply_text(Reply::ok(nullptr)), R"({"ok":null})");
  // Key order of the value is kept as inserted, "b" before "a".
  EXPECT_EQ(command_reply_text(Reply::ok(Json{{"b", 1}, {"a", 2}})), R"({"ok":{"b":1,"a":2}})");
  // Raw JSON text is spliced in as it stands, not parsed and re-dumped.
  EXPECT_EQ(command_reply_text(Reply::ok(RawJson{R"([{"b":1,"a":"x"}])"})),
            R"({"ok":[{"b":1,"a":"x"}]})");
  // An error reply nests its code name and detail under "err" in place of "ok".
  EXPECT_EQ(command_reply_text(Reply::error(CoreError::invalid("bad range"))),
            R"({"err":{"code":"invalid","detail":"bad range"}})");
}

// The name is emitted as a quoted JSON string and the payload as dumped JSON. The expectation
// shows the closing script tag left as it is, with only the quote escaped.
TEST(EventScript, QuotesNameAndPayload) {
  EXPECT_EQ(
      event_script("player://state", Json{{"index", 0}, {"text", "\"</script>"}}),
      R"(window.__lumaraEvent && window.__lumaraEvent("player://state", {"index":0,"text":"\"</script>"}))");
  // Invalid UTF-8 is replaced rather than thrown on.
  EXPECT_EQ(event_script("e", Json("\xff")),
            "window.__lumaraEvent && window.__lumaraEvent(\"e\", \"\xEF\xBF\xBD\")");
}

}  // namespace
}  // namespace lumara
