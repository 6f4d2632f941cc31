// How many events per second the window takes: worker threads fire events through the
// shell into the real window (the app's own document, whose listeners run) while the
// page draws a frame on every display refresh. Prints, per case, the events fired per
// second until the page has seen the last one of each thread, what the page received,
// and how many frames it drew meanwhile.
//
// Cases:
//  - progress: 4 threads, each one reciter's "audio://progress" {reciter, done, total,
//    state} as fast as it can; done when the page has seen done == total for all four.
//  - state: 2 threads, each a run of "player://state" {lane, seq}; none may be lost, so
//    done when the page has seen every seq of both lanes (it checks the order too).
//  - paced: as progress, but each thread sends at a steady rate for two seconds, 2,000
//    and 8,000 events a second in all: does the window keep drawing, and keep up?
//
// Usage (needs a display; no core or store is used, the page's commands go unanswered):
//   xvfb-run -a -s "-screen 0 1280x860x24" build/bench/window_events [events per thread]
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/bridge.h"
#include "core/tasks.h"
#include "shell/gtk_shell.h"
#include "support/page_runner.h"

namespace {

using namespace lumara;
using Clock = std::chrono::steady_clock;

GtkShell* g_shell = nullptr;
Clock::time_point g_reported;

testing::PageRunner g_page;

// Progress event `i` of `n` of thread `thread`'s reciter, as a download lane sends it.
void send_progress(GtkShell& shell, int thread, int i, int n) {
  shell.emit("audio://progress", Json{{"reciter", "r" + std::to_string(thread)},
                                      {"done", i},
                                      {"total", n},
                                      {"bytes", i * 4096},
                                      {"state", "downloading"}});
}

// Runs `body` in the page (see PageRunner); nothing after `limit_s` seconds.
std::optional<Json> run_page(const std::string& body, bool retry, int limit_s,
                             const std::function<void()>& after_sending = {}) {
  return g_page.run(*g_shell, body, retry, limit_s, after_sending);
}

// Counts what reaches the page's event entry point (and still hands it on to the app's
// own listeners), draws a moving box every frame, and resolves once `finished(seen)`
// holds.
std::string listener_script(const std::string& finished) {
  // The `finished` predicate sees `seen`; the page's own listeners still run.
  return R"js(
    const app = window.__lumaraEvent;
    const box = document.body.appendChild(document.createElement("div"));
    box.style.cssText = "position:fixed;left:0;top:0;width:40px;height:40px;background:#c33;z-index:99";
    const seen = {calls: 0, scripts: 0, listenersMs: 0, frames: 0, progress: {}, lanes: {}, outOfOrder: 0};
    let inScript = false;
    const began = performance.now();
    let drawing = true;
    const frame = () => {
      if (!drawing) return;
      seen.frames++;
      box.style.transform = `translateX(${(seen.frames * 7) % 600}px)`;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    return await new Promise((resolve) => {
      const finished = )js" +
         finished + R"js(;
      window.__lumaraEvent = (name, payload) => {
        seen.calls++;
        // A script's microtasks run once it has ended: calls until then came in one script.
        if (!inScript) {
          inScript = true;
          seen.scripts++;
          queueMicrotask(() => (inScript = false));
        }
        if (name === "audio://progress") seen.progress[payload.reciter] = payload.done;
        if (name === "player://state") {
          const last = seen.lanes[payload.lane] ?? -1;
          if (payload.seq !== last + 1) seen.outOfOrder++;
          seen.lanes[payload.lane] = payload.seq;
        }
        const entered = performance.now();
        if (app) app(name, payload);
        seen.listenersMs += performance.now() - entered;
        if (finished(seen)) {
          drawing = false;
          window.__lumaraEvent = app;
          box.remove();
          resolve({...seen, pageMs: performance.now() - began});
        }
      };
    });)js";
}

struct Case {
  const char* name;
  int threads;
  std::string finished;  // a JS predicate over `seen`
  std::function<void(GtkShell&, int thread, int count)> fire;
  int count = 0;  // events per thread; 0: as given on the command line
};

