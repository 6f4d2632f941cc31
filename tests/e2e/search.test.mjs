// The search screen in the real window, on the installed data in Indonesian: live
// and remembered searches, the recent chips, corrections, the two orders, Arabic
// queries, the confirm sheet, opening hits in both layouts, keyboard use, and
// screenshots in three languages and both themes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { By, command, installData, isPng, makeHome, screenshot, setLocale, setTheme, until, waitUntil } from "./harness.mjs";
import {
  buttonText,
  focused,
  ID,
  labelled,
  openDialog,
  READER,
  screenButton,
  SEARCH,
  startOnReader,
  tabWalk,
} from "./lists.mjs";

const FIELD = `${SEARCH} input[type="search"]`;
const LIVE = `${SEARCH} [aria-live="polite"]`;
const HITS = `${SEARCH} ul[aria-label] > li > button`;
const RECENT = `${SEARCH} section[aria-labelledby="search-recent"]`;
const CHIPS = `${RECENT} li > button`;

/** One installed home serves both sessions of this file (the data is only read). */
let home;
before(() => {
  home = makeHome();
  installData(home);
});
after(() => home?.remove());

/** What the view shows: the count line, the correction line, the hits' "surah:ayah", the chips. */
async function shown(driver) {
  return driver.executeScript(`
    const live = document.querySelector('${LIVE}');
    const lines = live ? [...live.querySelectorAll("p")].map((p) => p.textContent) : [];
    const refs = [...document.querySelectorAll('${HITS}')].map((b) => {
      const m = /(\\d+):(\\d+)/.exec(b.querySelector("span").textContent);
      return m[1] + ":" + m[2];
    });
    const chips = [...document.querySelectorAll('${CHIPS}')].map((b) => b.textContent);
    return { count: lines[0] ?? null, corrected: lines[1] ?? null, refs, chips };`);
}

async function core(driver, cmd, args) {
  const answer = await command(driver, cmd, args);
  assert.ok(answer.resolved && "ok" in answer.resolved, `${cmd}: ${JSON.stringify(answer)}`);
  return answer.resolved.ok;
}

const history = (driver) => core(driver, "history", {});
const byPosition = (refs) =>
  [...refs].sort((a, b) => {
    const [sa, aa] = a.split(":").map(Number);
    const [sb, ab] = b.split(":").map(Number);
    return sa - sb || aa - ab;
  });

/** Waits until the results for a search show: a count line and, when `hits`, hit buttons. */
const waitForResults = (driver, check, what) => waitUntil(driver, () => shown(driver), check, what, 20000);

async function typeQuery(driver, text) {
  const field = await driver.findElement(By.css(FIELD));
  await field.clear();
  await field.sendKeys(text);
  return field;
}

async function clearView(driver) {
  await driver.findElement(By.css(`${SEARCH} [role="toolbar"] button[aria-label="${ID.clear}"]`)).click();
  await driver.wait(async () => (await shown(driver)).count === null, 5000, "the clear tool left results");
}

