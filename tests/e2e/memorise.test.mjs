// Memorisation in the real window against the stand-in hosts: a plan set up
// through the reader's form plays its queue in the order asked for, the banner
// follows it, and stopping a plan lets the current ayah go on into the rest of
// the Qur'an.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { By, command, until, waitUntil } from "./harness.mjs";
import { recordedEvents, recordEvents, useRecitationSession } from "./standin.mjs";

const RECITER = "ghamdi_surah";
/** Items of the whole-Qur'an queue before 2:1's intro: the seven ayat of surah 1. */
const SURAH_2_INTRO = 7;

const session = useRecitationSession(RECITER);

async function find(driver, css) {
  return driver.wait(until.elementLocated(By.css(css)), 10000, `nothing matches ${css}`);
}

// In the page: what the banner says 50 ms after each state report (the window
// has drawn the report by then; an ayah lasts 300 ms).
const WATCH = `
  if (!window.__watch) {
    const watch = (window.__watch = { banner: [] });
    const deliver = window.__lumaraEvent;
    window.__lumaraEvent = (name, payload) => {
      deliver(name, payload);
      if (name !== "player://state") return;
      setTimeout(() => {
        const text = document.querySelector("[data-memorise-progress]")?.textContent ?? null;
        watch.banner.push({ index: payload.index, count: payload.count, loading: payload.loading, text });
      }, 50);
    };
  }`;

/**
 * The queues the core was given, from its diagnostics: for each, its length, start
 * and looping, and the items it started (index → "2:1" or "intro 2").
 */
function coreQueues(output) {
  const queues = [];
  for (const line of output.split("\n")) {
    const queue = line.match(/player: queue of (\d+) from (\d+)(, looped)?/);
    if (queue) {
      queues.push({ count: Number(queue[1]), start: Number(queue[2]), looped: !!queue[3], items: new Map() });
      continue;
    }
    const item = line.match(/player: playing item (\d+) \((\d+):(\d+)( basmalah)?\)/);
    if (item && queues.length) queues[queues.length - 1].items.set(Number(item[1]), item[4] ? `intro ${item[2]}` : `${item[2]}:${item[3]}`);
  }
  return queues;
}

const watched = (driver) => driver.executeScript("return window.__watch");

/**
 * The items the core started, in order, from its state reports for a queue of
 * `count` items: each report of a new index while playing, mapped to the queue.
 */
function playedOrder(states, count) {
  const order = [];
  let last = null;
  for (const s of states) {
    if (s.count !== count || !s.playing || s.index === last) continue;
    last = s.index;
    order.push(s.index);
  }
  return order;
}

async function chooseOption(driver, select, value) {
  await driver.executeScript(
    `const [select, value] = arguments;
     select.value = value;
     select.dispatchEvent(new Event("change", { bubbles: true }));`,
    select,
    value,
  );
}

/** Opens the form and fills it in: From and To surah and ayah, plays per ayah, rounds. */
async function fillForm(driver, { from, to, perAyah, rounds }) {
  await (await find(driver, '[role="toolbar"] button[aria-label="Repeat to memorise"]')).click();
  const dialog = await find(driver, "dialog[open]");
  for (const [row, [surah, ayah]] of [
    ["From", from],
    ["To", to],
  ]) {
    await chooseOption(driver, await dialog.findElement(By.css(`select[aria-label="${row}: surah"]`)), String(surah));
    const field = await dialog.findElement(By.css(`input[aria-label^="${row}: ayah"]`));
    await field.click();
    // Focusing the field selected its text: typing replaces it.
    await field.sendKeys(String(ayah));
    assert.equal(await field.getAttribute("value"), String(ayah));
  }
  await driver.executeScript(
    `const dialog = document.querySelector("dialog[open]");
     const [perAyah, rounds] = arguments;
     for (const [text, value] of [["Repeat each ayah", perAyah], ["Repeat the range", rounds]]) {
       const label = [...dialog.querySelectorAll("label")].find((l) => l.textContent === text);
       const select = document.getElementById(label.htmlFor);
       select.value = value;
       select.dispatchEvent(new Event("change", { bubbles: true }));
     }`,
    String(perAyah),
    String(rounds),
  );
  return dialog;
}

async function start(driver) {
  await (await find(driver, "dialog[open] button[type=submit]")).click();
  await driver.wait(async () => (await driver.findElements(By.css("dialog[open]"))).length === 0, 5000, "the form did not close");
}

