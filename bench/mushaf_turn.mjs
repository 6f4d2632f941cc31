// Page turns in the mushaf view: the time from a page-turn key (ArrowLeft or
// ArrowRight, dispatched in the page) to the new pages drawn in their own fonts
// and painted (the first animation frame after the one that finds the pages ready),
// timed in the page with performance.now(). Two cases, in a spread at 1280 × 860
// with the translation off:
//   cold: turning forward onto spreads never shown before, whose page fonts
//         have not been loaded yet (their layouts may already be asked for ahead);
//   warm: turning back over the same spreads, fonts and layouts at hand.
// Prints the median, minimum and maximum of each, both to the pages painted and
// to the pages in the document (laid out with their fonts, before painting). The page's clock moves in
// whole milliseconds and painting follows the display's frames (about 16.7 ms
// apart under Xvfb), so the figures are coarse.
//
// Usage (needs a display; the e2e packages installed in tests/e2e):
//   xvfb-run -a -s "-screen 0 1280x860x24" node bench/mushaf_turn.mjs [path/to/lumara] [turns]
import { resolve } from "node:path";

if (process.argv[2]) process.env.LUMARA_BINARY = resolve(process.argv[2]);
const { binary, installData, makeHome, startLumara, waitForDocument, By, until } = await import("../tests/e2e/harness.mjs");
const TURNS = Number(process.argv[3] ?? 10);
// The spread the run starts on: surah 18 (page 293), far from the pages start-up touches.
const START = { surah: 18, ayah: 1 };

// Readiness is only looked at in animation frames. WebKit lays out and paints a
// frame's changes right after that frame's callbacks, and the next frame's callbacks
// start once that painting is done: so the pages are painted by the first frame
// after the one that found them ready. The frame after that is noted as well (the
// figure this benchmark used to give, one frame later than needed).
const TURN = `
  const [key, done] = arguments;
  const before = document.querySelector(".qb-page[data-page]").dataset.page;
  const t0 = performance.now();
  window.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  const check = () => {
    const pages = [...document.querySelectorAll(".qb-page[data-page]")];
    const moved = pages.length > 0 && pages[0].dataset.page !== before;
    if (moved && pages.every((p) => p.dataset.state === "ready" && p.dataset.font === "ready")) {
      const ready = performance.now() - t0;
      requestAnimationFrame(() => {
        const ms = performance.now() - t0;
        requestAnimationFrame(() => done({ ms, later: performance.now() - t0, ready, pages: pages.map((p) => p.dataset.page).join("-") }));
      });
    } else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);`;

function stats(list) {
  const sorted = [...list].sort((a, b) => a - b);
  const mid = sorted.length / 2;
  const median = sorted.length % 2 ? sorted[Math.floor(mid)] : (sorted[mid - 1] + sorted[mid]) / 2;
  return `median ${median.toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms (${list.length} turns)`;
}

const home = makeHome();
let app;
try {
  installData(home);
  app = await startLumara(home);
  const driver = app.driver;
  await waitForDocument(driver);
  await driver.manage().setTimeouts({ script: 60000 });
  await driver.wait(until.elementLocated(By.css('li[id^="ayat-"]')), 60000);
  await driver.executeScript(
    'window.__set("translation", "off"); window.__set("view", "mushaf"); window.__place(arguments[0], arguments[1])',
    START.surah,
    START.ayah,
  );
  await driver.wait(
    async () =>
      driver.executeScript(
        'const p = [...document.querySelectorAll(".qb-page[data-page]")]; return p.length === 2 && p.every((e) => e.dataset.state === "ready" && e.dataset.font === "ready");',
      ),
    30000,
    "the first spread was not drawn",
  );
  const cold = [];
  const warm = [];
  const coldLater = [];
  const warmLater = [];
  const coldReady = [];
  const warmReady = [];
  const seen = [];
  for (let i = 0; i < TURNS; i++) {
    const r = await driver.executeAsyncScript(TURN, "ArrowLeft");
    cold.push(r.ms);
    coldLater.push(r.later);
    coldReady.push(r.ready);
    seen.push(r.pages);
  }
  for (let i = 0; i < TURNS; i++) {
    const r = await driver.executeAsyncScript(TURN, "ArrowRight");
    warm.push(r.ms);
    warmLater.push(r.later);
    warmReady.push(r.ready);
  }
  console.log(`program: ${binary}`);
  console.log(`spreads: ${seen.join(", ")}`);
  console.log(`cold font, painted: ${stats(cold)}`);
  console.log(`warm font, painted: ${stats(warm)}`);
  console.log(`cold font, one frame later: ${stats(coldLater)}`);
  console.log(`warm font, one frame later: ${stats(warmLater)}`);
  console.log(`cold font, in the document: ${stats(coldReady)}`);
  console.log(`warm font, in the document: ${stats(warmReady)}`);
  console.log(`cold each: ${cold.map((v) => v.toFixed(0)).join(" ")}`);
  console.log(`warm each: ${warm.map((v) => v.toFixed(0)).join(" ")}`);
} finally {
  if (app) await app.stop();
  home.remove();
}