describe("search in the two-pane window", { timeout: 180000 }, () => {
  let app;
  let driver;

  before(async () => {
    app = await startOnReader(home);
    driver = app.driver;
    await driver.findElement(screenButton(ID.railSearch)).click();
    await driver.wait(until.elementLocated(By.css(FIELD)), 10000);
  });

  after(async () => {
    if (app) await app.stop();
  });

  test("typing searches after a quiet time without remembering; Enter remembers and a chip appears", async () => {
    // The field has the focus when the screen opens, beside the reader.
    assert.equal(await driver.executeScript("return innerWidth"), 1280);
    assert.ok(await driver.findElement(By.css(READER)).isDisplayed());
    assert.equal(await driver.executeScript(`return document.activeElement === document.querySelector('${FIELD}')`), true);
    assert.deepEqual(await history(driver), []);

    // When each key arrived and when the results region first changed after the last one.
    await driver.executeScript(`
      window.__keys = [];
      window.__changes = [];
      document.querySelector('${FIELD}').addEventListener("input", () => window.__keys.push(performance.now()));
      new MutationObserver(() => window.__changes.push(performance.now()))
        .observe(document.querySelector('${SEARCH}'), { childList: true, subtree: true, characterData: true });`);
    await typeQuery(driver, "sabar");
    const live = await waitForResults(driver, (s) => /^\d+ hasil$/.test(s.count ?? "") && s.refs.length > 0, "live results");
    const { keys, changes } = await driver.executeScript("return { keys: window.__keys, changes: window.__changes }");
    assert.equal(keys.length, 5);
    // Nothing is searched while keys keep coming: the first change after the last key
    // comes at least the quiet time later. (Only decidable when no pause between two
    // keys was itself that long.)
    const gaps = keys.slice(1).map((t, i) => t - keys[i]);
    if (gaps.every((g) => g < 180)) {
      const first = changes.find((t) => t > keys.at(-1));
      assert.ok(first - keys.at(-1) >= 195, `results changed ${first - keys.at(-1)} ms after the last key`);
    }
    // The count line is announced politely.
    assert.equal(
      await driver.executeScript(`return document.querySelector('${LIVE} p').closest("[aria-live]").getAttribute("aria-live")`),
      "polite",
    );
    // The core's own count and its marks.
    const result = await core(driver, "search", { query: "sabar", remember: false });
    assert.equal(live.count, `${result.hits.length} hasil`);
    const marks = await driver.executeScript(
      `return [...document.querySelectorAll('${HITS} mark')].map((m) => m.textContent.toLowerCase())`,
    );
    // Every hit marks a word; words of the same stem (kesabaran, penyabar) are marked too.
    const unmarked = await driver.executeScript(`return [...document.querySelectorAll('${HITS}')].filter((b) => !b.querySelector("mark")).length`);
    assert.equal(unmarked, 0);
    assert.ok(marks.includes("sabar"), JSON.stringify(marks.slice(0, 5)));
    assert.deepEqual(await history(driver), [], "a live search was remembered");

    await driver.findElement(By.css(FIELD)).sendKeys(Key.ENTER);
    await driver.wait(async () => (await history(driver)).length === 1, 10000, "Enter did not remember the query");
    assert.deepEqual(await history(driver), ["sabar"]);
    await clearView(driver);
    assert.equal(await driver.findElement(By.css(FIELD)).getAttribute("value"), "");
    assert.deepEqual((await shown(driver)).chips, ["sabar"]);
  });

  test("a chip searches; a hit opened by keyboard shows in the reader beside, and the results stay", async () => {
    await driver.findElement(buttonText(SEARCH, "sabar")).click();
    const before = await waitForResults(driver, (s) => s.refs.length > 1, "chip results");
    assert.equal(await driver.findElement(By.css(FIELD)).getAttribute("value"), "sabar");

    // From the field: the submit button, the chosen order, then the hits in order.
    await driver.findElement(By.css(FIELD)).click();
    const walk = await tabWalk(driver, 4);
    assert.deepEqual(walk.slice(0, 2), [`button:${ID.submit}`, `radio:${ID.orderMushaf}`]);
    assert.match(walk[2], new RegExp(`^button:.* ${before.refs[0]} · hal\\. \\d+`));
    assert.match(walk[3], new RegExp(`^button:.* ${before.refs[1]} · hal\\. \\d+`));
    const [surah, ayah] = before.refs[1].split(":").map(Number);
    await driver.actions().sendKeys(Key.ENTER).perform();

    // The reader beside goes to the ayah, shows it and highlights it.
    await driver.wait(
      async () =>
        driver.executeScript(
          `const [surah, ayah] = arguments;
           const reader = document.querySelector('${READER}');
           const row = document.getElementById("ayat-" + ayah);
           if (!reader || !row || !reader.contains(row)) return false;
           if (reader.querySelector("p[aria-live]").textContent !== surah + ":" + ayah) return false;
           const list = row.closest(".overflow-y-auto").getBoundingClientRect();
           const r = row.getBoundingClientRect();
           return r.top >= list.top - 2 && r.top < list.bottom && getComputedStyle(row).backgroundColor !== "rgba(0, 0, 0, 0)";`,
          surah,
          ayah,
        ),
      15000,
      `the reader did not show ${surah}:${ayah}`,
    );
    const heading = await driver.findElement(By.css(`${READER} h2`)).getText();
    assert.match(heading, new RegExp(`^${surah}\\. `));
    const after = await shown(driver);
    assert.deepEqual(after.refs, before.refs);
    assert.equal(after.count, before.count);
    assert.equal(await driver.findElement(By.css(FIELD)).getAttribute("value"), "sabar");
    // No way back is needed when the list stays in view.
    assert.equal((await driver.findElements(labelled(READER, ID.backToList))).length, 0);
  });

  test("a misspelt word is searched as the core corrected it, and the line says so", async () => {
    await typeQuery(driver, "penyayng");
    const s = await waitForResults(driver, (v) => v.corrected !== null && v.refs.length > 0, "corrected results");
    assert.equal(s.corrected, ID.corrected("penyayng → penyayang"));
    const marks = await driver.executeScript(`return [...document.querySelectorAll('${HITS} mark')].map((m) => m.textContent)`);
    assert.ok(marks.length > 0 && marks.every((m) => m.toLowerCase() === "penyayang"), JSON.stringify(marks.slice(0, 5)));
  });

  test("the order control switches between mushaf order and the core's, by mouse and by arrow keys", async () => {
    await typeQuery(driver, "sabar");
    const mushaf = await waitForResults(driver, (s) => s.count?.startsWith("92") && s.refs.length === 92, "sabar results");
    const core_ = (await core(driver, "search", { query: "sabar", remember: false })).hits.map((h) => `${h.surah}:${h.ayah}`);
    assert.notDeepEqual(core_, byPosition(core_), "the core's order should differ from the mushaf's here");
    assert.deepEqual(mushaf.refs, byPosition(core_));

    const radio = By.css(`${SEARCH} [role="radiogroup"][aria-label="Urutan"] [role="radio"][aria-checked="true"]`);
    const checked = async () =>
      driver.executeScript(
        `return [...document.querySelectorAll('${SEARCH} [role="radiogroup"] [role="radio"]')].map((r) => r.textContent + "=" + r.getAttribute("aria-checked"))`,
      );
    assert.deepEqual(await checked(), [`${ID.orderMushaf}=true`, `${ID.orderRelevance}=false`]);
    await driver.findElement(radio).sendKeys(Key.ARROW_RIGHT);
    assert.deepEqual(await checked(), [`${ID.orderMushaf}=false`, `${ID.orderRelevance}=true`]);
    assert.equal(await focused(driver), `radio:${ID.orderRelevance}`);
    assert.deepEqual((await shown(driver)).refs, core_);
    await driver.findElement(buttonText(SEARCH, ID.orderMushaf)).click();
    assert.deepEqual((await shown(driver)).refs, byPosition(core_));
  });

  test("an Arabic query lists Arabic text right to left in the reader's face, and every hit is reachable", async () => {
    const result = await core(driver, "search", { query: "الله", remember: false });
    const refs = byPosition(result.hits.map((h) => `${h.surah}:${h.ayah}`));
    await typeQuery(driver, "الله");
    const s = await waitForResults(driver, (v) => v.refs.join() === refs.join(), "Arabic results");
    // The first hundred, and the count of all of them.
    assert.equal(result.hits.length, 100);
    assert.ok(result.total > 1500, `total ${result.total}`);
    assert.equal(s.count, `${result.total.toLocaleString("id-ID")} hasil`);
    const lines = await driver.executeScript(`
      return [...document.querySelectorAll('${HITS}')].slice(0, 6).map((b) => {
        const ar = b.querySelector('[lang="ar"]');
        const box = ar.getBoundingClientRect();
        const range = document.createRange();
        range.selectNodeContents(ar);
        const first = range.getClientRects()[0];
        const style = getComputedStyle(ar);
        return { dir: ar.dir, direction: style.direction, family: style.fontFamily, size: style.fontSize,
                 gapRight: box.right - first.right, gapLeft: first.left - box.left, text: ar.textContent,
                 loaded: document.fonts.check(style.fontSize + ' "Amiri"', ar.textContent) };
      });`);
    for (const line of lines) {
      assert.equal(line.dir, "rtl");
      assert.equal(line.direction, "rtl");
      assert.match(line.family, /^"?Amiri"?,/);
      assert.equal(line.size, "20px");
      assert.ok(line.loaded, "the Arabic face is not loaded");
      // The first line starts at the right edge of its box.
      assert.ok(Math.abs(line.gapRight) <= 2, JSON.stringify(line));
      assert.ok(/[\u0621-\u064a]/.test(line.text));
    }
    assert.ok(isPng(await screenshot(driver, "search-arabic-id-light-1280")));

    // The next hundred, by keyboard: the first new hit takes the focus.
    const more = await driver.findElement(buttonText(SEARCH, "Tampilkan 100 lagi"));
    await driver.executeScript("arguments[0].focus()", more);
    await driver.actions().sendKeys(Key.ENTER).perform();
    const grown = await waitForResults(driver, (v) => v.refs.length === 200, "the next page");
    const next = await core(driver, "search", { query: "الله", remember: false, offset: 100 });
    assert.deepEqual(grown.refs.slice(100), next.hits.map((h) => `${h.surah}:${h.ayah}`));
    assert.match(await focused(driver), new RegExp(`${next.hits[0].surah}:${next.hits[0].ayah}`));
  });

  test("everyday Arabic spelling finds the Uthmani text, with the matched words marked", async () => {
    await typeQuery(driver, "الزكاة");
    await waitForResults(driver, (v) => v.refs.includes("2:43"), "everyday spelling");
    const [hit] = (await core(driver, "search", { query: "الزكاة", remember: false })).hits.filter(
      (h) => h.surah === 2 && h.ayah === 43,
    );
    const [start, end] = hit.arabic_marks[0];
    const marks = await driver.executeScript(`
      const button = [...document.querySelectorAll('${HITS}')].find((b) => / 2:43 /.test(b.textContent));
      const ar = button.querySelector('[lang="ar"]');
      return { marks: [...ar.querySelectorAll("mark")].map((m) => m.textContent), text: ar.textContent };`);
    assert.deepEqual(marks.marks, [hit.arabic.slice(start, end)]);
    // ٱلزَّكَوٰةَ: the Uthmani word, though the query was typed as الزكاة.
    assert.match(marks.marks[0], /^\u0671\u0644\u0632/);
    assert.equal(marks.text.replaceAll("\u00a0", " "), hit.arabic);
    assert.ok(isPng(await screenshot(driver, "search-arabic-marks-id-light-1280")));
  });

  test("angle brackets in a query are kept as text in the recent chips", async () => {
    const query = "<b>sabar</b> <img src=x>";
    await typeQuery(driver, query);
    await driver.findElement(By.css(FIELD)).sendKeys(Key.ENTER);
    await driver
      .wait(async () => (await history(driver))[0] === query, 10000)
      .catch(async () =>
        assert.fail(`not remembered: field ${JSON.stringify(await driver.findElement(By.css(FIELD)).getAttribute("value"))}, history ${JSON.stringify(await history(driver))}`),
      );
    const result = await core(driver, "search", { query, remember: false });
    const refs = byPosition(result.hits.map((h) => `${h.surah}:${h.ayah}`));
    const s = await waitForResults(driver, (v) => v.refs.join() === refs.join(), "results");
    assert.equal(s.count, `${result.hits.length} hasil${result.all_words ? "" : ` · ${ID.closest}`}`);
    await clearView(driver);
    const chip = await driver.executeScript(
      `const b = [...document.querySelectorAll('${CHIPS}')][0];
       return { text: b.textContent, elements: b.children.length, injected: document.querySelectorAll('${SEARCH} b, ${SEARCH} img').length };`,
    );
    assert.deepEqual(chip, { text: query, elements: 0, injected: 0 });
  });

  test("clearing the recent searches asks first; Escape, cancel and the backdrop keep them", async () => {
    const before = await history(driver);
    assert.ok(before.length >= 2);
    const tool = By.css(`${SEARCH} [role="toolbar"] button[aria-label="${ID.clearHistory}"]`);
    const sheetTitle = async () => (await driver.findElement(openDialog)).findElement(By.css("h2")).getText();
    const sheetButton = (text) => driver.wait(until.elementLocated(By.xpath(`//dialog[@open]//button[normalize-space()='${text}']`)), 5000);
    const closed = async () => driver.wait(async () => (await driver.findElements(openDialog)).length === 0, 5000, "the sheet stayed open");

    // By keyboard: the text button opens the sheet, Escape closes it.
    await driver.findElement(buttonText(SEARCH, ID.clearHistory)).sendKeys(Key.ENTER);
    await driver.wait(until.elementLocated(openDialog), 5000);
    assert.equal(await sheetTitle(), ID.clearHistoryAsk);
    assert.equal(await driver.executeScript("return !!document.activeElement.closest('dialog[open]')"), true);
    // The focus stays in the sheet.
    for (const f of await tabWalk(driver, 4)) assert.notEqual(f, "", "the focus left the sheet");
    assert.equal(await driver.executeScript("return !!document.activeElement.closest('dialog[open]')"), true);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await closed();

    await driver.findElement(tool).click();
    await (await sheetButton(ID.cancel)).click();
    await closed();

    await driver.findElement(tool).click();
    await driver.wait(until.elementLocated(openDialog), 5000);
    // A click on the backdrop, at the window's corner.
    await driver.actions().move({ x: 5, y: 5 }).click().perform();
    await closed();
    assert.deepEqual(await history(driver), before);
    assert.equal((await shown(driver)).chips.length, before.length);

    await driver.findElement(tool).click();
    await (await sheetButton(ID.clear)).click();
    await closed();
    await driver.wait(async () => (await shown(driver)).chips.length === 0, 5000, "the chips stayed");
    assert.deepEqual(await history(driver), []);
    assert.equal(await driver.findElement(tool).isEnabled(), false);
  });

  test("screenshots: three languages, light and dark, wide", { timeout: 120000 }, async () => {
    await shoot(driver, "1280");
  });
});

