// The history screen in the real window, on the installed data in Indonesian:
// bookmarks and stars made in the reader, the three orders, removing one entry,
// clearing a list, opening entries in both layouts, keyboard use, and screenshots
// in three languages and both themes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { By, command, installData, isPng, makeHome, screenshot, setLocale, setTheme, until, waitUntil } from "./harness.mjs";
import { focused, HISTORY, ID, labelled, openDialog, READER, screenButton, startOnReader, tabWalk } from "./lists.mjs";

let home;
before(() => {
  home = makeHome();
  installData(home);
});
after(() => home?.remove());

async function core(driver, cmd, args) {
  const answer = await command(driver, cmd, args);
  assert.ok(answer.resolved && "ok" in answer.resolved, `${cmd}: ${JSON.stringify(answer)}`);
  return answer.resolved.ok;
}

const refsOf = (rows) => rows.map((r) => `${r.surah}:${r.ayah}`);

/** What the history screen shows (null when it is not shown). */
async function state(driver) {
  return driver.executeScript(`
    const view = document.querySelector('${HISTORY}');
    if (!view) return null;
    const refs = (label) =>
      [...view.querySelectorAll('ul[aria-label="' + label + '"] > li')].map((li) => /\\d+:\\d+/.exec(li.querySelector("button").textContent)[0]);
    const tools = [...document.querySelectorAll('${HISTORY} [role="toolbar"] button, nav [role="toolbar"] button')];
    return {
      subtitle: view.querySelector("header p").textContent,
      card: view.querySelector(":scope > button")?.textContent ?? null,
      bookmarks: refs("${ID.bookmarks}"),
      favorites: refs("${ID.favorites}"),
      status: view.querySelector('[role="status"]').textContent,
      empty: [...view.querySelectorAll("p.text-muted")].filter((p) => !p.closest("header")).map((p) => p.textContent),
      tools: tools.map((b) => b.getAttribute("aria-label") + (b.disabled ? "(off)" : "") + (b.getAttribute("aria-pressed") === "true" ? "(on)" : "")),
    };`);
}

const waitFor = (driver, check, what, ms = 10000) => waitUntil(driver, () => state(driver), check, what, ms);

/** The reader shows `surah:ayah` with that ayah's row drawn. */
async function readerAt(driver, surah, ayah) {
  await driver.wait(
    async () =>
      driver.executeScript(
        `const [surah, ayah] = arguments;
         const reader = document.querySelector('${READER}');
         return !!reader && reader.querySelector("p[aria-live]").textContent === surah + ":" + ayah &&
           !!reader.querySelector("#ayat-" + ayah) && reader.querySelector("h2").textContent.startsWith(surah + ". ");`,
        surah,
        ayah,
      ),
    15000,
    `the reader did not go to ${surah}:${ayah}`,
  );
}

/** Moves the reader (a set-up step), then presses one of an ayah's buttons there like a person. */
async function pressInReader(driver, surah, ayah, label) {
  await driver.executeScript("window.__place(arguments[0], arguments[1])", surah, ayah);
  await readerAt(driver, surah, ayah);
  const button = await driver.wait(until.elementLocated(By.css(`${READER} #ayat-${ayah} button[aria-label="${label}"]`)), 5000);
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", button);
  await button.click();
  await driver.wait(async () => (await button.getAttribute("aria-pressed")) === "true", 5000, `${label} ${surah}:${ayah} did not turn on`);
}

const tool = (label) => By.css(`${HISTORY} [role="toolbar"] button[aria-label="${label}"], nav [role="toolbar"] button[aria-label="${label}"]`);
/** The row of `list` whose entry is `ref` ("surah:ayah"). */
async function row(driver, list, ref) {
  const found = await driver.executeScript(
    `const [list, ref] = arguments;
     return [...document.querySelectorAll('${HISTORY} ul[aria-label="' + list + '"] > li')]
       .find((li) => (" " + li.querySelector("button span").textContent + " ").includes(" " + ref + " "));`,
    list,
    ref,
  );
  assert.ok(found, `no row ${ref} in ${list}`);
  return found;
}
const sheetButton = (driver, text) => driver.wait(until.elementLocated(By.xpath(`//dialog[@open]//button[normalize-space()='${text}']`)), 5000);
const sheetClosed = (driver) => driver.wait(async () => (await driver.findElements(openDialog)).length === 0, 5000, "the sheet stayed open");

