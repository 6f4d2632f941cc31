// The mushaf page view in the real window: page fonts from the mushaf scheme,
// turning pages by keys, the ayah sheet on a long press, and screenshots of
// spreads and a single page in both themes.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { By, dataDir, isPng, screenshot, until, useSession, waitUntil } from "./harness.mjs";

const HEIGHT = 860;

// Global ayah number → surah:ayah, from the shipped ayah counts.
const COUNTS = JSON.parse(readFileSync(join(dataDir, "tables/page-map.json"), "utf8")).ayat;
function refOf(global) {
  let rest = global;
  let surah = 1;
  while (rest > COUNTS[surah - 1]) rest -= COUNTS[surah++ - 1];
  return `${surah}:${rest}`;
}

async function resize(driver, width, height = HEIGHT) {
  await driver.manage().window().setRect({ width, height });
  await driver.wait(
    async () => (await driver.executeScript("return innerWidth + 'x' + innerHeight")) === `${width}x${height}`,
    10000,
    `the window did not become ${width}×${height}`,
  );
  await driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
}

// What the book shows: its layout, the pages drawn and whether each is ready in its font.
const BOOK = `
  const stage = document.querySelector("[data-layout]");
  const pages = [...document.querySelectorAll(".qb-page[data-page]")];
  return {
    layout: stage ? stage.getAttribute("data-layout") : null,
    pages: pages.map((p) => Number(p.getAttribute("data-page"))),
    ready: pages.length > 0 && pages.every((p) => p.dataset.state === "ready" && p.dataset.font === "ready"),
    frames: [...document.fonts].filter((f) => f.family.replace(/"/g, "") === "QPC Header" || f.family.replace(/"/g, "") === "QPC Bismillah")
      .every((f) => f.status === "loaded"),
  };`;

// Waits until exactly `pages` are drawn, with their fonts and the frame fonts loaded.
async function waitForPages(driver, pages, layout) {
  await waitUntil(
    driver,
    () => driver.executeScript(BOOK),
    (last) => last.ready && last.frames && JSON.stringify(last.pages) === JSON.stringify(pages) && (!layout || last.layout === layout),
    `pages ${pages.join(", ")} (${layout ?? "any"}) were not drawn`,
    30000,
  );
  // The fonts are in; one more frame so that the page is painted with them.
  await driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
}

// What a drawn page looks like, for the checks that screenshots are made for.
const PAGE_GEOMETRY = `
  const page = document.querySelector('.qb-page[data-page="' + arguments[0] + '"]');
  const box = page.getBoundingClientRect();
  const lines = [...page.querySelector(".qb-lines").children].map((line) => {
    const r = line.getBoundingClientRect();
    const kids = [...line.children].filter((c) => !c.classList.contains("qb-band"));
    const words = kids.map((w) => w.getBoundingClientRect());
    const ink = line.classList.contains("qb-ayah") ? null : (() => {
      const range = document.createRange();
      range.selectNodeContents(line);
      const b = range.getBoundingClientRect();
      return { left: b.left - box.left, right: box.right - b.right, top: b.top - r.top, bottom: r.bottom - b.bottom };
    })();
    return {
      kind: line.classList.contains("qb-header") ? "s" : line.classList.contains("qb-basmalah") ? "b" : "a",
      centred: line.classList.contains("qb-centred"),
      left: words.length ? Math.min(...words.map((w) => w.left)) - box.left : null,
      right: words.length ? box.right - Math.max(...words.map((w) => w.right)) : null,
      top: r.top - box.top,
      bottom: r.bottom - box.top,
      ink,
    };
  });
  return { width: box.width, height: box.height, lines };`;