void run_case(const Case& c, int given) {
  const int count = c.count > 0 ? c.count : given;
  std::vector<std::thread> workers;
  Clock::time_point began;
  Clock::time_point fired_all;
  std::atomic<int> left{c.threads};
  const auto out = run_page(listener_script(c.finished), false, 120, [&] {
    began = Clock::now();
    for (int t = 0; t < c.threads; ++t) {
      workers.emplace_back([&, t] {
        c.fire(*g_shell, t, count);
        if (--left == 0) fired_all = Clock::now();
      });
    }
  });
  for (auto& w : workers) w.join();
  if (!out || !out->is_object() || out->contains("thrown")) {
    std::cout << c.name << ": the page did not see every event in 120 s"
              << (out ? " (" + out->dump() + ")" : std::string()) << '\n';
    return;
  }
  const double total_s = std::chrono::duration<double>(g_reported - began).count();
  const double fire_s = std::chrono::duration<double>(fired_all - began).count();
  const int events = c.threads * count;
  const int calls = (*out)["calls"].get<int>();
  const int frames = (*out)["frames"].get<int>();
  const int scripts = (*out)["scripts"].get<int>();
  const double listeners_ms = (*out)["listenersMs"].get<double>();
  std::printf(
      "%-9s %6d events from %d threads: %8.0f events/s taken (last seen after %6.1f ms; fired "
      "in %6.1f ms); page got %6d of them in %5d scripts (app's listeners: %5.1f ms), drew %4d "
      "frames (%5.1f frames/s)%s\n",
      c.name, events, c.threads, events / total_s, total_s * 1000, fire_s * 1000, calls, scripts,
      listeners_ms, frames, frames / total_s,
      (*out)["outOfOrder"].get<int>() == 0 ? "" : " OUT OF ORDER");
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  int gtk_argc = 0;
  char** gtk_argv = nullptr;
  if (!GtkShell::init(&gtk_argc, &gtk_argv)) return 1;
  std::random_device seed;
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("lumara-bench-" + std::to_string(seed()) + std::to_string(seed()));
  std::filesystem::create_directories(scratch);
  setenv("XDG_DATA_HOME", scratch.c_str(), 1);
  setenv("LUMARA_RESOURCES", scratch.c_str(), 1);

  TaskPool pool(1);
  Bridge bridge(pool);
  g_page.register_report(bridge, [] { g_reported = Clock::now(); });
  GtkShell shell(default_window_config());
  g_shell = &shell;
  shell.open(bridge);
  const bool ready =
      run_page(
          "if (location.href !== 'app://localhost/index.html' || document.readyState !== "
          "'complete') await new Promise(() => {});"
          "await new Promise((r) => setTimeout(r, 1000)); return true;",
          true, 30)
          .value_or(Json()) == true;
  if (!ready) {
    std::cerr << "the page did not load\n";
    return 1;
  }

  const Case progress{
      "progress", 4,
      "(s) => [0, 1, 2, 3].every((t) => s.progress['r' + t] === " + std::to_string(count) + ")",
      [](GtkShell& shell, int thread, int n) {
        for (int i = 1; i <= n; ++i) send_progress(shell, thread, i, n);
      }};
  // Each of 4 threads sends `per_thread` progress events a second for two seconds.
  const auto paced = [](const char* name, int per_thread) {
    const int total = 2 * per_thread;
    return Case{
        name, 4,
        "(s) => [0, 1, 2, 3].every((t) => s.progress['r' + t] === " + std::to_string(total) + ")",
        [per_thread](GtkShell& shell, int thread, int n) {
          const auto gap = std::chrono::microseconds(1000000 / per_thread);
          auto next = Clock::now();
          for (int i = 1; i <= n; ++i) {
            send_progress(shell, thread, i, n);
            next += gap;
            std::this_thread::sleep_until(next);
          }
        },
        total};
  };
  const Case paced_2k = paced("paced 2k", 500);
  const Case paced_8k = paced("paced 8k", 2000);
  const Case state{
      "state", 2,
      "(s) => s.lanes[0] === " + std::to_string(count - 1) +
          " && s.lanes[1] === " + std::to_string(count - 1),
      [](GtkShell& shell, int thread, int n) {
        for (int i = 0; i < n; ++i) {
          shell.emit(
              "player://state",
              Json{{"lane", thread}, {"seq", i}, {"state", "playing"}, {"position_ms", i * 10}});
        }
      }};
  for (int round = 0; round < 2; ++round) {
    run_case(progress, count);
    run_case(state, count);
    run_case(paced_2k, count);
    run_case(paced_8k, count);
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return 0;
}
