// Drawing a long surah in the real window: from choosing surah 2 in the go-to sheet
// (a double click on it in the list) to its place drawn with tajweed colours, and on
// to all 286 cards drawn (the reader draws the cards at the place first and the rest
// in steps after it). Repeated after going back to surah 1 each time; prints the
// median, the fastest and the slowest, the longest frame while the rest is drawn,
// and the share of the `ayat` command itself.
//
// How it is measured, all in the page and on the page's own clock (WebKit rounds it
// to whole milliseconds), so the driver's own delays do not count:
//  - Start: a capturing "dblclick" listener on the window notes performance.now()
//    before the sheet's own handler runs.
//  - The place drawn: the reader's user-timing mark "ayat-drawn:2:286:tajweed", set
//    in an effect once the loaded list is drawn at its place (effects run after the
//    frame that drew it). As a check that does not depend on the reader's marks, a
//    MutationObserver notes when the place's card (ayah 1) is in the document with
//    its colours and then waits for the next frame and a task, the same way.
//  - All cards drawn: the mark "ayat-complete:2:286:tajweed", and the observer for
//    the 286th card.
//  - The longest frame: the largest gap between animation frames from the choice to
//    the last card, which is how long input may wait while the rest is drawn.
//  - The command alone: `ayat` for surah 2, 1–286 with tajweed, called from the page
//    and timed there (bridge, core and the reply's JSON).
//
// Usage (needs a display; the e2e packages installed in tests/e2e):
//   xvfb-run -a -s "-screen 0 1280x860x24" node bench/reader_draw.mjs [path/to/lumara] [runs]
import { resolve } from "node:path";

if (process.argv[2]) process.env.LUMARA_BINARY = resolve(process.argv[2]);
const RUNS = Number(process.argv[3] ?? 15);
const { By, binary, installData, makeHome, startLumara, until, waitForDocument } = await import("../tests/e2e/harness.mjs");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const summary = (values) =>
  `median ${median(values).toFixed(0)} ms, fastest ${Math.min(...values).toFixed(0)} ms, slowest ${Math.max(...values).toFixed(0)} ms`;

const MARK = "ayat-drawn:2:286:tajweed";
const COMPLETE = "ayat-complete:2:286:tajweed";
const BACK = "ayat-drawn:1:7:tajweed";

// Clears the marks, arms the listener, the observer and the frame clock for one choice.
const ARM = `
  for (const name of arguments) performance.clearMarks(name);
  window.__bench = { chosen: null, firstSeen: false, first: null, all: null, longest: 0 };
  if (!window.__benchListening) {
    window.__benchListening = true;
    window.addEventListener("dblclick", () => {
      const b = window.__bench;
      if (b.chosen !== null) return;
      b.chosen = performance.now();
      let last = b.chosen;
      const frame = (now) => {
        b.longest = Math.max(b.longest, now - last);
        last = now;
        if (b.all === null) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    }, true);
  }
  const coloured = (id) => document.getElementById(id)?.querySelector("[data-tajweed-group]");
  const settled = (key) => requestAnimationFrame(() => setTimeout(() => { window.__bench[key] = performance.now(); }));
  const observer = new MutationObserver(() => {
    if (!window.__bench.firstSeen && coloured("ayat-1")) {
      window.__bench.firstSeen = true;
      settled("first");
    }
    if (coloured("ayat-286")) {
      observer.disconnect();
      settled("all");
    }
  });
  observer.observe(document.body, { childList: true, subtree: true });`;

const RESULT = `
  const [markName, completeName] = arguments;
  const mark = performance.getEntriesByName(markName, "mark")[0];
  const complete = performance.getEntriesByName(completeName, "mark")[0];
  const b = window.__bench;
  if (!mark || !complete || b.chosen === null || b.first === null || b.all === null) return null;
  return { mark: mark.startTime - b.chosen, first: b.first - b.chosen,
           complete: complete.startTime - b.chosen, all: b.all - b.chosen, longest: b.longest,
           cards: document.querySelectorAll('li[id^="ayat-"]').length,
           spans: document.querySelectorAll('li [data-tajweed-group]').length };`;

