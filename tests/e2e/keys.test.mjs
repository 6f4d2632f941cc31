// Reading by keyboard in the real window: the scrolling keys work as soon as the
// reader is shown, Shift with the arrows and Page keys moves by ayah and surah,
// and each card is one Tab stop with arrows between its buttons.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { By, until, useSession, waitUntil } from "./harness.mjs";

const STATE = `
  const section = document.querySelector('section[aria-labelledby="read-title"]');
  const list = section && section.querySelector("[class*=overflow-y-auto]");
  const active = document.activeElement;
  return {
    place: section?.querySelector("[aria-live]")?.textContent ?? null,
    cards: section ? section.querySelectorAll('li[id^="ayat-"]').length : 0,
    scroll: list ? Math.round(list.scrollTop) : null,
    max: list ? list.scrollHeight - list.clientHeight : null,
    focus: active ? (active.closest('li[id^="ayat-"]')?.id ?? "") + " " + (active.getAttribute("aria-label") ?? active.tagName) : null,
  };`;

const state = (driver) => driver.executeScript(STATE);
const press = (driver, ...keys) => driver.actions().sendKeys(...keys).perform();
const pressShift = (driver, key) => driver.actions().keyDown(Key.SHIFT).sendKeys(key).keyUp(Key.SHIFT).perform();

const waitFor = (driver, check, message) => waitUntil(driver, () => state(driver), check, message, 10000);

describe("reading by keyboard", { timeout: 300000 }, () => {
  const session = useSession();
  let driver;

  before(async () => {
    driver = session.driver;
    await driver.wait(async () => (await state(driver)).cards === 7, 120000, "the reader did not open");
    await driver.executeScript("window.__place(2, 1)");
    await waitFor(driver, (s) => s.place === "2:1" && s.cards === 286, "surah 2");
  });

  test("the scrolling keys scroll the reader with the focus nowhere in it", async () => {
    await driver.executeScript("document.activeElement && document.activeElement.blur()");
    let s = await waitFor(driver, (x) => x.scroll !== null, "the list");
    const start = s.scroll;
    await press(driver, Key.PAGE_DOWN);
    s = await waitFor(driver, (x) => x.scroll > start + 200, "PageDown");
    const afterPage = s.scroll;
    await press(driver, " ");
    s = await waitFor(driver, (x) => x.scroll > afterPage + 200, "Space");
    const afterSpace = s.scroll;
    await press(driver, Key.ARROW_DOWN);
    s = await waitFor(driver, (x) => x.scroll > afterSpace, "ArrowDown");
    await press(driver, Key.END);
    await waitFor(driver, (x) => Math.abs(x.scroll - x.max) <= 2, "End");
    await press(driver, Key.HOME);
    await waitFor(driver, (x) => x.scroll === 0, "Home");
    assert.equal((await state(driver)).place, "2:1", "scrolling does not move the place");
  });

  test("Shift with the arrows moves by ayah, with Page Down and Up by surah", async () => {
    await driver.executeScript("document.activeElement && document.activeElement.blur()");
    await pressShift(driver, Key.ARROW_DOWN);
    await waitFor(driver, (s) => s.place === "2:2", "next ayah");
    await pressShift(driver, Key.ARROW_DOWN);
    await waitFor(driver, (s) => s.place === "2:3", "next ayah again");
    await pressShift(driver, Key.ARROW_UP);
    await waitFor(driver, (s) => s.place === "2:2", "previous ayah");
    await pressShift(driver, Key.PAGE_DOWN);
    await waitFor(driver, (s) => s.place === "3:1" && s.cards === 200, "next surah");
    await pressShift(driver, Key.ARROW_UP);
    await waitFor(driver, (s) => s.place === "2:286", "from 3:1 back to the last ayah of 2");
    await pressShift(driver, Key.PAGE_UP);
    await waitFor(driver, (s) => s.place === "1:1", "previous surah");
    await driver.executeScript("window.__place(2, 1)");
    await waitFor(driver, (s) => s.place === "2:1" && s.cards === 286, "surah 2 again");
  });

  test("a card is one Tab stop; the arrows reach its other buttons", async () => {
    const play = await driver.findElement(By.css('#ayat-1 [role="toolbar"] button[aria-label="Play the recitation from this ayah"]'));
    await driver.executeScript("arguments[0].focus()", play);
    await press(driver, Key.ARROW_DOWN);
    await waitFor(driver, (s) => s.focus === "ayat-1 Bookmark this ayah", "ArrowDown to the bookmark");
    await press(driver, Key.ARROW_DOWN);
    await waitFor(driver, (s) => s.focus === "ayat-1 Add to favourites", "ArrowDown to the star");
    await press(driver, Key.HOME);
    await waitFor(driver, (s) => s.focus === "ayat-1 Play the recitation from this ayah", "Home to play");
    // Tab leaves the card's buttons at once.
    await press(driver, Key.TAB);
    const s = await state(driver);
    assert.ok(!/^ayat-1 (Bookmark|Add to favourites)/.test(s.focus), s.focus);
    // The keys are listed in the settings sheet.
    await (await driver.findElement(By.css('[role="toolbar"] button[aria-label="Reading settings"]'))).click();
    const dialog = await driver.wait(until.elementLocated(By.css("dialog[open]")), 5000);
    assert.match(await dialog.getText(), /Shift\+↓ ↑ next or previous ayah · Shift\+PgDn PgUp next or previous surah/);
    await press(driver, Key.ESCAPE);
  });
});
