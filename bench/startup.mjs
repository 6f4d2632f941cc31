// Start-up time of the window: from the start of the program's process to the frame
// drawn with surah 1's ayat on screen, with the data already installed. Ten starts
// after a warm-up start; prints the median, the fastest and the slowest, and where
// the time goes.
//
// Beside it, the floor: a bare WebKitGTK window (build/bench/bare_window, bench/bare_window.c)
// that draws four lines of Arabic in the reader's font and nothing else, started as
// often, alternating with the program in the same run. The ratio of the two medians
// says how the program's start compares with what the machine allows for any
// WebKitGTK window, which a figure in milliseconds alone cannot say from one machine
// to the next.
//
// How it is measured. The program is started by WebKitWebDriver (the session needs
// it), but the clock does not start with the session: the program loads its document
// by itself, so both ends are taken from the program's own clocks.
//  - Start: the process's start time from /proc/<pid>/stat (in clock ticks since boot,
//    10 ms apart), turned into wall-clock time against /proc/uptime read together
//    with Date.now().
//  - End: the reader's user-timing mark "ayat-drawn:1:7", set once the list of
//    surah 1 has been drawn (it is set in an effect, which runs after the frame that
//    drew the list), as performance.timeOrigin + its startTime. WebKit rounds the
//    page's clock to whole milliseconds.
//  - Between them: performance.timeOrigin (the document's navigation start) and
//    DOMContentLoaded of the navigation entry.
//
// The floor is measured the same way: the same /proc start time of its process (started
// directly: it needs no driver), and as end the page's own clock once the frame with
// the text drawn in the font has passed (timeOrigin + the time since it, taken in a task
// after the animation frame, as the reader's effect runs after its frame).
//
// Usage (needs a display; the e2e packages installed in tests/e2e; the bare window built:
// `cmake --build build --target bare_window`):
//   xvfb-run -a -s "-screen 0 1280x860x24" node bench/startup.mjs [path/to/lumara] [runs] [path/to/bare_window]
import { spawn } from "node:child_process";
import { existsSync, readFileSync, readdirSync, readlinkSync, realpathSync } from "node:fs";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

// The harness reads the program's path when it loads.
if (process.argv[2]) process.env.LUMARA_BINARY = resolve(process.argv[2]);
const RUNS = Number(process.argv[3] ?? 10);
const { binary, installData, makeHome, startLumara, waitForDocument } = await import("../tests/e2e/harness.mjs");
const TICKS_PER_SECOND = 100; // USER_HZ on Linux
const here = dirname(fileURLToPath(import.meta.url));
const BARE = resolve(process.argv[4] ?? join(dirname(binary), "..", "..", "bench", "bare_window"));
// The reader's Arabic font as the window embeds it (window/src: reader.css, prefs.ts).
const FONT = join(here, "..", "window", "dist", "fonts", "amiri-arabic-400-normal.woff2");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// The program's own process (not the driver's, nor its web processes): it carries the
// run's data folder in its environment and is the binary under test, which replaces
// itself with the window program (lumara-window) in the same process.
function programPid(home) {
  const marker = `XDG_DATA_HOME=${home.data}\0`;
  const exe = realpathSync(binary);
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const image = readlinkSync(`/proc/${entry}/exe`);
      if (image !== exe && basename(image) !== "lumara-window") continue;
      if (readFileSync(`/proc/${entry}/environ`, "latin1").includes(marker)) return Number(entry);
    } catch {
      // Gone, or not ours to read.
    }
  }
  return null;
}

// Wall-clock milliseconds at which the process started.
function processStart(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "latin1");
  // Fields after the command name (which may hold spaces) start with field 3.
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const startTicks = Number(fields[22 - 3]);
  const now = Date.now();
  const uptime = Number(readFileSync("/proc/uptime", "latin1").split(" ")[0]);
  return now - (uptime - startTicks / TICKS_PER_SECOND) * 1000;
}

const MARK = "ayat-drawn:1:7";

async function once(home) {
  const app = await startLumara(home, { debug: false });
  try {
    const pid = programPid(home);
    if (pid === null) throw new Error("the program's process was not found");
    const started = processStart(pid);
    await waitForDocument(app.driver);
    const page = await app.driver.wait(
      async () =>
        app.driver.executeScript(
          `const mark = performance.getEntriesByName(arguments[0], "mark")[0];
           if (!mark) return null;
           const nav = performance.getEntriesByType("navigation")[0];
           return { origin: performance.timeOrigin, drawn: mark.startTime, dom: nav ? nav.domContentLoadedEventEnd : null };`,
          MARK,
        ),
      60000,
      `no "${MARK}" mark: the reader did not draw surah 1`,
    );
    return {
      total: page.origin + page.drawn - started,
      toDocument: page.origin - started,
      toDom: page.dom,
      toDrawn: page.drawn,
    };
  } finally {
    await app.stop();
  }
}

