// Screenshots of the recitation in the real window: playing in the ayat view,
// playing in the mushaf view with the band, the bar loading and with an error,
// at 1280 and 390 px, light and dark, in English, Indonesian and Bengali.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { isPng, screenshot, waitUntil } from "./harness.mjs";
import { recordEvents, recordedEvents, useRecitationSession } from "./standin.mjs";

const RECITER = "ghamdi_surah";
const HEIGHT = 860;

const session = useRecitationSession(RECITER, {
  // Surah 3 is missing from disk: playing it ends in the bar's error.
  prepare: (home) => rmSync(join(home.data, "app.lumara.reader", "audio", RECITER, "003.mp3")),
});

async function resize(driver, width) {
  await driver.manage().window().setRect({ width, height: HEIGHT });
  await driver.wait(
    async () => (await driver.executeScript("return innerWidth + 'x' + innerHeight")) === `${width}x${HEIGHT}`,
    10000,
    `the window did not become ${width}×${HEIGHT}`,
  );
}

const BAR = `
  const bar = document.querySelector(".player-bar");
  if (!bar) return null;
  return {
    text: bar.textContent,
    toggle: bar.querySelectorAll("button")[1].getAttribute("aria-label"),
    error: bar.querySelector(".text-danger").textContent,
    band: document.querySelectorAll(".qb-band").length,
    ready: [...document.querySelectorAll(".qb-page[data-page]")].every((p) => p.dataset.state === "ready" && p.dataset.font === "ready"),
    marked: document.querySelector("li[aria-current='true']") !== null,
    pages: [...document.querySelectorAll(".qb-page[data-page]")].map((p) => p.dataset.page).join(),
  };`;

const bar = (driver) => driver.executeScript(BAR);

describe("recitation screenshots", () => {
  let driver;
  before(async () => {
    driver = session.driver;
    await driver.executeScript(`window.__set("reciter", arguments[0]);`, RECITER);
    await recordEvents(driver);
  });

  for (const locale of ["en", "id", "bn"]) {
    test(`the player in ${locale}`, async () => {
      await driver.executeAsyncScript("const [code, done] = arguments; window.__locale(code).then(() => done(), () => done());", locale);
      await driver.wait(async () => (await driver.executeScript("return document.documentElement.lang")) === locale, 20000);
      for (const theme of ["light", "dark"]) {
        await driver.executeScript(`window.__set("theme", arguments[0]);`, theme);
        for (const width of [1280, 390]) {
          await resize(driver, width);
          const name = (state) => `player-${state}-${locale}-${theme}-${width}`;

          // Playing in the ayat view: the card is marked and the bar shows the ayah.
          await driver.executeScript(`window.__stop(); window.__set("view", "ayat"); window.__place(2, 3); window.__play(2, 3);`);
          await waitUntil(driver, () => bar(driver), (b) => b && !b.text.includes("·") && b.marked, `${name("ayat")}: not playing`, 10000);
          assert.ok(isPng(await screenshot(driver, name("ayat"))));

          // Playing in the mushaf view, with the band over the recited words.
          await driver.executeScript(`window.__stop(); window.__set("view", "mushaf"); window.__place(2, 30); window.__play(2, 30);`);
          await waitUntil(driver, () => bar(driver), (b) => b && b.band > 0 && b.ready && !b.text.includes("·"), `${name("mushaf")}: no band`, 20000);
          assert.ok(isPng(await screenshot(driver, name("mushaf"))));

          // A page turn while playing: the bar waits on the new page's first ayah.
          await driver.executeScript("document.activeElement && document.activeElement.blur()");
          const before = (await bar(driver)).pages;
          await driver.actions().sendKeys(Key.ARROW_LEFT).perform();
          await waitUntil(
            driver,
            () => bar(driver),
            (b) => b && b.text.includes("·") && b.ready && b.pages !== before,
            `${name("loading")}: not loading`,
            5000,
          );
          assert.ok(isPng(await screenshot(driver, name("loading"))));

          // An ayah whose file is missing: the bar shows the error and offers play again.
          await driver.executeScript(`window.__stop(); window.__set("view", "ayat"); window.__place(3, 2); window.__play(3, 2);`);
          await waitUntil(
            driver,
            async () => [await bar(driver), (await recordedEvents(driver, "player://state")).slice(-40).map((e) => `${e.index}${e.playing ? "p" : ""}${e.loading ? "l" : ""}${e.idle ? "i" : ""}`).join(" ")],
            ([b]) => b && b.error !== "",
            `${name("error")}: no error`,
            10000,
          );
          assert.ok(isPng(await screenshot(driver, name("error"))));
          await driver.executeScript("window.__stop()");
        }
      }
    });
  }
});