const home = makeHome();
let app;
try {
  installData(home);
  app = await startLumara(home, { debug: false });
  const driver = app.driver;
  await waitForDocument(driver);
  // The first start installs the detected language's translation from the setup screen.
  await driver.wait(
    async () => driver.executeScript("return performance.getEntriesByName('ayat-drawn:1:7', 'mark').length > 0"),
    120000,
    "the reader did not draw surah 1",
  );
  await driver.executeScript('window.__set("tajweed", "on")');

  const runs = [];
  let drawn = null;
  for (let i = 0; i < RUNS + 1; i++) {
    await driver.executeScript("performance.clearMarks(arguments[0]); window.__place(1, 1)", BACK);
    await driver.wait(
      async () => driver.executeScript("return performance.getEntriesByName(arguments[0], 'mark').length > 0", BACK),
      20000,
      "surah 1 was not drawn again",
    );
    await driver.findElement(By.css('[role="toolbar"] button[aria-label="Go to"]')).click();
    const filter = await driver.wait(until.elementLocated(By.css('dialog[open] input[type="search"]')), 10000);
    // The filter is kept while the sheet keeps its tab; "2" lists surah 2 alone.
    if ((await filter.getAttribute("value")) !== "2") {
      await filter.clear();
      await filter.sendKeys("2");
    }
    const option = await driver.wait(until.elementLocated(By.css('dialog[open] [role="option"]')), 10000);
    await driver.wait(
      async () => (await driver.findElements(By.css('dialog[open] [role="option"]'))).length === 1,
      10000,
    );
    await driver.executeScript(ARM, MARK, COMPLETE);
    await driver.actions().doubleClick(option).perform();
    const result = await driver.wait(async () => driver.executeScript(RESULT, MARK, COMPLETE), 30000, "surah 2 was not drawn");
    if (result.cards !== 286 || result.spans === 0) throw new Error(`unexpected list: ${JSON.stringify(result)}`);
    drawn = result;
    // The first choice loads the code paths and fonts; it is not counted.
    if (i === 0) {
      console.log(`warm-up: ${result.mark.toFixed(0)} ms (not counted)`);
      continue;
    }
    runs.push(result);
    console.log(
      `run ${String(i).padStart(2)}: place ${result.mark.toFixed(0)} ms (observer ${result.first.toFixed(0)}), ` +
        `all cards ${result.complete.toFixed(0)} ms (observer ${result.all.toFixed(0)}), longest frame ${result.longest.toFixed(0)} ms`,
    );
  }

  // The command alone, from the page.
  const command = await driver.executeAsyncScript(`
    const done = arguments[0];
    const handler = window.webkit.messageHandlers.lumara;
    (async () => {
      const times = [];
      for (let i = 0; i < 11; i++) {
        const t0 = performance.now();
        const reply = await handler.postMessage({ cmd: "ayat", args: { surah: 2, from: 1, to: 286, tajweed: true } });
        times.push(performance.now() - t0);
        if (!reply || !reply.ok || reply.ok.length !== 286) throw new Error("unexpected reply");
      }
      return times.slice(1);
    })().then(done, (e) => done({ error: String(e) }));`);
  if (command.error) throw new Error(command.error);

  const of = (key) => runs.map((r) => r[key]);
  console.log(`\nchoosing surah 2 → drawn with tajweed (${drawn.spans} coloured stretches in all), ${RUNS} runs (${binary}):`);
  console.log(`  its place drawn, by the reader's mark:   ${summary(of("mark"))}`);
  console.log(`  its place drawn, by the page's observer: ${summary(of("first"))}`);
  console.log(`  all 286 cards drawn, by the mark:        ${summary(of("complete"))}`);
  console.log(`  all 286 cards drawn, by the observer:    ${summary(of("all"))}`);
  console.log(`  longest frame until then:                ${summary(of("longest"))}`);
  console.log(`  of which the ayat command (page → core → page): ${summary(command)}`);
  console.log("  (goal: the surah drawn at its place in under 150 ms)");
} finally {
  if (app) await app.stop();
  home.remove();
}