describe("the mushaf view", { timeout: 400000 }, () => {
  const session = useSession();
  let driver;

  before(async () => {
    driver = session.driver;
    await resize(driver, 1280);
    await driver.wait(until.elementLocated(By.css('li[id^="ayat-"]')), 60000, "the ayat view did not show");
  });

  test("switches to the pages and draws page 1 in its font from the mushaf scheme", async () => {
    await (await driver.findElement(By.css('header button[aria-label="Switch to the Mushaf view"]'))).click();
    // The translation is on: one page with its translation beside it.
    await waitForPages(driver, [1], "beside");
    const face = await driver.executeScript(
      `return [...document.fonts].filter((f) => f.family.replace(/"/g, "") === "QPC P1").map((f) => f.status);`,
    );
    assert.deepEqual(face, ["loaded"]);
    // The page's words are drawn in that face, not a fallback.
    assert.equal(await driver.executeScript('return document.fonts.check(\'20px "QPC P1"\', "\\uFC41")'), true);
    // Beside it, the translation of the page's seven ayat, in order.
    const rows = await waitUntil(
      driver,
      () => driver.executeScript('return [...document.querySelectorAll("[data-ayah-row]")].map((r) => r.dataset.ayahRow)'),
      (shown) => shown.length === 7,
      "page 1's translation rows",
      20000,
    );
    assert.deepEqual(rows, ["1:1", "1:2", "1:3", "1:4", "1:5", "1:6", "1:7"]);
    assert.ok(isPng(await screenshot(driver, "mushaf-beside-light-1")));
  });

  test("turns pages with the arrow keys, two at a time in a spread", async () => {
    await driver.executeScript('window.__set("mushaf_translation", "off")');
    await waitForPages(driver, [1, 2], "spread");
    await driver.actions().sendKeys(Key.ARROW_LEFT).perform();
    await waitForPages(driver, [3, 4], "spread");
    assert.match(await driver.findElement(By.css("[data-chip]")).getText(), /^Juz 1 · \S+ · 3–4$/);
    await driver.actions().sendKeys(Key.ARROW_LEFT).perform();
    await waitForPages(driver, [5, 6], "spread");
    await driver.actions().sendKeys(Key.ARROW_RIGHT).perform();
    await waitForPages(driver, [3, 4], "spread");
    // The reading place follows the pages (2:6 is the first ayah of page 3).
    assert.equal(await driver.executeScript('return document.querySelector(\'section[aria-labelledby="read-title"] [aria-live]\').textContent'), "2:6");
    // "j" turns the tajweed colours on and off again.
    await driver.actions().sendKeys("j").perform();
    await driver.wait(async () => driver.executeScript('return !document.querySelector(".qb-page.qb-plain") && !document.querySelector(".qb-ink")'), 5000, "tajweed did not come on");
    await waitForPages(driver, [3, 4], "spread");
    assert.ok(isPng(await screenshot(driver, "mushaf-tajweed-3-4")));
    await driver.actions().sendKeys("j").perform();
    await driver.wait(async () => driver.executeScript('return document.querySelectorAll(".qb-page.qb-plain .qb-ink").length === 2'), 5000, "tajweed did not go off");
    // The previous-page button at the first spread is disabled.
    await driver.actions().sendKeys(Key.ARROW_RIGHT).perform();
    await waitForPages(driver, [1, 2], "spread");
    assert.equal(await driver.findElement(By.css('button[aria-label="Previous page (→)"]')).isEnabled(), false);
  });

  test("a long press on a word opens the ayah sheet at that word's ayah", async () => {
    await driver.executeScript("window.__place(2, 6)");
    await waitForPages(driver, [3, 4], "spread");
    // A word drawn on the fifth line of page 4 (with tajweed off the words are drawn by the ink copy).
    const word = await driver.executeScript(
      `const line = document.querySelectorAll('.qb-page[data-page="4"] .qb-ink .qb-lines > .qb-line')[4];
       return [...line.querySelectorAll("span[data-ayah]")].filter((w) => getComputedStyle(w).visibility === "visible")[2];`,
    );
    const global = Number(await word.getAttribute("data-ayah"));
    const expected = refOf(global);
    await driver.actions().move({ origin: word }).press().pause(600).release().perform();
    const dialog = await driver.wait(until.elementLocated(By.css("dialog[open]")), 10000, "no sheet opened");
    const title = await dialog.findElement(By.css("h2")).getText();
    assert.match(title, new RegExp(` ${expected}$`));
    assert.equal(await dialog.findElement(By.css("[data-ayah-sheet]")).getAttribute("data-ayah-sheet"), expected);
    // Its translation arrives.
    await driver.wait(
      async () => (await dialog.findElement(By.css("[aria-live]")).getText()).trim().length > 20,
      10000,
      "the translation did not arrive",
    );
    // Keys do not turn pages while the sheet is open.
    await driver.actions().sendKeys(Key.ARROW_LEFT).perform();
    assert.deepEqual((await driver.executeScript(BOOK)).pages, [3, 4]);
    assert.ok(isPng(await screenshot(driver, "mushaf-ayah-sheet")));
    await (await dialog.findElement(By.css("[data-sheet-close] button"))).click();
    await driver.wait(async () => (await driver.findElements(By.css("dialog[open]"))).length === 0, 10000);
  });

  test("screenshots of spreads and a single page in both themes", async () => {
    const spreads = [
      { place: [1, 1], pages: [1, 2] },
      { place: [2, 6], pages: [3, 4] },
      { place: [3, 1], pages: [49, 50] },
      { place: [109, 1], pages: [603, 604] },
    ];
    for (const theme of ["light", "dark"]) {
      await driver.executeScript("window.__set('theme', arguments[0])", theme);
      await resize(driver, 1280);
      for (const { place, pages } of spreads) {
        await driver.executeScript("window.__place(arguments[0], arguments[1])", ...place);
        await waitForPages(driver, pages, "spread");
        if (theme === "light") {
          for (const page of pages) {
            const g = await driver.executeScript(PAGE_GEOMETRY, page);
            for (const [i, line] of g.lines.entries()) {
              const where = `page ${page} line ${i + 1}`;
              // Every line stays inside the page box.
              assert.ok(line.top >= -0.5 && line.bottom <= g.height + 0.5, `${where} leaves the page`);
              if (line.kind === "a" && !line.centred) {
                // Justified lines reach both edges.
                assert.ok(Math.abs(line.left) < 1.5 && Math.abs(line.right) < 1.5, `${where} is not justified: ${JSON.stringify(line)}`);
              }
              if (line.kind !== "a" && line.ink) {
                // Headers and basmalah lines are centred.
                assert.ok(Math.abs(line.ink.left - line.ink.right) < 3, `${where} is not centred: ${JSON.stringify(line.ink)}`);
              }
            }
          }
        }
        // The header names the surah the chip names: that of the first shown page.
        const names = await driver.executeScript(
          'return [document.querySelector("header h2 span").textContent, document.querySelector("[data-chip]").textContent]',
        );
        const headerName = names[0].replace(/^\S+\s+/, "");
        assert.ok(names[1].includes(headerName), JSON.stringify(names));
        assert.ok(isPng(await screenshot(driver, `mushaf-${theme}-${pages.join("-")}`)));
      }
      await resize(driver, 700);
      await driver.executeScript("window.__place(114, 1)");
      await waitForPages(driver, [604], "single");
      assert.equal(await driver.findElement(By.css('button[aria-label="Next page (←)"]')).isEnabled(), false);
      assert.ok(isPng(await screenshot(driver, `mushaf-${theme}-604-narrow`)));
    }
    await driver.executeScript("window.__set('theme', 'light')");
    await resize(driver, 1280);
  });

  test("the page's translation switch is its own: the ayat view keeps its translation", async () => {
    await driver.executeScript("window.__place(1, 1)");
    await waitForPages(driver, [1, 2], "spread");
    await (await driver.findElement(By.css('[role="toolbar"] button[aria-label="Reading settings"]'))).click();
    const toggle = await driver.wait(
      until.elementLocated(By.xpath('//dialog[@open]//*[@role="switch"][.//span[normalize-space()="Translation"]]')),
      5000,
    );
    assert.equal(await toggle.getAttribute("aria-checked"), "false");
    await toggle.click();
    await (await driver.findElement(By.css("dialog[open] [data-sheet-close] button"))).click();
    await waitForPages(driver, [1], "beside");
    // Off again beside the page: the ayat view still shows its translation.
    await driver.actions().sendKeys("t").perform();
    await waitForPages(driver, [1, 2], "spread");
    await (await driver.findElement(By.css('header button[aria-label="Switch to the Ayat view"]'))).click();
    await driver.wait(async () => (await driver.findElements(By.css("li .ar + p"))).length === 7, 10000, "the ayat view lost its translation");
    await (await driver.findElement(By.css('header button[aria-label="Switch to the Mushaf view"]'))).click();
    await waitForPages(driver, [1, 2], "spread");
  });

  test("at 390 px and in full screen: the translation under the page, and turning by buttons, wheel and edge clicks", async () => {
    await driver.executeScript('window.__set("mushaf_translation", "on"); window.__place(2, 6)');
    await resize(driver, 390);
    await waitForPages(driver, [3], "below");
    const fit = await driver.executeScript(`
      const stage = document.querySelector("[data-layout]");
      const leaf = stage.querySelector(".qb-leaf").getBoundingClientRect();
      const panel = stage.querySelector("aside").getBoundingClientRect();
      return { width: innerWidth, leafLeft: leaf.left, leafRight: leaf.right, panelLeft: panel.left, panelRight: panel.right,
               below: panel.top >= leaf.bottom - 1, scrolls: stage.scrollHeight > stage.clientHeight };`);
    assert.ok(fit.leafLeft >= 0 && fit.leafRight <= fit.width && fit.panelLeft >= 0 && fit.panelRight <= fit.width, JSON.stringify(fit));
    assert.ok(fit.below && fit.scrolls, JSON.stringify(fit));
    assert.ok(isPng(await screenshot(driver, "mushaf-390-below")));
    // The bar layout has the page-turn controls under the book.
    await (await driver.findElement(By.css('[data-mushaf-controls] button[aria-label="Next page (←)"]'))).click();
    await waitForPages(driver, [4], "below");
    await (await driver.findElement(By.css('[data-mushaf-controls] button[aria-label="Previous page (→)"]'))).click();
    await waitForPages(driver, [3], "below");
    assert.ok(isPng(await screenshot(driver, "mushaf-390-controls")));

    // Full screen without the translation: no controls; the wheel and the book's edges turn.
    await driver.executeScript('window.__set("mushaf_translation", "off")');
    await resize(driver, 1280);
    await waitForPages(driver, [3, 4], "spread");
    await driver.actions().sendKeys("f").perform();
    await driver.wait(async () => (await driver.findElements(By.css("[data-mushaf-controls]"))).length === 0, 5000, "controls in full screen");
    const edge = async (side) => {
      const r = await driver.executeScript('const b = document.querySelector(".qb-cover").getBoundingClientRect(); return { left: b.left, right: b.right, top: b.top, height: b.height };');
      const x = Math.round(side === "left" ? r.left + 12 : r.right - 12);
      await driver.actions().move({ x, y: Math.round(r.top + r.height / 2) }).click().perform();
    };
    await edge("left");
    await waitForPages(driver, [5, 6], "spread");
    await edge("right");
    await waitForPages(driver, [3, 4], "spread");
    // Notches in quick succession (one flick) turn one page.
    const wheel = (dy, times = 1) =>
      driver.executeScript(
        `const stage = document.querySelector("[data-layout]");
         let prevented = true;
         for (let i = 0; i < arguments[1]; i++) {
           const e = new WheelEvent("wheel", { deltaY: arguments[0], bubbles: true, cancelable: true });
           stage.dispatchEvent(e);
           prevented = prevented && e.defaultPrevented;
         }
         return prevented;`,
        dy,
        times,
      );
    assert.equal(await wheel(120, 3), true);
    await waitForPages(driver, [5, 6], "spread");
    await new Promise((ok) => setTimeout(ok, 500));
    assert.deepEqual((await driver.executeScript(BOOK)).pages, [5, 6]);
    await wheel(-120);
    await waitForPages(driver, [3, 4], "spread");
    assert.ok(isPng(await screenshot(driver, "mushaf-fullscreen")));
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await driver.wait(async () => (await driver.findElements(By.css("[data-mushaf-controls]"))).length === 1, 5000, "controls back");
  });

  test("ayah actions by right-click and by keyboard, with the ayah's Arabic in the sheet", async () => {
    await driver.executeScript('window.__set("mushaf_translation", "off"); window.__place(2, 6)');
    await waitForPages(driver, [3, 4], "spread");
    const word = await driver.executeScript(
      `const line = document.querySelectorAll('.qb-page[data-page="3"] .qb-ink .qb-lines > .qb-line')[3];
       return [...line.querySelectorAll("span[data-ayah]")].filter((w) => getComputedStyle(w).visibility === "visible")[1];`,
    );
    const expected = refOf(Number(await word.getAttribute("data-ayah")));
    await driver.actions().contextClick(word).perform();
    let dialog = await driver.wait(until.elementLocated(By.css("dialog[open]")), 10000, "a right-click opened no sheet");
    assert.equal(await dialog.findElement(By.css("[data-ayah-sheet]")).getAttribute("data-ayah-sheet"), expected);
    const arabic = await driver.wait(until.elementLocated(By.css("dialog[open] [data-ayah-arabic]")), 10000, "no Arabic in the sheet");
    assert.match(await arabic.getText(), /[\u0600-\u06ff]/);
    assert.equal(await arabic.getAttribute("lang"), "ar");
    assert.ok(isPng(await screenshot(driver, "mushaf-ayah-sheet-arabic")));
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await driver.wait(async () => (await driver.findElements(By.css("dialog[open]"))).length === 0, 10000);

    // By keyboard: the ayat of the pages are buttons in page order; the focused one
    // is marked on the page, and Enter opens it.
    const order = await driver.executeScript('return [...document.querySelectorAll("[data-ayah-button]")].map((b) => b.dataset.ayahButton)');
    assert.equal(order[0], "2:6");
    assert.ok(order.length > 10 && order.indexOf("2:16") < order.indexOf("2:17"), JSON.stringify(order));
    const first = await driver.findElement(By.css('[data-ayah-button="2:6"]'));
    await driver.executeScript("arguments[0].focus()", first);
    await driver.actions().sendKeys(Key.TAB).perform();
    assert.equal(await driver.executeScript("return document.activeElement.dataset.ayahButton"), "2:7");
    await driver.wait(async () => (await driver.findElements(By.css(".qb-page .qb-band"))).length > 0, 5000, "the focused ayah is not marked");
    await driver.actions().sendKeys(Key.ENTER).perform();
    dialog = await driver.wait(until.elementLocated(By.css("dialog[open]")), 10000, "Enter opened no sheet");
    assert.equal(await dialog.findElement(By.css("[data-ayah-sheet]")).getAttribute("data-ayah-sheet"), "2:7");
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await driver.wait(async () => (await driver.findElements(By.css("dialog[open]"))).length === 0, 10000);
  });
});
