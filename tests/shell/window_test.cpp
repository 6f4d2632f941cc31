// The real window under a display (the test runs under Xvfb): the page served from
// memory, both forms of the font scheme, command replies from the main loop and from
// workers, events, and captures. Scripts run in the page and hand their findings back
// through the command channel itself, so every check crosses the real bridge.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/bridge.h"
#include "core/paths.h"
#include "shell/gtk_shell.h"
#include "support/fixtures.h"
#include "support/page_runner.h"

namespace lumara {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTestPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; "
    "connect-src 'self' mushaf: http://mushaf.localhost; font-src 'self' mushaf: "
    "http://mushaf.localhost";

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int argc = 0;
    char** argv = nullptr;
    ASSERT_TRUE(GtkShell::init(&argc, &argv))
        << "the window tests need a display (run under xvfb-run)";
    scratch = new testing::ScratchDir();
    setenv("XDG_DATA_HOME", scratch->path().c_str(), 1);
    // The fonts come from the data folder, but the paths resolve only with a resource
    // folder, which a test program has none of beside it.
    setenv("LUMARA_RESOURCES", scratch->path().c_str(), 1);
    fonts = scratch->path() / "app.lumara.reader" / "mushaf" / "fonts";
    std::filesystem::create_directories(fonts);
    std::ofstream(fonts / "p1.woff2", std::ios::binary) << font_bytes();

    pool = new TaskPool(2);
    bridge = new Bridge(*pool);
    page_runner.register_report(*bridge);
    bridge->sync("ordered", {}, []() -> Result<Json> {
      return Json{{"zeta", 1}, {"alpha", 2}, {"mu", Json{{"y", 1}, {"b", 2}}}};
    });
    bridge->sync("fails", {}, []() -> Result<Json> {
      return fail(CoreError::coded(ErrorCode::UnknownReciter, "nobody"));
    });
    bridge->task("on_worker", {"echo"}, [](const std::string& echo, Bridge::Complete done) {
      std::this_thread::sleep_for(20ms);
      done(Json{{"echo", echo}, {"main", false}});
    });

    // Sends progress events from its worker, then answers.
    bridge->task("progress_then_answer", {"count"}, [](std::int64_t count, Bridge::Complete done) {
      for (std::int64_t i = 1; i <= count; ++i) {
        shell->emit("audio://progress", Json{{"reciter", "r"}, {"done", i}});
      }
      done(Json(true));
    });

    WindowConfig config = default_window_config();
    config.content_security_policy = kTestPolicy;
    shell = new GtkShell(config);
    shell->open(*bridge);
    // The page is ready once a script in it can report from the app origin.
    // A script that lands in the blank document before it never answers.
    ready = run_page(
                "if (location.href !== 'app://localhost/index.html' || document.readyState !== "
                "'complete')"
                "  await new Promise(() => {});"
                "return location.href;",
                true)
                .value_or(Json()) == "app://localhost/index.html";
  }

  static void TearDownTestSuite() {
    delete shell;
    delete bridge;
    delete pool;
    delete scratch;
  }

  void SetUp() override { ASSERT_TRUE(ready) << "the page did not load"; }

  static std::string font_bytes() {
    std::string bytes = "wOF2";
    for (int i = 0; i < 60; ++i) bytes.push_back(static_cast<char>(i * 7));
    return bytes;
  }

  // Runs `body` in the page (see PageRunner), giving it 20 seconds.
  static std::optional<Json> run_page(const std::string& body, bool retry = false,
                                      const std::function<void()>& after_sending = {}) {
    return page_runner.run(*shell, body, retry, 20, after_sending);
  }

  static Json page(const std::string& body) {
    auto out = run_page(body);
    EXPECT_TRUE(out.has_value()) << "no answer from the page for: " << body;
    return out.value_or(Json());
  }

  static inline testing::ScratchDir* scratch = nullptr;
  static inline std::filesystem::path fonts;
  static inline TaskPool* pool = nullptr;
  static inline Bridge* bridge = nullptr;
  static inline GtkShell* shell = nullptr;
  static inline bool ready = false;
  static inline testing::PageRunner page_runner;
  static inline std::optional<Json>& report = page_runner.report;
  static inline std::int64_t& sent = page_runner.sent;
};

// The desktop pairs the window with its menu entry and icon by these names.
TEST_F(WindowTest, WindowCarriesTheAppIdAsProgramAndIconName) {
  EXPECT_STREQ(g_get_prgname(), kBundleId);
  EXPECT_STREQ(gtk_window_get_default_icon_name(), kBundleId);
}