// One start of the bare window: process start → the frame with its four lines drawn.
function bareOnce() {
  return new Promise((done, fail) => {
    const env = { ...process.env, NO_AT_BRIDGE: "1" };
    const child = spawn(BARE, [FONT], { env, stdio: ["ignore", "pipe", "pipe"] });
    let started = null;
    let out = "";
    let err = "";
    child.once("spawn", () => {
      try {
        started = processStart(child.pid);
      } catch (e) {
        fail(new Error(`the bare window's process was not found: ${e.message}`));
      }
    });
    child.stdout.on("data", (chunk) => (out += chunk));
    child.stderr.on("data", (chunk) => (err += chunk));
    child.once("error", fail);
    child.once("exit", (code) => {
      const line = out.trim().split("\n").pop();
      if (code !== 0 || !line || started === null) {
        return fail(new Error(`${BARE} ended with ${code}:\n${err}`));
      }
      const page = JSON.parse(line);
      if (!page.font) return fail(new Error("the bare window drew without its font"));
      done({ total: page.origin + page.drawn - started, toDocument: page.origin - started, toDrawn: page.drawn });
    });
  });
}

if (!existsSync(BARE)) throw new Error(`no bare window at ${BARE} (cmake --build build --target bare_window)`);
if (!existsSync(FONT)) throw new Error(`no font at ${FONT} (build the window: cd window && npm run build)`);
const home = makeHome();
try {
  installData(home);
  // The first start stores the detected language and installs its translation from the
  // setup screen; it also fills the system's file caches. It is not counted, nor is the
  // bare window's first.
  const warm = await once(home);
  const bareWarm = await bareOnce();
  console.log(`warm-up starts: ${warm.total.toFixed(0)} ms, bare window ${bareWarm.total.toFixed(0)} ms (not counted)`);
  const runs = [];
  const floor = [];
  // Alternating, so that whatever else the machine does weighs on both alike.
  for (let i = 0; i < RUNS; i++) {
    const run = await once(home);
    runs.push(run);
    const bare = await bareOnce();
    floor.push(bare);
    console.log(
      `run ${String(i + 1).padStart(2)}: ${run.total.toFixed(0)} ms ` +
        `(process → document ${run.toDocument.toFixed(0)}, → DOMContentLoaded +${run.toDom?.toFixed(0) ?? "?"}, ` +
        `→ surah 1 drawn +${run.toDrawn.toFixed(0)}); bare window ${bare.total.toFixed(0)} ms ` +
        `(process → document ${bare.toDocument.toFixed(0)}, → text drawn +${bare.toDrawn.toFixed(0)})`,
    );
  }
  const totals = runs.map((r) => r.total);
  const floors = floor.map((r) => r.total);
  console.log(`\nprocess start → frame with surah 1 drawn, ${RUNS} runs (${binary}):`);
  console.log(`  median ${median(totals).toFixed(0)} ms, fastest ${Math.min(...totals).toFixed(0)} ms, slowest ${Math.max(...totals).toFixed(0)} ms`);
  console.log(
    `  median parts: process → navigation start ${median(runs.map((r) => r.toDocument)).toFixed(0)} ms, ` +
      `navigation start → DOMContentLoaded ${median(runs.map((r) => r.toDom ?? 0)).toFixed(0)} ms, ` +
      `navigation start → surah 1 drawn ${median(runs.map((r) => r.toDrawn)).toFixed(0)} ms`,
  );
  console.log(`floor: process start → frame with four lines of Arabic drawn, bare WebKitGTK window, ${RUNS} runs (${BARE}):`);
  console.log(`  median ${median(floors).toFixed(0)} ms, fastest ${Math.min(...floors).toFixed(0)} ms, slowest ${Math.max(...floors).toFixed(0)} ms`);
  console.log(
    `  median parts: process → navigation start ${median(floor.map((r) => r.toDocument)).toFixed(0)} ms, ` +
      `navigation start → text drawn ${median(floor.map((r) => r.toDrawn)).toFixed(0)} ms`,
  );
  console.log(`program / floor (medians): ${(median(totals) / median(floors)).toFixed(2)}`);
  console.log("  (start: /proc start time, ±10 ms; end: the page's own clock after the frame; the program runs under WebKitWebDriver, the bare window without)");
} finally {
  home.remove();
}