describe("history in the two-pane window", { timeout: 180000 }, () => {
  let app;
  let driver;

  before(async () => {
    app = await startOnReader(home);
    driver = app.driver;
    await driver.findElement(screenButton(ID.railHistory)).click();
    await driver.wait(until.elementLocated(By.css(HISTORY)), 10000);
  });

  after(async () => {
    if (app) await app.stop();
  });

  test("bookmarks made in the reader beside show at once, newest first; the last-read card follows the reader", async () => {
    assert.ok(await driver.findElement(By.css(READER)).isDisplayed());
    const empty = await waitFor(driver, (s) => s.status === `${ID.bookmarks}: 0`, "empty history");
    assert.equal(empty.subtitle, ID.bookmarks);
    assert.match(empty.card, /^Terakhir dibacaAl-Fatihah 1:1Juz 1 · hal\. 1 · Lanjutkan$/);
    assert.match(empty.empty[0], ID.bookmarksEmpty);
    // The list's size is announced politely as it changes.
    assert.equal(await driver.executeScript(`return document.querySelector('${HISTORY} [role="status"]').getAttribute("aria-live")`), "polite");
    assert.deepEqual(empty.tools, [`${ID.bookmarks}(on)`, ID.favorites, ID.sort, `${ID.clear}(off)`]);

    // Bookmarking in the reader as it stands (surah 1), then in two other surahs.
    const first = await driver.findElement(By.css(`${READER} #ayat-3 button[aria-label="${ID.bookmark}"]`));
    await first.click();
    await waitFor(driver, (s) => s.bookmarks.join() === "1:3" && s.status === `${ID.bookmarks}: 1`, "first bookmark");
    await pressInReader(driver, 18, 10, ID.bookmark);
    const card = await waitFor(driver, (s) => s.bookmarks.join() === "18:10,1:3", "second bookmark");
    assert.match(card.card, /Al-Kahf 18:10Juz 15 · hal\. 294/);
    await pressInReader(driver, 2, 255, ID.bookmark);
    const s = await waitFor(driver, (v) => v.bookmarks.join() === "2:255,18:10,1:3", "third bookmark");
    assert.deepEqual(s.tools, [`${ID.bookmarks}(on)`, ID.favorites, ID.sort, ID.clear]);
    assert.deepEqual(refsOf(await core(driver, "bookmarks", {})), ["2:255", "18:10", "1:3"]);
  });

  test("stars made in the reader show on the favourites tab with their Arabic and translation", async () => {
    await pressInReader(driver, 2, 255, ID.star);
    await pressInReader(driver, 18, 10, ID.star);
    await driver.findElement(tool(ID.favorites)).click();
    const s = await waitFor(driver, (v) => v.favorites.join() === "18:10,2:255", "favourites");
    assert.equal(s.subtitle, ID.favorites);
    assert.equal(s.status, `${ID.favorites}: 2`);
    assert.deepEqual(s.tools, [ID.bookmarks, `${ID.favorites}(on)`, ID.sort, ID.clear]);
    const texts = await driver.executeScript(
      `return [...document.querySelectorAll('${HISTORY} ul[aria-label="${ID.favorites}"] > li > button')].map((b) => {
         const ar = b.querySelector('[lang="ar"]');
         return { dir: ar.dir, arabic: ar.textContent, translation: b.lastElementChild.textContent };
       })`,
    );
    const starred = await core(driver, "starred", {});
    assert.deepEqual(
      texts.map((t) => t.dir),
      ["rtl", "rtl"],
    );
    assert.deepEqual(
      texts.map((t) => t.arabic),
      // Shown with a no-break space before each stand-alone mark, which keeps it with its word.
      starred.map((r) => r.arabic.replace(/ (?=\p{M})/gu, "\u00a0")),
    );
    // The translation without its leading number.
    assert.match(texts[1].translation, /^Allah, tidak ada tuhan selain Dia/);
    await driver.findElement(tool(ID.bookmarks)).click();
    await waitFor(driver, (v) => v.subtitle === ID.bookmarks && v.bookmarks.length === 3, "back on bookmarks");
  });

  test("the sort sheet orders both lists newest first, oldest first or as in the mushaf, by mouse and by keys", async () => {
    const choose = async (label) => {
      await driver.findElement(tool(ID.sort)).click();
      await driver.wait(until.elementLocated(openDialog), 5000);
      await (await driver.wait(until.elementLocated(By.xpath(`//dialog[@open]//label[normalize-space()='${label}']`)), 5000)).click();
      await sheetClosed(driver);
    };
    await choose(ID.sorts.oldest);
    await waitFor(driver, (s) => s.bookmarks.join() === "1:3,18:10,2:255", "oldest first");

    // By keyboard: the sheet opens with the focus inside; the arrow key picks the next order.
    await driver.findElement(tool(ID.sort)).sendKeys(Key.ENTER);
    await driver.wait(until.elementLocated(openDialog), 5000);
    const checked = await driver.findElement(By.css('dialog[open] input[type="radio"]:checked'));
    assert.equal(await checked.getAttribute("value"), "oldest");
    assert.deepEqual(
      (await state(driver)).tools.filter((t) => t.startsWith(ID.sort)),
      [`${ID.sort}(on)`],
    );
    let walked = 0;
    while ((await focused(driver)) !== "input:" && walked++ < 5) await driver.actions().sendKeys(Key.TAB).perform();
    assert.equal(await driver.executeScript("return document.activeElement.value"), "oldest");
    await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
    await sheetClosed(driver);
    const mushaf = await waitFor(driver, (s) => s.bookmarks.join() === "1:3,2:255,18:10", "mushaf order");
    assert.deepEqual(
      mushaf.tools.filter((t) => t.startsWith(ID.sort)),
      [ID.sort],
    );
    // The order holds for the favourites too.
    await driver.findElement(tool(ID.favorites)).click();
    await waitFor(driver, (s) => s.favorites.join() === "2:255,18:10", "favourites in mushaf order");
    await driver.findElement(tool(ID.bookmarks)).click();

    await choose(ID.sorts.newest);
    await waitFor(driver, (s) => s.bookmarks.join() === "2:255,18:10,1:3", "newest first");
  });

  test("entries are reached by Tab and opened by Enter; the reader beside goes there", async () => {
    const start = await driver.findElement(tool(ID.bookmarks));
    await start.click();
    await driver.executeScript("arguments[0].focus()", start);
    const walk = await tabWalk(driver, 7);
    assert.deepEqual(walk.slice(0, 3), [`button:${ID.favorites}`, `button:${ID.sort}`, `button:${ID.clear}`]);
    assert.match(walk[3], /^button:Terakhir dibaca/);
    assert.match(walk[4], /^button:Al-Baqarah 2:255 · hal\. 42/);
    assert.equal(walk[5], `button:${ID.removeBookmark}`);
    assert.match(walk[6], /^button:Al-Kahf 18:10 · hal\. 294/);
    await driver.actions().sendKeys(Key.ENTER).perform();
    await readerAt(driver, 18, 10);
    const marked = await driver.executeScript(
      `const row = document.querySelector('${READER} #ayat-10');
       const list = row.closest(".overflow-y-auto").getBoundingClientRect();
       const r = row.getBoundingClientRect();
       return r.top >= list.top - 2 && r.top < list.bottom && getComputedStyle(row).backgroundColor !== "rgba(0, 0, 0, 0)";`,
    );
    assert.equal(marked, true, "the opened ayah is not shown highlighted");
    const s = await waitFor(driver, (v) => /Al-Kahf 18:10/.test(v.card), "the card follows");
    assert.equal(s.bookmarks.length, 3);
    assert.equal((await driver.findElements(labelled(READER, ID.backToList))).length, 0);
    assert.deepEqual(await core(driver, "last_read", {}), { surah: 18, ayah: 10 });
  });

  test("one bookmark and one favourite are removed from their rows", async () => {
    await (await row(driver, ID.bookmarks, "1:3")).findElement(By.css(`button[aria-label="${ID.removeBookmark}"]`)).click();
    const s = await waitFor(driver, (v) => v.bookmarks.join() === "2:255,18:10", "a bookmark removed");
    assert.equal(s.status, `${ID.bookmarks}: 2`);
    assert.deepEqual(refsOf(await core(driver, "bookmarks", {})), ["2:255", "18:10"]);

    await driver.findElement(tool(ID.favorites)).click();
    await waitFor(driver, (v) => v.favorites.length === 2, "favourites");
    await (await row(driver, ID.favorites, "18:10")).findElement(By.css(`button[aria-label="${ID.removeFavorite}"]`)).click();
    const f = await waitFor(driver, (v) => v.favorites.join() === "2:255", "a favourite removed");
    assert.equal(f.status, `${ID.favorites}: 1`);
    assert.deepEqual(refsOf(await core(driver, "starred", {})), ["2:255"]);
    await driver.findElement(tool(ID.bookmarks)).click();
  });

  test("screenshots: three languages, light and dark, wide", { timeout: 120000 }, async () => {
    await shoot(driver, "1280");
  });

  test("clearing a list asks first, empties only that list and keeps the place last read", async () => {
    const place = await core(driver, "last_read", {});
    // Favourites: cancel keeps them, the danger button clears them.
    await driver.findElement(tool(ID.favorites)).click();
    await waitFor(driver, (v) => v.favorites.length === 1, "favourites");
    await driver.findElement(tool(ID.clear)).click();
    const title = await (await driver.wait(until.elementLocated(By.css("dialog[open] h2")), 5000)).getText();
    assert.equal(title, ID.clearFavorites);
    assert.equal(
      await driver.findElement(By.css("dialog[open] p")).getText(),
      "1 item akan dihapus. Tempat terakhir dibaca tetap disimpan.",
    );
    await (await sheetButton(driver, ID.cancel)).click();
    await sheetClosed(driver);
    assert.equal((await state(driver)).favorites.length, 1);
    await driver.findElement(tool(ID.clear)).click();
    await (await sheetButton(driver, ID.clear)).click();
    await sheetClosed(driver);
    const f = await waitFor(driver, (v) => v.favorites.length === 0 && v.status === `${ID.favorites}: 0`, "favourites cleared");
    assert.match(f.empty[0], ID.favoritesEmpty);
    assert.ok(f.tools.includes(`${ID.clear}(off)`));
    assert.deepEqual(await core(driver, "starred", {}), []);
    assert.equal((await core(driver, "bookmarks", {})).length, 2);

    // Bookmarks: Escape keeps them, the danger button clears them one by one.
    await driver.findElement(tool(ID.bookmarks)).click();
    await driver.findElement(tool(ID.clear)).click();
    await driver.wait(until.elementLocated(openDialog), 5000);
    assert.equal(await driver.findElement(By.css("dialog[open] h2")).getText(), ID.clearBookmarks);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await sheetClosed(driver);
    assert.equal((await state(driver)).bookmarks.length, 2);
    await driver.findElement(tool(ID.clear)).click();
    await (await sheetButton(driver, ID.clear)).click();
    await sheetClosed(driver);
    const b = await waitFor(driver, (v) => v.bookmarks.length === 0 && v.status === `${ID.bookmarks}: 0`, "bookmarks cleared");
    assert.match(b.empty[0], ID.bookmarksEmpty);
    assert.ok(b.tools.includes(`${ID.clear}(off)`));
    assert.match(b.card, new RegExp(`${place.surah}:${place.ayah}`));
    assert.deepEqual(await core(driver, "bookmarks", {}), []);
    assert.deepEqual(await core(driver, "last_read", {}), place);
    // The reader's own buttons follow.
    assert.equal(
      (await driver.findElements(By.css(`${READER} button[aria-label="${ID.removeBookmark}"]`))).length,
      0,
    );
  });
});

