// The recitation in the real window against the stand-in hosts: playing from
// the reader goes on ayah after ayah (with the basmalah before a new surah), the
// marked card and the bar follow it, the bar and Ctrl+Space pause and play, and
// turning mushaf pages while it plays leads to one restart on the page shown.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { By, dataDir, waitUntil } from "./harness.mjs";
import { AYAH_MS, recordEvents, recordedEvents, useRecitationSession } from "./standin.mjs";

const RECITER = "ghamdi_surah";
const MAP = JSON.parse(readFileSync(join(dataDir, "tables/page-map.json"), "utf8"));
const COUNTS = MAP.ayat;

/** The whole-Qur'an queue as the window sends it: an intro before ayah 1 of every surah but 1 and 9. */
const QUEUE = [];
for (let s = 1; s <= 114; s++) {
  for (let a = 1; a <= COUNTS[s - 1]; a++) {
    if (a === 1 && s !== 1 && s !== 9) QUEUE.push(`${s}:1 intro`);
    QUEUE.push(`${s}:${a}`);
  }
}

/** The first ayah of a page, as "surah:ayah". */
function pageStart(page) {
  const first = MAP.pages[page - 1];
  return Array.isArray(first) ? `${first[0]}:${first[1]}` : typeof first === "string" ? first : `${first.surah}:${first.ayah}`;
}

const session = useRecitationSession(RECITER);

const BAR = "section[aria-label='Recitation player']";

async function barText(driver) {
  return driver.executeScript(`const b = document.querySelector(arguments[0]); return b ? b.textContent : null;`, BAR);
}

/** The items the core reported, as queue entries, without repeats in a row. */
async function played(driver) {
  const states = await recordedEvents(driver, "player://state");
  const out = [];
  for (const s of states) {
    if (s.idle || s.count !== QUEUE.length) continue;
    const item = QUEUE[s.index];
    if (out.at(-1) !== item) out.push(item);
  }
  return out;
}

async function ctrl(driver, key) {
  await driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
}

async function lastState(driver) {
  return (await recordedEvents(driver, "player://state")).at(-1);
}