TEST_F(WindowTest, CommandRepliesArriveAsOkErrOrRejection) {
  Json out = page(R"(
    const post = (m) => window.webkit.messageHandlers.lumara.postMessage(m);
    const settle = (p) => p.then((v) => ({resolved: v}), (e) => ({rejected: typeof e === "string" ? e : e.message}));
    return {
      ordered: await settle(post({cmd: "ordered", args: {}})),
      no_args: await settle(post({cmd: "ordered"})),
      fails: await settle(post({cmd: "fails", args: {}})),
      worker: await settle(post({cmd: "on_worker", args: {echo: "سلام"}})),
      refused: await settle(post({cmd: "on_worker", args: {echo: 5}})),
      unknown: await settle(post({cmd: "no_such_command", args: {}})),
      malformed: await settle(post({args: {}})),
    };)");
  EXPECT_EQ(
      out["ordered"],
      (Json{{"resolved", {{"ok", {{"zeta", 1}, {"alpha", 2}, {"mu", {{"y", 1}, {"b", 2}}}}}}}}));
  EXPECT_EQ(out["no_args"], out["ordered"]);
  EXPECT_EQ(
      out["fails"],
      (Json{{"resolved",
             {{"err", {{"code", "unknown_reciter"}, {"detail", "UnknownReciter: nobody"}}}}}}));
  EXPECT_EQ(out["worker"], (Json{{"resolved", {{"ok", {{"echo", "سلام"}, {"main", false}}}}}}));
  EXPECT_EQ(out["refused"]["rejected"],
            "invalid args `echo` for command `on_worker`: expected a string in range, got 5");
  EXPECT_EQ(out["unknown"]["rejected"], "command no_such_command not found");
  EXPECT_TRUE(out["malformed"]["rejected"].is_string());
}

TEST_F(WindowTest, EventsFromAnyThreadReachTheListener) {
  // The listener reports what it got; the event is sent from a worker thread, with
  // text that must survive as it is (Arabic, a line separator) or be repaired
  // (invalid UTF-8).
  // The listener answers under the id after the one its installing script uses.
  run_page(
      "const id = " + std::to_string(sent + 2) +
      ";"
      "window.__lumaraEvent = (name, payload) => window.webkit.messageHandlers.lumara.postMessage("
      "{cmd: 'report', args: {id, text: JSON.stringify({name, payload})}}); return null;");
  ++sent;
  report.reset();
  const Json payload{
      {"source", "ٱلْحَمْدُ لِلَّهِ"}, {"line", "a\u2028b</script>"}, {"bad", "x\xff"}, {"n", 3}};
  std::thread([&] { shell->emit("setup://progress", payload); }).join();
  page_runner.await_report(20);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ((*report)["name"], "setup://progress");
  EXPECT_EQ((*report)["payload"]["source"], payload["source"]);
  EXPECT_EQ((*report)["payload"]["line"], payload["line"]);
  EXPECT_EQ((*report)["payload"]["bad"], "x\xEF\xBF\xBD");
  EXPECT_EQ((*report)["payload"]["n"], 3);
}

// Streams from several threads at once: every player state arrives, in order, and each
// reciter's progress ends at its last value; the final event comes after all of them.
TEST_F(WindowTest, EventStreamsKeepEveryStateAndTheLatestProgress) {
  constexpr int kEach = 400;
  std::vector<std::thread> threads;
  const auto out =
      run_page(R"(
    const got = {states: [[], []], progress: {}};
    const app = window.__lumaraEvent;
    return await new Promise((resolve) => {
      window.__lumaraEvent = (name, payload) => {
        if (name === "player://state") got.states[payload.lane].push(payload.seq);
        if (name === "audio://progress") got.progress[payload.reciter] = payload.done;
        if (name === "setup://waiting") {
          window.__lumaraEvent = app;
          resolve(got);
        }
      };
    });)",
               false, [&] {
                 for (int t = 0; t < 2; ++t) {
                   threads.emplace_back([t] {
                     for (int i = 0; i < kEach; ++i) {
                       shell->emit("player://state", Json{{"lane", t}, {"seq", i}});
                       shell->emit("audio://progress",
                                   Json{{"reciter", "r" + std::to_string(t)}, {"done", i}});
                     }
                   });
                 }
                 for (auto& thread : threads) thread.join();
                 shell->emit("setup://waiting", Json{{"folder", "/x"}});
               });
  ASSERT_TRUE(out.has_value());
  Json every = Json::array();
  for (int i = 0; i < kEach; ++i) every.push_back(i);
  EXPECT_EQ((*out)["states"][0], every);
  EXPECT_EQ((*out)["states"][1], every);
  EXPECT_EQ((*out)["progress"].size(), 2u);
  EXPECT_EQ((*out)["progress"]["r0"], kEach - 1);
  EXPECT_EQ((*out)["progress"]["r1"], kEach - 1);
}

// A command that sends events and then answers: the page has them all when the
// answer arrives.
TEST_F(WindowTest, AnAnswerComesAfterTheEventsSentBeforeIt) {
  Json out = page(R"(
    let last = 0;
    const app = window.__lumaraEvent;
    window.__lumaraEvent = (name, payload) => {
      if (name === "audio://progress") last = payload.done;
    };
    const post = (m) => window.webkit.messageHandlers.lumara.postMessage(m);
    const answer = await post({cmd: "progress_then_answer", args: {count: 300}});
    const seen = last;
    window.__lumaraEvent = app;
    return {answer, seen};)");
  EXPECT_EQ(out, (Json{{"answer", {{"ok", true}}}, {"seen", 300}}));
}