describe("history in a narrow window", { timeout: 180000 }, () => {
  let app;
  let driver;

  before(async () => {
    app = await startOnReader(home, { args: ["--size", "390x844"] });
    driver = app.driver;
    // Whatever the wide window left behind goes; the document then reads the lists afresh.
    for (const b of await core(driver, "bookmarks", {})) await core(driver, "remove_bookmark", { id: b.id });
    for (const f of await core(driver, "starred", {})) await core(driver, "toggle_star", { surah: f.surah, ayah: f.ayah });
    await driver.navigate().refresh();
    await driver.wait(until.elementLocated(By.css(`${READER} li[id^="ayat-"]`)), 20000);
  });

  after(async () => {
    if (app) await app.stop();
  });

  test("an entry opens the reader with a way back to the history", async () => {
    assert.equal(await driver.executeScript("return innerWidth"), 390);
    await pressInReader(driver, 2, 255, ID.bookmark);
    await pressInReader(driver, 2, 255, ID.star);
    await pressInReader(driver, 18, 10, ID.bookmark);

    await driver.findElement(labelled("nav", ID.home)).click();
    await driver.findElement(screenButton(ID.railHistory)).click();
    await waitFor(driver, (s) => s.bookmarks.join() === "18:10,2:255", "bookmarks");
    assert.equal((await driver.findElements(By.css(READER))).length, 0);

    await (await row(driver, ID.bookmarks, "2:255")).findElement(By.css("button")).click();
    await readerAt(driver, 2, 255);
    assert.equal((await driver.findElements(By.css(HISTORY))).length, 0);
    await driver.findElement(labelled(READER, ID.backToList)).click();
    await waitFor(driver, (s) => s.bookmarks.length === 2, "history again");

    // The favourites tab, from the bar's tools.
    await driver.findElement(tool(ID.favorites)).click();
    await waitFor(driver, (s) => s.favorites.join() === "2:255", "favourites");
    await (await row(driver, ID.favorites, "2:255")).findElement(By.css("button")).click();
    await readerAt(driver, 2, 255);
    await driver.findElement(labelled(READER, ID.backToList)).click();
    await waitFor(driver, (s) => s.subtitle === ID.bookmarks, "history again");
  });

  test("screenshots: three languages, light and dark, narrow", { timeout: 120000 }, async () => {
    await shoot(driver, "390");
  });
});