describe("recitation in the window", () => {
  let driver;
  before(async () => {
    driver = session.driver;
    await driver.executeScript(`window.__set("reciter", arguments[0]);`, RECITER);
    await recordEvents(driver);
  });

  test("playing from a card goes on in order, with the marked card and the bar following", async () => {
    await driver.executeScript(`window.__set("view", "ayat"); window.__place(1, 5);`);
    const card = await driver.wait(async () => (await driver.findElements(By.css("#ayat-5 button[aria-label='Play the recitation from this ayah']")))[0], 15000);
    // Every frame, the marked card, whether it lies in the list's view, and the reader's place.
    await driver.executeScript(`
      window.__marks = [];
      const tick = () => {
        const card = document.querySelector("li[aria-current='true']");
        const place = document.querySelector("#read-title ~ [aria-live]");
        if (card) {
          const list = card.closest(".overflow-y-auto").getBoundingClientRect();
          const box = card.getBoundingClientRect();
          const mark = place.textContent.split(":")[0] + ":" + card.id.slice(5) + (box.top >= list.top - 2 && box.top < list.bottom - 20 ? "" : " hidden");
          if (window.__marks.at(-1) !== mark) window.__marks.push(mark);
        }
        if (!window.__marksDone) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);`);
    await card.click();
    const expected = ["1:5", "1:6", "1:7", "2:1 intro", "2:1", "2:2", "2:3"];
    await waitUntil(driver, () => played(driver), (p) => p.length >= expected.length, "the recitation did not reach 2:3", 20000);
    assert.deepEqual((await played(driver)).slice(0, expected.length), expected);
    const marks = await driver.executeScript("window.__marksDone = true; return window.__marks;");
    // Each ayah played was marked in view, in order.
    const seen = marks.filter((m) => !m.endsWith("hidden"));
    let i = 0;
    for (const m of seen) if (m === ["1:5", "1:6", "1:7", "2:1", "2:2", "2:3"][i]) i++;
    assert.equal(i, 6, `marked cards: ${JSON.stringify(marks)}`);
    // The bar names the reciter and shows the ayah.
    const [name, where] = await driver.executeScript(
      "return [...document.querySelectorAll(arguments[0] + ' p')].map((p) => p.textContent);",
      BAR,
    );
    assert.ok(name.length > 0);
    assert.match(where, / 2:\d+$/);
  });

  test("the bar's button and Ctrl+Space pause and play", async () => {
    // The keys the page receives, for the failure messages.
    await driver.executeScript(
      "window.__keys = []; addEventListener('keydown', (e) => window.__keys.push([e.key, e.ctrlKey, document.activeElement.tagName]), true);",
    );
    const states = () => recordedEvents(driver, "player://state");
    /** Does `act`, then waits for a state report after it that passes `check`. */
    async function expectAfter(act, check, message) {
      const from = (await states()).length;
      await act();
      return waitUntil(
        driver,
        async () => [(await states()).slice(from), await driver.executeScript("return window.__keys")],
        ([fresh]) => fresh.some(check),
        message,
        5000,
      );
    }
    const pause = await driver.findElement(By.css(`${BAR} button[aria-label='Pause']`));
    assert.equal(await pause.getAttribute("title"), "Pause (Ctrl+Space)");
    await expectAfter(() => pause.click(), (s) => !s.playing, "the bar did not pause");
    const paused = await played(driver);
    await driver.sleep(3 * AYAH_MS);
    assert.deepEqual(await played(driver), paused, "the recitation went on while paused");
    // The focus stays on the bar's button: the keys still toggle once.
    await expectAfter(() => ctrl(driver, Key.SPACE), (s) => s.playing, "Ctrl+Space did not play");
    await driver.findElement(By.css(`${BAR} button[aria-label='Pause']`));
    await driver.executeScript("document.activeElement.blur()");
    await expectAfter(() => ctrl(driver, Key.SPACE), (s) => !s.playing, "Ctrl+Space did not pause");
    await driver.findElement(By.css(`${BAR} button[aria-label='Play']`));
    // Ctrl+Down moves to the next ayah and plays.
    const at = (await lastState(driver)).index;
    await expectAfter(() => ctrl(driver, Key.ARROW_DOWN), (s) => s.index === at + 1 && s.playing, "Ctrl+Down did not move on");
    await driver.findElement(By.css(`${BAR} button[aria-label='Stop']`)).click();
    await waitUntil(driver, () => barText(driver), (t) => t === null, "the bar stayed after stop", 5000);
  });

  test("three quick page turns in the mushaf stop the audio and restart once, 2 s after the last turn", async () => {
    await driver.executeScript(`window.__set("view", "mushaf"); window.__set("mushafTranslation", true); window.__place(2, 6);`);
    await driver.wait(async () => (await driver.findElements(By.css(".qb-page[data-page='3'][data-state='ready']"))).length === 1, 20000);
    await driver.executeScript("document.activeElement && document.activeElement.blur()");
    await driver.actions().sendKeys("p").perform();
    await waitUntil(driver, () => lastState(driver), (s) => s && s.playing && !s.loading && !s.idle, "the page did not play", 10000);
    // Timestamps of the state events from here on.
    await driver.executeScript(`
      window.__timed = [];
      window.__turns = [];
      addEventListener("keydown", (e) => window.__turns.push([performance.now(), e.key]), true);
      const deliver = window.__lumaraEvent;
      window.__lumaraEvent = (name, payload) => {
        if (name === "player://state") window.__timed.push([performance.now(), payload]);
        deliver(name, payload);
      };`);
    // The first turn stops the audio at once: the core reports an empty queue and
    // the bar shows the first ayah of the page turned to, loading.
    await driver.actions().sendKeys(Key.ARROW_LEFT).perform();
    await waitUntil(driver, () => barText(driver), (t) => t && t.endsWith(`${pageStart(4)} · Loading…`), "the bar did not show the page's first ayah loading", 3000);
    await waitUntil(driver, () => driver.executeScript("return window.__timed.filter(([, s]) => s.idle).length"), (n) => n >= 1, "the audio did not stop on the turn", 3000);
    for (let i = 0; i < 2; i++) {
      await driver.sleep(150);
      await driver.actions().sendKeys(Key.ARROW_LEFT).perform();
    }
    await waitUntil(
      driver,
      () => driver.executeScript(`return [...document.querySelectorAll(".qb-page[data-page]")].map((p) => p.dataset.page)`),
      (pages) => pages.join() === "6",
      "the book did not turn to page 6",
      5000,
    );
    await driver.sleep(3500);
    const [timed, turns] = await driver.executeScript("return [window.__timed, window.__turns]");
    assert.equal(turns.length, 3, JSON.stringify(turns));
    const lastTurn = turns[2][0];
    // Restarts: a report of a non-empty queue right after an empty one.
    const starts = [];
    timed.forEach(([t, s], i) => {
      if (i > 0 && !s.idle && timed[i - 1][1].idle) starts.push([t, s]);
    });
    assert.equal(starts.length, 1, JSON.stringify(timed));
    const [t, s] = starts[0];
    assert.equal(QUEUE[s.index], pageStart(6));
    // The wait starts once the page is drawn, so the restart comes a little more than 2 s after the key.
    assert.ok(t - lastTurn >= 1950 && t - lastTurn < 3500, `restarted ${Math.round(t - lastTurn)} ms after the last turn: ${JSON.stringify({ turns, timed })}`);
  });

  test("the band lies over the words of the recited ayah and the page follows the recitation", async () => {
    const BAND = `
      const on = [...document.querySelectorAll('.qb-page [data-on="true"]')];
      const bands = [...document.querySelectorAll(".qb-band")].map((b) => b.getBoundingClientRect());
      const inside = on.every((w) => {
        const r = w.getBoundingClientRect();
        const x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        return bands.some((b) => x >= b.left && x <= b.right && y >= b.top && y <= b.bottom);
      });
      const page = on[0] ? Number(on[0].closest("[data-page]").getAttribute("data-page")) : null;
      return { words: on.length, bands: bands.length, inside, page, ayah: on[0] ? on[0].getAttribute("data-ayah") : null };`;
    const first = await waitUntil(driver, () => driver.executeScript(BAND), (b) => b.words > 0 && b.bands > 0 && b.inside, "no band over the recited words", 5000);
    // Further on, the recitation has left page 6 and the book shows where it is.
    await waitUntil(driver, () => driver.executeScript(BAND), (b) => b.words > 0 && b.inside && b.page > first.page, "the book did not follow the recitation", 15000);
    await driver.findElement(By.css(`${BAR} button[aria-label='Stop']`)).click();
  });
});