describe("search in a narrow window", { timeout: 180000 }, () => {
  let app;
  let driver;

  before(async () => {
    app = await startOnReader(home, { args: ["--size", "390x844"] });
    driver = app.driver;
  });

  after(async () => {
    if (app) await app.stop();
  });

  test("a hit opens the reader with a way back to a fresh search screen", async () => {
    assert.equal(await driver.executeScript("return innerWidth"), 390);
    await driver.findElement(labelled("nav", ID.home)).click();
    await driver.findElement(screenButton(ID.railSearch)).click();
    await driver.wait(until.elementLocated(By.css(FIELD)), 10000);
    assert.equal((await driver.findElements(By.css(READER))).length, 0);
    await typeQuery(driver, "sabar");
    await driver.findElement(By.css(FIELD)).sendKeys(Key.ENTER);
    const s = await waitForResults(driver, (v) => v.refs.length > 2, "results");
    await driver.wait(async () => (await history(driver)).includes("sabar"), 10000);

    const hit = (await driver.findElements(By.css(HITS)))[2];
    await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", hit);
    await hit.click();
    const [surah, ayah] = s.refs[2].split(":").map(Number);
    await driver.wait(until.elementLocated(By.css(READER)), 10000);
    await driver.wait(
      async () => driver.executeScript(`return document.querySelector('${READER} p[aria-live]')?.textContent`).then((t) => t === `${surah}:${ayah}`),
      10000,
    );
    assert.equal((await driver.findElements(By.css(SEARCH))).length, 0);
    await driver.wait(until.elementLocated(By.css(`${READER} #ayat-${ayah}`)), 10000);

    const back = await driver.findElement(labelled(READER, ID.backToList));
    await back.click();
    await driver.wait(until.elementLocated(By.css(FIELD)), 10000);
    assert.equal(await driver.findElement(By.css(FIELD)).getAttribute("value"), "");
    const after = await shown(driver);
    assert.equal(after.count, null);
    assert.equal(after.chips[0], "sabar");
  });

  test("screenshots: three languages, light and dark, narrow", { timeout: 120000 }, async () => {
    await shoot(driver, "390");
  });
});