const LANGUAGES = ["id", "zh-Hans", "bn"];


/** The history's tools in the current language, in their order. */
async function pressTool(driver, index) {
  const tools = await driver.findElements(By.css(`${HISTORY} [role="toolbar"] button, nav [role="toolbar"] button`));
  await tools[index].click();
}

/**
 * Both tabs in each language and theme; the favourites' translations follow the
 * language. Ends in Indonesian, light, on the bookmarks tab.
 */
async function shoot(driver, width) {
  const starred = await core(driver, "starred", {});
  for (const code of LANGUAGES) {
    await setLocale(driver, code);
    // The favourites are read again in the new language.
    const want = (await core(driver, "starred", {})).map((r) => r.translation.slice(-12));
    assert.equal(want.length, starred.length);
    for (const theme of ["light", "dark"]) {
      await setTheme(driver, theme);
      await pressTool(driver, 0);
      assert.ok(isPng(await screenshot(driver, `history-bookmarks-${code}-${theme}-${width}`)));
      await pressTool(driver, 1);
      await driver.wait(
        async () =>
          driver.executeScript(
            `const want = arguments[0];
             const shown = [...document.querySelectorAll('${HISTORY} ul > li > button')].map((b) => b.lastElementChild.textContent);
             return shown.length === want.length && shown.every((t, i) => t.endsWith(want[i]));`,
            want,
          ),
        10000,
        `the favourites are not in ${code}`,
      );
      assert.ok(isPng(await screenshot(driver, `history-favorites-${code}-${theme}-${width}`)));
    }
    if (code === "zh-Hans") {
      await pressTool(driver, 2);
      await driver.wait(until.elementLocated(openDialog), 5000);
      assert.ok(isPng(await screenshot(driver, `history-sort-${code}-dark-${width}`)));
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await sheetClosed(driver);
    }
  }
  await setLocale(driver, "id");
  await setTheme(driver, "light");
  await pressTool(driver, 0);
}