describe("memorisation", () => {
  before(async () => {
    const { driver } = session;
    // The automation hooks come with the window's first drawing.
    await driver.wait(async () => driver.executeScript("return typeof window.__set === 'function'"), 20000, "no automation hooks");
    await driver.executeScript(`window.__set("reciter", "${RECITER}"); window.__place(2, 1)`);
    await find(driver, '[role="toolbar"] button[aria-label="Repeat to memorise"]');
  });

  test("a plan of 2:1 to 2:2, two plays, two rounds plays in order and the banner follows it", async () => {
    const { driver } = session;
    await recordEvents(driver);
    await driver.executeScript(WATCH);
    await fillForm(driver, { from: [2, 1], to: [2, 2], perAyah: 2, rounds: 2 });
    await start(driver);
    await find(driver, "[data-memorise-progress]");

    const states = await waitUntil(
      driver,
      () => recordedEvents(driver, "player://state"),
      (list) => list.some((s) => s.ended && s.count === 12),
      "the plan's queue did not end",
      30000,
    );
    const queue = coreQueues(session.app.output()).findLast((q) => q.count === 12);
    assert.ok(queue, "the core was given no queue of 12 items");
    assert.equal(queue.start, 0);
    assert.equal(queue.looped, false);
    const pass = ["intro 2", "2:1", "intro 2", "2:1", "2:2", "2:2"];
    assert.deepEqual(
      playedOrder(states, 12).map((i) => queue.items.get(i)),
      [...pass, ...pass],
    );
    // While the second play of 2:1 of round 2 sounds (item 9, after its intro at 8).
    const { banner } = await watched(driver);
    const shown = banner.filter((b) => b.count === 12 && b.index === 9).map((b) => b.text);
    assert.ok(shown.length > 0, `no banner during item 9: ${JSON.stringify(banner)}`);
    assert.deepEqual([...new Set(shown)], ["Memorising: ayah 1/2 · repeat 2/2 · round 2/2"]);
    // The end of the queue ends the plan: the banner goes.
    await driver.wait(async () => (await driver.findElements(By.css("[data-memorise-progress]"))).length === 0, 5000, "the banner stayed after the end");
  });

  test("stopping a plan mid-ayah lets that ayah go on into the rest of the Qur'an", async () => {
    const { driver } = session;
    await recordEvents(driver);
    await driver.executeScript("window.__recorded.length = 0");
    await fillForm(driver, { from: [2, 3], to: [2, 4], perAyah: 3, rounds: "endless" });
    const logged = session.app.output().length;
    await start(driver);
    // Commands take a moment to reach the core on a busy machine, longer than these
    // short ayat last: the recitation is paused in the middle of an ayah (the core's
    // own log says when the second play of 2:3 starts), and the plan stopped there.
    const deadline = Date.now() + 10000;
    while (!/player: playing item 1 \(2:3\)/.test(session.app.output().slice(logged))) {
      assert.ok(Date.now() < deadline, "the core did not start the second play of 2:3");
      await new Promise((ok) => setTimeout(ok, 10));
    }
    await new Promise((ok) => setTimeout(ok, 60));
    await command(driver, "player_pause");
    const paused = (
      await waitUntil(
        driver,
        () => recordedEvents(driver, "player://state"),
        (list) => list.some((s) => s.count === 6 && !s.playing),
        "the recitation did not pause",
        10000,
      )
    ).find((s) => s.count === 6 && !s.playing);
    // The ayah it paused in: 2:3 (items 0 to 2) unless the pause came late.
    const ayah = paused.index < 3 ? 3 : 4;
    await (await find(driver, "[data-memorise-progress] + button")).click();
    const states = await waitUntil(
      driver,
      () => recordedEvents(driver, "player://state"),
      (list) => list.some((s) => s.count > 6 && s.index >= SURAH_2_INTRO + ayah + 3 && s.playing && !s.loading),
      "the recitation did not go on for three ayat",
      20000,
    );
    await driver.executeScript("window.__stop()");
    await driver.wait(async () => (await driver.findElements(By.css("[data-memorise-progress]"))).length === 0, 5000, "the banner stayed");

    const log = session.app.output().slice(logged).split("\n").filter((l) => l.includes("player:")).slice(-12).join("\n");
    const queues = coreQueues(session.app.output().slice(logged));
    assert.equal(queues[0].count, 6);
    assert.ok(queues[0].looped, "the plan's queue did not loop");
    const whole = queues.at(-1);
    assert.equal(whole.count, 6348);
    assert.equal(whole.looped, false);
    // Taken up at the paused ayah: the seven ayat of surah 1, the intro, then surah 2's.
    const at = SURAH_2_INTRO + ayah;
    assert.equal(whole.start, at, log);
    // The core did not start that ayah again: the first items it started are the next three.
    assert.deepEqual(
      [...whole.items.entries()].slice(0, 3),
      [1, 2, 3].map((k) => [at + k, `2:${ayah + k}`]),
      log,
    );
    // The window heard the same: the ayah sounding on (not loading) in the new queue, then the next ones.
    const after = states.filter((s) => s.count === whole.count);
    assert.equal(after[0].index, at);
    assert.equal(after[0].loading, false, `2:${ayah} was loaded again: ${JSON.stringify(after[0])}`);
    assert.deepEqual(playedOrder(after, whole.count).slice(0, 4), [at, at + 1, at + 2, at + 3]);
  });
});
