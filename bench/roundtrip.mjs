// Round trip of a trivial command (debug_log) from the page to the core and back,
// timed in the page with performance.now(): 1,000 calls one after another, after a
// warm-up, with diagnostics off (debug_log answers at once) and on (it also writes
// its line). Prints the median, p95 and mean per call; since the page's clock moves
// in whole milliseconds, also the median and p95 of runs of 20 calls.
//
// Usage (needs a display; the e2e packages installed in tests/e2e):
//   xvfb-run -a -s "-screen 0 1280x860x24" node bench/roundtrip.mjs [path/to/lumara]
import { resolve } from "node:path";

// The harness reads the program's path when it loads.
if (process.argv[2]) process.env.LUMARA_BINARY = resolve(process.argv[2]);
const { binary, makeHome, startLumara, waitForDocument } = await import("../tests/e2e/harness.mjs");
const CALLS = 1000;
const WARMUP = 100;
// The page's clock is coarse (WebKit rounds performance.now() to the millisecond), so
// the calls are also timed in runs of BATCH, each run giving one per-call figure.
const BATCH = 20;

function quantile(sorted, q) {
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  const high = Math.ceil(at);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - low);
}

async function measure(debug) {
  const home = makeHome();
  let app;
  try {
    app = await startLumara(home, { debug });
    await waitForDocument(app.driver);
    app.driver.manage().setTimeouts({ script: 120000 });
    return await app.driver.executeAsyncScript(
      `const [calls, warmup, batch, done] = arguments;
       const handler = window.webkit.messageHandlers.lumara;
       (async () => {
         for (let i = 0; i < warmup; i++) await handler.postMessage({ cmd: "debug_log", args: { msg: "warm-up" } });
         const times = [];
         const batches = [];
         const begin = performance.now();
         for (let i = 0; i < calls; i += batch) {
           const b0 = performance.now();
           for (let j = i; j < i + batch; j++) {
             const t0 = performance.now();
             await handler.postMessage({ cmd: "debug_log", args: { msg: "round trip " + j } });
             times.push(performance.now() - t0);
           }
           batches.push((performance.now() - b0) / batch);
         }
         return { times, batches, total: performance.now() - begin };
       })().then(done, (e) => done({ error: String(e) }));`,
      CALLS,
      WARMUP,
      BATCH,
    );
  } finally {
    if (app) await app.stop();
    home.remove();
  }
}

console.log(`program: ${binary}`);
console.log(`${CALLS} sequential debug_log calls after ${WARMUP} warm-up calls, timed in the page`);
for (const debug of [false, true]) {
  const result = await measure(debug);
  if (result.error) throw new Error(result.error);
  const single = [...result.times].sort((a, b) => a - b);
  const runs = [...result.batches].sort((a, b) => a - b);
  const ms = (x) => `${x.toFixed(3)} ms`;
  console.log(`QURAN_DEBUG ${debug ? "set" : "unset"}:`);
  console.log(
    `  per call, ${CALLS} calls:            median ${ms(quantile(single, 0.5))}, p95 ${ms(quantile(single, 0.95))}, ` +
      `max ${ms(single.at(-1))}, mean ${ms(result.total / CALLS)}`,
  );
  console.log(
    `  per call, ${runs.length} runs of ${BATCH} calls: median ${ms(quantile(runs, 0.5))}, p95 ${ms(quantile(runs, 0.95))}`,
  );
}
