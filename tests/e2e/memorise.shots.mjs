// Screenshots of memorisation in the real window: the form and a plan running
// (the banner under the reader's content), at the rail and the bar widths, light
// and dark, in English, Indonesian and Bengali.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { By, isPng, screenshot, setLocale, setTheme, until } from "./harness.mjs";
import { useRecitationSession } from "./standin.mjs";

const RECITER = "ghamdi_surah";
const HEIGHT = 860;

const session = useRecitationSession(RECITER);

async function find(driver, css) {
  return driver.wait(until.elementLocated(By.css(css)), 10000, `nothing matches ${css}`);
}

async function resize(driver, width) {
  await driver.manage().window().setRect({ width, height: HEIGHT });
  await driver.wait(async () => (await driver.executeScript("return innerWidth")) === width, 10000, `the window did not become ${width} wide`);
  await driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
}

// The reader's tools are go to, play, memorise and the settings, in every layout
// (the ayah cards have toolbars of their own).
const memoriseTool = (driver) =>
  driver.wait(
    () => driver.executeScript("return [...document.querySelectorAll('[role=toolbar]')].find((t) => !t.closest('li'))?.children[2] ?? null"),
    10000,
    "no memorise tool",
  );

async function openForm(driver) {
  await (await memoriseTool(driver)).click();
  return find(driver, "dialog[open]");
}

async function closeSheet(driver) {
  await (await find(driver, "dialog[open] [data-sheet-close] button")).click();
  await driver.wait(async () => (await driver.findElements(By.css("dialog[open]"))).length === 0, 5000);
}

/** No plan and no recitation: the banner's stop, then the player's. */
async function stopAll(driver) {
  const stops = await driver.findElements(By.css("[data-memorise-progress] + button"));
  if (stops.length) await stops[0].click();
  await driver.executeScript("window.__stop()");
  await driver.wait(async () => (await driver.findElements(By.css("[data-memorise-progress]"))).length === 0, 5000, "the banner stayed");
}

describe("memorisation screenshots", () => {
  before(async () => {
    const { driver } = session;
    // The automation hooks come with the window's first drawing.
    await driver.wait(async () => driver.executeScript("return typeof window.__set === 'function'"), 20000, "no automation hooks");
    await driver.executeScript(`window.__set("reciter", "${RECITER}"); window.__set("view", "ayat")`);
    await resize(driver, 1280);
    // The form from 2:1 to 2:5, set once: it keeps its values from then on.
    const dialog = await openForm(driver);
    for (const row of ["From", "To"]) {
      const select = await dialog.findElement(By.css(`select[aria-label="${row}: surah"]`));
      await driver.executeScript("arguments[0].value = '2'; arguments[0].dispatchEvent(new Event('change', { bubbles: true }))", select);
    }
    const to = await dialog.findElement(By.css('input[aria-label^="To: ayah"]'));
    await to.click();
    await to.sendKeys("5");
    await closeSheet(driver);
    await driver.executeScript("window.__place(2, 1)");
  });

  for (const code of ["en", "id", "bn"]) {
    test(`form and plan, ${code}`, { timeout: 180000 }, async () => {
      const { driver } = session;
      await setLocale(driver, code);
      for (const theme of ["light", "dark"]) {
        await setTheme(driver, theme);
        for (const width of [1280, 390]) {
          await resize(driver, width);
          await stopAll(driver);
          await openForm(driver);
          assert.ok(isPng(await screenshot(driver, `memorise-form-${code}-${theme}-${width}`)));
          await (await find(driver, "dialog[open] button[type=submit]")).click();
          await driver.wait(async () => (await driver.findElements(By.css("dialog[open]"))).length === 0, 5000, "the form did not close");
          await find(driver, "[data-memorise-progress]");
          // A moment in: the banner shows a later ayah and play.
          await driver.sleep(1500);
          assert.ok(isPng(await screenshot(driver, `memorise-plan-${code}-${theme}-${width}`)));
          if (code === "en" || code === "bn") {
            await openForm(driver);
            assert.ok(isPng(await screenshot(driver, `memorise-form-running-${code}-${theme}-${width}`)));
            await closeSheet(driver);
          }
        }
      }
    });
  }

  test("a plan running in the mushaf view", { timeout: 120000 }, async () => {
    const { driver } = session;
    await setLocale(driver, "en");
    await driver.executeScript('window.__set("view", "mushaf")');
    for (const [theme, width] of [
      ["light", 1280],
      ["dark", 390],
    ]) {
      await setTheme(driver, theme);
      await resize(driver, width);
      await stopAll(driver);
      await openForm(driver);
      await (await find(driver, "dialog[open] button[type=submit]")).click();
      await find(driver, "[data-memorise-progress]");
      await driver.sleep(1500);
      assert.ok(isPng(await screenshot(driver, `memorise-plan-mushaf-en-${theme}-${width}`)));
    }
    await stopAll(driver);
    await driver.executeScript('window.__set("view", "ayat")');
  });
});
