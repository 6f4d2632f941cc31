// Runs scripts in the real window and waits for what they report: for the window tests
// and the window benchmarks. A script's body runs as an async function in the page;
// what it resolves to (or {"thrown": message}) comes back through the command channel
// itself, as the command "report" {id, text}. Only the answer to the script sent last
// counts; a late answer to an earlier one is dropped.
//
// Threads: everything here runs on the main thread, which spins the GTK main loop
// while it waits.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/bridge.h"
#include "shell/gtk_shell.h"

namespace lumara::testing {

class PageRunner {
 public:
  // Registers "report" on `bridge`; `on_report` runs when an awaited answer arrives.
  void register_report(Bridge& bridge, std::function<void()> on_report = {}) {
    bridge.sync("report", {"id", "text"},
                [this, on_report](std::int64_t id, const std::string& text) -> Result<Json> {
                  if (id != sent) return nullptr;
                  if (on_report) on_report();
                  report = Json::parse(text, nullptr, false);
                  if (gtk_main_level() > 0) gtk_main_quit();
                  return nullptr;
                });
  }

  // Runs `body` in `shell`'s page and returns what it reported, or nothing after
  // `limit_s` seconds. With `retry`, the script is sent again every 200 ms until the
  // page answers, for the time before the document has loaded. `after_sending` runs
  // once the script is on its way, before the wait for its answer.
  std::optional<Json> run(GtkShell& shell, const std::string& body, bool retry, int limit_s,
                          const std::function<void()>& after_sending = {}) {
    const std::string script =
        "(async () => { const post = (m) => window.webkit.messageHandlers.lumara.postMessage(m);"
        "  let out; try { out = await (async () => {" +
        body +
        "})(); } catch (e) { out = {thrown: String(e && e.message || e)}; }"
        "  post({cmd: 'report', args: {id: " +
        std::to_string(++sent) + ", text: JSON.stringify(out === undefined ? null : out)}}); })()";
    report.reset();
    shell.eval(script);
    if (after_sending) after_sending();
    struct Resend {
      GtkShell* shell;
      std::string script;
    };
    guint again = 0;
    if (retry) {
      again = g_timeout_add_full(
          G_PRIORITY_DEFAULT, 200,
          [](gpointer data) -> gboolean {
            auto* resend = static_cast<Resend*>(data);
            resend->shell->eval(resend->script);
            return G_SOURCE_CONTINUE;
          },
          new Resend{&shell, script}, [](gpointer data) { delete static_cast<Resend*>(data); });
    }
    auto answer = await_report(limit_s);
    if (again != 0) g_source_remove(again);
    return answer;
  }

  // Spins the main loop until the answer to the script sent last arrives, or `limit_s`
  // seconds pass; returns it, or nothing.
  std::optional<Json> await_report(int limit_s) {
    const guint limit = g_timeout_add_seconds(
        limit_s,
        [](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_main();
    g_source_remove(limit);
    return report;
  }

  std::optional<Json> report;  // the last awaited answer
  std::int64_t sent = 0;       // the id of the script sent last
};

}  // namespace lumara::testing