TEST_F(WindowTest, AppSchemeServesTheEmbeddedDocument) {
  Json out = page(R"(
    const probe = async (url) => {
      const r = await fetch(url);
      return {status: r.status, type: r.headers.get("content-type"), csp: r.headers.get("content-security-policy"),
              size: (await r.arrayBuffer()).byteLength};
    };
    return {index: await probe("/index.html"), root: await probe("app://localhost/"),
            missing: await probe("/no/such/file.js"), dots: await probe("/assets/../index.html")};)");
  EXPECT_EQ(out["index"]["status"], 200);
  EXPECT_EQ(out["index"]["type"], "text/html; charset=utf-8");
  EXPECT_EQ(out["index"]["csp"], kTestPolicy);
  EXPECT_GT(out["index"]["size"].get<int>(), 0);
  EXPECT_EQ(out["root"], out["index"]);
  EXPECT_EQ(out["missing"]["status"], 404);
  EXPECT_EQ(out["missing"]["size"], 0);
  // The URL parser resolves the dots before the request is made.
  EXPECT_EQ(out["dots"]["status"], 200);
}

// A missing font is a bare 404 without an Access-Control-Allow-Origin header, so the
// page (another origin) sees only a failed load; a found one shows its headers.
TEST_F(WindowTest, MushafSchemeAnswersBothAddressForms) {
  Json out = page(R"(
    const probe = async (url) => {
      try {
        const r = await fetch(url);
        const body = new Uint8Array(await r.arrayBuffer());
        return {status: r.status, type: r.headers.get("content-type"), cache: r.headers.get("cache-control"),
                origin: r.headers.get("access-control-allow-origin"), size: body.length,
                head: String.fromCharCode(...body.slice(0, 4))};
      } catch (e) {
        return "failed";
      }
    };
    const out = {};
    for (const url of ["mushaf://localhost/p1.woff2", "http://mushaf.localhost/p1.woff2",
                       "mushaf://localhost/fonts/p1.woff2", "http://MUSHAF.localhost/a/b/p1.woff2",
                       "mushaf://localhost/p2.woff2", "mushaf://localhost/p605.woff2", "mushaf://localhost/p0.woff2",
                       "mushaf://localhost/p007.woff2", "mushaf://localhost/.woff2", "mushaf://localhost/p1.ttf",
                       "http://mushaf.localhost/p605.woff2"]) {
      out[url] = await probe(url);
    }
    return out;)");
  ASSERT_FALSE(out.contains("thrown")) << out.dump();
  // Access-Control-Allow-Origin is not among the headers a script may read.
  const Json found{{"status", 200},
                   {"type", "font/woff2"},
                   {"cache", "public, max-age=31536000, immutable"},
                   {"origin", nullptr},
                   {"size", font_bytes().size()},
                   {"head", "wOF2"}};
  for (const char* url :
       {"mushaf://localhost/p1.woff2", "http://mushaf.localhost/p1.woff2",
        "mushaf://localhost/fonts/p1.woff2", "http://MUSHAF.localhost/a/b/p1.woff2"}) {
    EXPECT_EQ(out[url], found) << url;
  }
  for (const char* url :
       {"mushaf://localhost/p2.woff2", "mushaf://localhost/p605.woff2",
        "mushaf://localhost/p0.woff2", "mushaf://localhost/p007.woff2", "mushaf://localhost/.woff2",
        "mushaf://localhost/p1.ttf", "http://mushaf.localhost/p605.woff2"}) {
    EXPECT_EQ(out[url], "failed") << url;
  }
}

TEST_F(WindowTest, PolicyFromTheHeaderIsInForce) {
  // The page's policy comes only from the response header; a connection outside its
  // connect-src is refused by the policy itself, before any network.
  Json out = page(R"(
    const violation = new Promise((resolve) => document.addEventListener("securitypolicyviolation",
        (e) => resolve({directive: e.violatedDirective, blocked: e.blockedURI}), {once: true}));
    const fetched = await fetch("https://example.org/x").then(() => "fetched", () => "failed");
    return {fetched, violation: await violation};)");
  EXPECT_EQ(out["fetched"], "failed");
  EXPECT_EQ(out["violation"]["directive"], "connect-src");
  EXPECT_EQ(out["violation"]["blocked"], "https://example.org/x");
}

TEST_F(WindowTest, CaptureWritesAPngOrReportsWhyNot) {
  const auto file = scratch->path() / "shot.png";
  std::optional<Result<void>> outcome;
  shell->capture_png(file, [&](Result<void> r) {
    outcome = std::move(r);
    gtk_main_quit();
  });
  if (!outcome) gtk_main();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->has_value()) << outcome->error().detail();
  std::ifstream in(file, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));

  outcome.reset();
  shell->capture_png(scratch->path() / "no" / "such" / "folder.png", [&](Result<void> r) {
    outcome = std::move(r);
    gtk_main_quit();
  });
  if (!outcome) gtk_main();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error().code(), ErrorCode::Io);
}

}  // namespace
}  // namespace lumara
