// The ayat reader in the real window: a long surah with and without tajweed, the
// go-to sheet by surah, juz and page, and the reading settings.
import { before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { By, isPng, screenshot, until, useSession, waitUntil } from "./harness.mjs";

async function find(driver, css) {
  return driver.wait(until.elementLocated(By.css(css)), 5000, `nothing matches ${css}`);
}

async function findX(driver, xpath) {
  return driver.wait(until.elementLocated(By.xpath(xpath)), 5000, `nothing matches ${xpath}`);
}

// What the reader shows: its place, title, cards, colour spans and text styling.
const READER_STATE = `
  const section = document.querySelector('section[aria-labelledby="read-title"]');
  if (!section) return null;
  const live = section.querySelector("[aria-live]");
  const cards = section.querySelectorAll('li[id^="ayat-"]');
  const ar = section.querySelector("li .ar");
  const style = ar ? getComputedStyle(ar) : null;
  return {
    place: live ? live.textContent : "",
    title: section.querySelector("header h2 span")?.textContent ?? "",
    cards: cards.length,
    last: cards.length ? cards[cards.length - 1].id : null,
    spans: section.querySelectorAll("li .ar [data-tajweed-group]").length,
    legend: !!section.querySelector("details summary") && [...section.querySelectorAll("details summary")].some((s) => s.textContent === "Tajweed colours"),
    opening: !!section.querySelector(".ar-opening"),
    font: style ? style.fontFamily : "",
    size: style ? style.fontSize : "",
    weight: style ? style.fontWeight : "",
    translations: section.querySelectorAll("li .ar + p").length,
    sheet: document.querySelector("dialog[open] h2")?.textContent ?? null,
  };`;

const readerState = (driver) => driver.executeScript(READER_STATE);

const waitForReader = (driver, check, message, timeout = 15000) =>
  waitUntil(driver, () => readerState(driver), (last) => last !== null && check(last), message, timeout);

const tool = (driver, label) => find(driver, `[role="toolbar"] button[aria-label="${label}"]`);
const sheetButton = (driver, text) =>
  findX(driver, `//dialog[@open]//button[normalize-space()="${text}" or @aria-label="${text}"]`);

async function openSheet(driver, toolLabel) {
  await (await tool(driver, toolLabel)).click();
  return find(driver, "dialog[open]");
}

async function closeSheet(driver) {
  await (await find(driver, "dialog[open] [data-sheet-close] button")).click();
  await driver.wait(async () => (await driver.findElements(By.css("dialog[open]"))).length === 0, 5000);
}

// The top of the scrolling list and of an ayah card, in the viewport.
const CARD_TOP = `
  const card = document.getElementById(arguments[0]);
  const list = card && card.closest("[class*=overflow-y-auto]");
  return card ? Math.round(card.getBoundingClientRect().top - list.getBoundingClientRect().top) : null;`;

// The card stands at the top of the list, within the room kept above a card.
async function atTop(driver, id, message) {
  await waitUntil(driver, () => driver.executeScript(CARD_TOP, id), (top) => top !== null && top >= 0 && top <= 140, message, 5000);
}

describe("the ayat reader", { timeout: 300000 }, () => {
  const session = useSession();
  let driver;

  before(async () => {
    driver = session.driver;
    // The first start installs the translation of the detected language (English).
    await waitForReader(driver, (s) => s.place === "1:1" && s.cards === 7, "surah 1", 120000);
  });

  // A test that failed with a sheet open leaves it to the next one to close.
  beforeEach(async () => {
    if ((await driver.findElements(By.css("dialog[open]"))).length > 0) await closeSheet(driver);
  });

  test("surah 2 by the go-to sheet: 286 cards, with and without tajweed colours", async () => {
    await openSheet(driver, "Go to");
    const filter = await find(driver, 'dialog[open] input[type="search"]');
    await filter.sendKeys("2");
    // A number matches the whole surah number only.
    await driver.wait(
      async () => (await driver.findElements(By.css('dialog[open] [role="option"]'))).length === 1,
      5000,
      "the filter 2 should list one surah",
    );
    const option = await find(driver, 'dialog[open] [role="option"]');
    assert.match(await option.getAttribute("textContent"), /^2\. Al-Baqara\s*2$/);
    await option.click();
    await (await sheetButton(driver, "Open")).click();
    let state = await waitForReader(driver, (s) => s.place === "2:1" && s.cards === 286, "surah 2");
    assert.equal(state.sheet, null, "the sheet closes");
    assert.equal(state.title, "2. Al-Baqara");
    assert.equal(state.last, "ayat-286");
    assert.equal(state.spans, 0, "no colours while tajweed is off");
    assert.equal(state.legend, false);
    // Surah 2 has the opening line above it, and its first ayah starts after it.
    assert.equal(state.opening, true);
    const first = await driver.executeScript('return document.querySelector("#ayat-1 .ar").textContent');
    assert.ok(first.startsWith("\u0627\u0644\u0653\u0645\u0653") || first.startsWith("\u0627\u0644\u0645"), first);

    await openSheet(driver, "Reading settings");
    const tajweed = await findX(driver, '//dialog[@open]//*[@role="switch"][.//span[normalize-space()="Tajweed colours"]]');
    assert.equal(await tajweed.getAttribute("aria-checked"), "false");
    await tajweed.click();
    await closeSheet(driver);
    state = await waitForReader(driver, (s) => s.spans > 0 && s.cards === 286, "tajweed colours");
    // Thousands of coloured stretches, each with its rule's name as a tooltip.
    assert.ok(state.spans > 2000, String(state.spans));
    assert.equal(state.legend, true);
    const sample = await driver.executeScript(`
      const span = document.querySelector('#ayat-1 [data-tajweed-group]');
      return { rule: span.dataset.rule, group: span.dataset.tajweedGroup, title: span.title, colour: getComputedStyle(span).color,
               plain: getComputedStyle(span.closest(".ar")).color };`);
    assert.ok(sample.rule && sample.group && sample.title, JSON.stringify(sample));
    assert.notEqual(sample.colour, sample.plain, "a coloured stretch is drawn in its own colour");
    assert.ok(isPng(await screenshot(driver, "reader-surah2-tajweed")));

    await openSheet(driver, "Reading settings");
    await (await findX(driver, '//dialog[@open]//*[@role="switch"][.//span[normalize-space()="Tajweed colours"]]')).click();
    await closeSheet(driver);
    state = await waitForReader(driver, (s) => s.spans === 0 && s.cards === 286, "tajweed off again");
    assert.equal(state.legend, false);
  });

  test("go to by surah and ayah, by juz and by page", async () => {
    await openSheet(driver, "Go to");
    const filter = await find(driver, 'dialog[open] input[type="search"]');
    await filter.clear();
    await filter.sendKeys("baqa");
    await driver.wait(
      async () => (await driver.findElements(By.css('dialog[open] [role="option"]'))).length === 1,
      5000,
      "a part of the name should find one surah",
    );
    const ayah = await find(driver, 'dialog[open] input[type="number"]');
    // Out of range: nothing happens and the sheet stays.
    for (const wrong of ["0", "300"]) {
      await ayah.clear();
      await ayah.sendKeys(wrong);
      await (await sheetButton(driver, "Open")).click();
      assert.equal((await readerState(driver)).sheet, "Go to", wrong);
    }
    await ayah.clear();
    await ayah.sendKeys("255");
    await (await sheetButton(driver, "Open")).click();
    await waitForReader(driver, (s) => s.place === "2:255" && s.sheet === null, "2:255");
    // The ayah is scrolled to the top of the list, below the room kept above it.
    await atTop(driver, "ayat-255", "2:255 was not scrolled to the top");

    // Juz: 2:255 lies in juz 3, which is marked; juz 30 starts at 78:1.
    await openSheet(driver, "Go to");
    await (await findX(driver, '//dialog[@open]//*[@role="radio"][normalize-space()="Juz"]')).click();
    const current = await find(driver, 'dialog[open] button[aria-current="true"]');
    assert.equal(await current.getAttribute("aria-label"), "Juz 3");
    await (await sheetButton(driver, "Juz 30")).click();
    let state = await waitForReader(driver, (s) => s.place === "78:1" && s.cards === 40, "juz 30");
    assert.match(state.title, /^78\. An-Naba/);

    // Page: the field starts from the current page; 604 opens its first ayah.
    await openSheet(driver, "Go to");
    await (await findX(driver, '//dialog[@open]//*[@role="radio"][normalize-space()="Page"]')).click();
    const page = await find(driver, 'dialog[open] input[type="number"]');
    assert.equal(await page.getAttribute("placeholder"), "582");
    const open = await sheetButton(driver, "Open");
    assert.equal(await open.isEnabled(), false, "disabled while empty");
    await page.sendKeys("605");
    assert.equal(await open.isEnabled(), false, "disabled past the last page");
    await page.clear();
    await page.sendKeys("604");
    await driver.wait(() => open.isEnabled(), 5000);
    await open.click();
    state = await waitForReader(driver, (s) => s.place === "112:1" && s.cards === 4, "page 604");
    assert.match(state.title, /^112\. /);

    // The surah tab again starts at the current surah; a double click goes at once.
    await openSheet(driver, "Go to");
    await (await findX(driver, '//dialog[@open]//*[@role="radio"][normalize-space()="Surah"]')).click();
    const selected = await find(driver, 'dialog[open] [role="option"][aria-selected="true"]');
    assert.match(await selected.getAttribute("textContent"), /^112\. /);
    const yasin = await findX(driver, '//dialog[@open]//*[@role="option"][starts-with(normalize-space(), "36. ")]');
    await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', yasin);
    await driver.actions().doubleClick(yasin).perform();
    await waitForReader(driver, (s) => s.place === "36:1" && s.cards === 83, "36:1 by a double click");
  });

  test("the settings sheet: font, size, bold and theme, kept over a restart", async () => {
    await driver.executeScript("window.__place(2, 255)");
    await waitForReader(driver, (s) => s.place === "2:255" && s.cards === 286, "2:255");
    let state = await readerState(driver);
    assert.match(state.font, /^"?Amiri"?,/);
    assert.deepEqual([state.size, state.weight], ["24px", "400"]);

    await openSheet(driver, "Reading settings");
    await (await find(driver, 'dialog[open] [role="radio"][aria-label="Kitab"]')).click();
    await waitForReader(driver, (s) => /^"?Kitab"?,/.test(s.font), "the Kitab font");
    assert.equal(await (await find(driver, 'dialog[open] [role="radio"][aria-label="Kitab"]')).getAttribute("aria-checked"), "true");
    // The face the text asks for is the one that loads.
    await driver.wait(
      async () =>
        driver.executeScript('return [...document.fonts].some((f) => f.family.replace(/"/g, "") === "Kitab" && f.status === "loaded")'),
      10000,
      "the Kitab face did not load",
    );

    const larger = await sheetButton(driver, "Larger text");
    const smaller = await sheetButton(driver, "Smaller text");
    const sizes = [];
    while (await larger.isEnabled()) {
      await larger.click();
      sizes.push((await readerState(driver)).size);
    }
    assert.deepEqual(sizes, ["26px", "28px", "32px", "36px"]);
    for (let i = 0; i < 7; i++) await smaller.click();
    assert.equal((await readerState(driver)).size, "18px");
    assert.equal(await smaller.isEnabled(), false, "no size below 18");
    await larger.click();
    assert.equal((await readerState(driver)).size, "20px");

    // The text grew and shrank around it, and 2:255 is still at the top.
    await atTop(driver, "ayat-255", "2:255 moved with the size");
    await (await findX(driver, '//dialog[@open]//*[@role="switch"][.//span[normalize-space()="Bold"]]')).click();
    await waitForReader(driver, (s) => s.weight === "700", "bold text");
    await (await findX(driver, '//dialog[@open]//*[@role="switch"][.//span[normalize-space()="Translation"]]')).click();
    await waitForReader(driver, (s) => s.translations === 0, "no translation");
    await (await findX(driver, '//dialog[@open]//*[@role="switch"][.//span[normalize-space()="Translation"]]')).click();
    await waitForReader(driver, (s) => s.translations === 286, "the translation back");

    // Dark theme: tajweed takes its dark colours too.
    await (await findX(driver, '//dialog[@open]//*[@role="switch"][.//span[normalize-space()="Tajweed colours"]]')).click();
    await (await findX(driver, '//dialog[@open]//*[@role="radio"][normalize-space()="Dark"]')).click();
    await closeSheet(driver);
    const ghunnah = () =>
      driver.executeScript(`const s = document.querySelector('li [data-tajweed-group="ghunnah"]'); return s && getComputedStyle(s).color;`);
    await driver.wait(async () => (await ghunnah()) === "rgb(47, 226, 124)", 5000, "dark tajweed colours");
    assert.equal(await driver.executeScript("return document.documentElement.dataset.theme"), "dark");
    assert.ok(isPng(await screenshot(driver, "reader-settings-dark")));

    // Everything chosen is stored and comes back at the next start, at the same place.
    driver = await session.restart();
    state = await waitForReader(driver, (s) => s.place === "2:255" && s.spans > 0, "the same place after a restart", 30000);
    assert.match(state.font, /^"?Kitab"?,/);
    assert.deepEqual([state.size, state.weight], ["20px", "700"]);
    assert.equal(await driver.executeScript("return document.documentElement.dataset.theme"), "dark");
    assert.equal(await ghunnah(), "rgb(47, 226, 124)");
  });

  test("another language reloads the translation and keeps the place", async () => {
    await waitForReader(driver, (s) => s.place === "2:255" && s.cards === 286, "2:255");
    const translation = () => driver.executeScript('return document.querySelector("#ayat-255 p:not(.ar)")?.textContent ?? ""');
    assert.match(await translation(), /Allah|Allāh/);
    await openSheet(driver, "Reading settings");
    const picker = await findX(driver, '//dialog[@open]//select[option[@value="zh-Hans"]]');
    await picker.click();
    await picker.findElement(By.css('option[value="zh-Hans"]')).click();
    // The interface changes once the translation is installed, then the surah reloads.
    await driver.wait(async () => (await readerState(driver)).sheet === "阅读设置", 120000, "no Chinese interface");
    await driver.wait(async () => /[\u4e00-\u9fff]/.test(await translation()), 30000, "no Chinese translation");
    // The cards are drawn again from the ayah at the top of the view, the rest after it.
    await waitForReader(driver, (s) => s.place === "2:255" && s.cards === 286, "2:255 in Chinese");
    // Shorter translations above it do not move the ayah out of view.
    await atTop(driver, "ayat-255", "2:255 moved with the new translation");
    await closeSheet(driver);
    assert.ok(isPng(await screenshot(driver, "reader-zh-Hans")));
  });
});