/** The languages shot, with a translation query that finds something in each. */
const LANGUAGES = [
  { code: "id", query: "sabar" },
  { code: "zh-Hans", query: "忍耐" },
  { code: "bn", query: "ধৈর্য" },
];


/** Types `query` (and Enter when `remember`) and waits for exactly the core's hits. */
async function searchFor(driver, query, remember) {
  const result = await core(driver, "search", { query, remember: false });
  const refs = byPosition(result.hits.map((h) => `${h.surah}:${h.ayah}`));
  await typeQuery(driver, query);
  if (remember) await driver.findElement(By.css(FIELD)).sendKeys(Key.ENTER);
  await waitForResults(driver, (v) => v.count !== null && v.refs.join() === refs.join(), `results for ${query}`);
}

/**
 * For each language, a translation search (light) and an Arabic search (dark), and the
 * recent searches; the images are for looking at. Ends back in Indonesian and light.
 */
async function shoot(driver, width) {
  // Some recent searches to show.
  for (const { query } of [...LANGUAGES].reverse()) await core(driver, "search", { query, remember: true });
  for (const { code, query } of LANGUAGES) {
    await setLocale(driver, code);
    await setTheme(driver, "light");
    await searchFor(driver, query, true);
    assert.ok(isPng(await screenshot(driver, `search-${code}-light-${width}`)));
    await setTheme(driver, "dark");
    assert.ok(isPng(await screenshot(driver, `search-${code}-dark-${width}`)));
    await searchFor(driver, "رحمة", false);
    assert.ok(isPng(await screenshot(driver, `search-arabic-${code}-dark-${width}`)));
    // Emptying the field brings the recent searches back.
    await driver.findElement(By.css(FIELD)).sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
    await driver.wait(async () => (await shown(driver)).chips.length > 0, 5000, "no recent searches");
    assert.ok(isPng(await screenshot(driver, `search-recent-${code}-dark-${width}`)));
    if (code === "zh-Hans") {
      await driver.findElement(By.css(`${RECENT} h2 + button`)).click();
      await driver.wait(until.elementLocated(openDialog), 5000);
      assert.ok(isPng(await screenshot(driver, `search-sheet-${code}-dark-${width}`)));
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await driver.wait(async () => (await driver.findElements(openDialog)).length === 0, 5000);
    }
  }
  await setLocale(driver, "id");
  await setTheme(driver, "light");
}
