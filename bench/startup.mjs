// Start-up time of the window: from the start of the program's process to the frame
// drawn with surah 1's ayat on screen, with the data already installed. Ten starts
// after a warm-up start; prints the median, the fastest and the slowest, and where
// the time goes.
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
// Usage (needs a display; the e2e packages installed in tests/e2e):
//   xvfb-run -a -s "-screen 0 1280x860x24" node bench/startup.mjs [path/to/lumara] [runs]
import { readFileSync, readdirSync, readlinkSync, realpathSync } from "node:fs";
import { resolve } from "node:path";

// The harness reads the program's path when it loads.
if (process.argv[2]) process.env.LUMARA_BINARY = resolve(process.argv[2]);
const RUNS = Number(process.argv[3] ?? 10);
const { binary, installData, makeHome, startLumara, waitForDocument } = await import("../tests/e2e/harness.mjs");
const TICKS_PER_SECOND = 100; // USER_HZ on Linux

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// The program's own process (not the driver's, nor its web processes): it carries the
// run's data folder in its environment and is the binary under test.
function programPid(home) {
  const marker = `XDG_DATA_HOME=${home.data}\0`;
  const exe = realpathSync(binary);
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== exe) continue;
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

const home = makeHome();
try {
  installData(home);
  // The first start stores the detected language and installs its translation from the
  // setup screen; it also fills the system's file caches. It is not counted.
  const warm = await once(home);
  console.log(`warm-up start: ${warm.total.toFixed(0)} ms (not counted)`);
  const runs = [];
  for (let i = 0; i < RUNS; i++) {
    const run = await once(home);
    runs.push(run);
    console.log(
      `run ${String(i + 1).padStart(2)}: ${run.total.toFixed(0)} ms ` +
        `(process → document ${run.toDocument.toFixed(0)}, → DOMContentLoaded +${run.toDom?.toFixed(0) ?? "?"}, ` +
        `→ surah 1 drawn +${run.toDrawn.toFixed(0)})`,
    );
  }
  const totals = runs.map((r) => r.total);
  console.log(`\nprocess start → frame with surah 1 drawn, ${RUNS} runs (${binary}):`);
  console.log(`  median ${median(totals).toFixed(0)} ms, fastest ${Math.min(...totals).toFixed(0)} ms, slowest ${Math.max(...totals).toFixed(0)} ms`);
  console.log(
    `  median parts: process → navigation start ${median(runs.map((r) => r.toDocument)).toFixed(0)} ms, ` +
      `navigation start → DOMContentLoaded ${median(runs.map((r) => r.toDom ?? 0)).toFixed(0)} ms, ` +
      `navigation start → surah 1 drawn ${median(runs.map((r) => r.toDrawn)).toFixed(0)} ms`,
  );
  console.log("  (start: /proc start time, ±10 ms; end: the page's user-timing mark; goal: under 1000 ms)");
} finally {
  home.remove();
}
