// The go-to sheet in the real window: surah names typed the way people type
// them, surah:ayah, the list by keyboard, refused ayat and a steady height.
import { before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { By, isPng, screenshot, until, useSession, waitUntil } from "./harness.mjs";

const PLACE = `return document.querySelector('section[aria-labelledby="read-title"] [aria-live]')?.textContent ?? null;`;
const SHEET = `
  const dialog = document.querySelector("dialog[open]");
  if (!dialog) return null;
  const list = dialog.querySelector('[role="listbox"]');
  const selected = dialog.querySelector('[role="option"][aria-selected="true"]');
  const inView = (() => {
    if (!list || !selected) return false;
    const a = list.getBoundingClientRect(), b = selected.getBoundingClientRect();
    return b.top >= a.top - 1 && b.bottom <= a.bottom + 1;
  })();
  return {
    height: Math.round(dialog.getBoundingClientRect().height),
    options: [...dialog.querySelectorAll('[role="option"]')].map((o) => Number(o.id.split("-").pop())),
    selected: selected ? Number(selected.id.split("-").pop()) : null,
    inView,
    empty: list ? list.textContent.includes("No surah matches.") : false,
    alert: dialog.querySelector('[role="alert"]')?.textContent ?? "",
  };`;

const sheet = (driver) => driver.executeScript(SHEET);

async function openGoTo(driver) {
  await (await driver.findElement(By.css('[role="toolbar"] button[aria-label="Go to"]'))).click();
  await driver.wait(until.elementLocated(By.css("dialog[open]")), 5000);
}

async function filterFor(driver, text) {
  const field = await driver.findElement(By.css('dialog[open] input[type="search"]'));
  await field.clear();
  await driver.executeScript("const f = document.querySelector('dialog[open] input[type=\"search\"]'); f.value = ''; f.dispatchEvent(new Event('input', { bubbles: true }));");
  if (text) await field.sendKeys(text);
  return field;
}

const waitFor = (driver, check, message) =>
  waitUntil(driver, () => sheet(driver), (last) => last !== null && check(last), message, 5000);

describe("the go-to sheet", { timeout: 300000 }, () => {
  const session = useSession();
  let driver;

  before(async () => {
    driver = session.driver;
    await driver.wait(async () => (await driver.executeScript(PLACE)) === "1:1", 120000, "the reader did not open");
  });

  beforeEach(async () => {
    if ((await driver.findElements(By.css("dialog[open]"))).length > 0) {
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await driver.wait(async () => (await driver.findElements(By.css("dialog[open]"))).length === 0, 5000);
    }
  });

  test("starts at the current surah, in view, and keeps one height", async () => {
    await driver.executeScript("window.__place(36, 5)");
    await driver.wait(async () => (await driver.executeScript(PLACE)) === "36:5", 10000);
    await openGoTo(driver);
    const first = await waitFor(driver, (s) => s.selected === 36 && s.inView, "surah 36 chosen and shown");
    await filterFor(driver, "zzz");
    const none = await waitFor(driver, (s) => s.empty && s.options.length === 0, "no match");
    assert.equal(none.height, first.height, "the sheet keeps its height with no match");
    assert.ok(isPng(await screenshot(driver, "goto-no-match")));
    for (const tab of ["Juz", "Page", "Surah"]) {
      await (await driver.findElement(By.xpath(`//dialog[@open]//*[@role="radio"][normalize-space()="${tab}"]`))).click();
      const s = await sheet(driver);
      assert.equal(s.height, first.height, `the ${tab} tab has the same height`);
    }
  });

  test("finds surahs the way people type their names", async () => {
    await openGoTo(driver);
    for (const [typed, surah] of [
      ["fatiha", 1],
      ["baqarah", 2],
      ["yasin", 36],
      ["ikhlas", 112],
      ["Al-Ikhlaas", 112],
      ["البقرة", 2],
      ["2", 2],
    ]) {
      await filterFor(driver, typed);
      await waitFor(driver, (s) => s.options.includes(surah) && s.selected === s.options[0], `${typed} finds ${surah}`);
    }
    // Enter in the filter opens the chosen surah.
    await filterFor(driver, "ikhlas");
    const field = await driver.findElement(By.css('dialog[open] input[type="search"]'));
    await waitFor(driver, (s) => s.selected === 112, "ikhlas chosen");
    await field.sendKeys(Key.ENTER);
    await driver.wait(async () => (await driver.executeScript(PLACE)) === "112:1", 5000, "Enter did not open 112");
  });

  test("surah:ayah, Enter on the list, and an ayah beyond the surah refused", async () => {
    await openGoTo(driver);
    const field = await filterFor(driver, "2:255");
    await waitFor(driver, (s) => s.selected === 2 && s.options.length === 1, "2:255 lists surah 2");
    await field.sendKeys(Key.ENTER);
    await driver.wait(async () => (await driver.executeScript(PLACE)) === "2:255", 5000, "2:255 was not opened");

    await openGoTo(driver);
    await filterFor(driver, "");
    // The tab keeps the ayah the filter filled in (255); an empty one opens ayah 1.
    await (await driver.findElement(By.css('dialog[open] input[type="number"]'))).clear();
    await driver.executeScript("const f = document.querySelector('dialog[open] input[type=\"number\"]'); f.value = ''; f.dispatchEvent(new Event('input', { bubbles: true }));");
    const list = await driver.findElement(By.css('dialog[open] [role="listbox"]'));
    await list.click();
    await waitFor(driver, (s) => s.selected !== null, "a surah chosen");
    // Down once from the clicked surah, then Enter on the list.
    const before = (await sheet(driver)).selected;
    await list.sendKeys(Key.ARROW_DOWN);
    await waitFor(driver, (s) => s.selected === before + 1, "the arrow moves the choice");
    await list.sendKeys(Key.ENTER);
    await driver.wait(async () => (await driver.executeScript(PLACE)) === `${before + 1}:1`, 5000, "Enter on the list did not open it");

    await openGoTo(driver);
    await filterFor(driver, "fatiha");
    await waitFor(driver, (s) => s.selected === 1, "al-fatiha chosen");
    const ayah = await driver.findElement(By.css('dialog[open] input[type="number"]'));
    await ayah.sendKeys("8");
    await (await driver.findElement(By.xpath('//dialog[@open]//button[normalize-space()="Open"]'))).click();
    const refused = await waitFor(driver, (s) => s.alert !== "", "no message for ayah 8 of surah 1");
    assert.equal(refused.alert, "Choose an ayah from 1 to 7.");
    assert.equal(await driver.executeScript(PLACE), `${before + 1}:1`, "the place did not move");
    assert.ok(isPng(await screenshot(driver, "goto-refused")));
  });
});
