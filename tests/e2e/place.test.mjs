// The reading place in the real window: the ayah at the top stays there when the
// window is resized or the text changes size, and the last place asked for wins
// over a surah that is still being drawn.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { isPng, screenshot, useSession, waitUntil } from "./harness.mjs";

const HEIGHT = 860;

async function resize(driver, width, height = HEIGHT) {
  await driver.manage().window().setRect({ width, height });
  await driver.wait(
    async () => (await driver.executeScript("return innerWidth + 'x' + innerHeight")) === `${width}x${height}`,
    10000,
    `the window did not become ${width}×${height}`,
  );
  await settle(driver);
}

// Two frames and a moment: size observers and effects have run.
const settle = (driver) =>
  driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 150)));");

// The card at the top of the list (below the room a card keeps above itself) and
// how far its top is from the list's top.
const TOP_CARD = `
  const list = document.querySelector('section[aria-labelledby="read-title"] [class*=overflow-y-auto]');
  if (!list) return null;
  const cards = [...list.querySelectorAll('li[id^="ayat-"]')];
  if (cards.length === 0) return null;
  const room = parseFloat(getComputedStyle(cards[0]).scrollMarginTop) || 0;
  const top = list.getBoundingClientRect().top;
  const card = cards.find((c) => c.getBoundingClientRect().bottom > top + room);
  const live = document.querySelector('section[aria-labelledby="read-title"] [aria-live]');
  return card ? { id: card.id, offset: Math.round(card.getBoundingClientRect().top - top), place: live.textContent, cards: cards.length } : null;`;

const topCard = (driver) => driver.executeScript(TOP_CARD);

const waitForTop = (driver, id, message, timeout = 15000) =>
  waitUntil(driver, () => topCard(driver), (last) => last !== null && last.id === id, message, timeout);

describe("the reading place", { timeout: 300000 }, () => {
  const session = useSession();
  let driver;

  before(async () => {
    driver = session.driver;
    await driver.wait(async () => (await topCard(driver))?.cards === 7, 120000, "the reader did not open");
  });

  test("the ayah at the top stays at the top across resizes and text changes", async () => {
    await resize(driver, 1280);
    await driver.executeScript("window.__place(2, 150)");
    await waitForTop(driver, "ayat-150", "2:150 at 1280 px");
    // Let the rest of the surah be drawn around it.
    await driver.wait(async () => (await topCard(driver)).cards === 286, 15000, "surah 2 drawn");
    await waitForTop(driver, "ayat-150", "2:150 once the surah is drawn");

    for (const width of [390, 800, 1280]) {
      await resize(driver, width);
      await waitForTop(driver, "ayat-150", `2:150 at ${width} px`, 5000);
      if (width === 390) assert.ok(isPng(await screenshot(driver, "place-390")));
    }
    for (const [key, value] of [
      ["size", "36"],
      ["translation", "off"],
      ["translation", "on"],
      ["font", "amiri-quran"],
      ["size", "24"],
      ["font", "amiri"],
    ]) {
      await driver.executeScript("window.__set(arguments[0], arguments[1])", key, value);
      await settle(driver);
      await waitForTop(driver, "ayat-150", `2:150 after ${key} ${value}`, 5000);
    }

    // Scrolled by hand to another ayah: that one is kept.
    await driver.executeScript(`document.getElementById("ayat-160").scrollIntoView({ block: "start" })`);
    await settle(driver);
    await waitForTop(driver, "ayat-160", "2:160 by hand");
    await resize(driver, 390);
    await waitForTop(driver, "ayat-160", "2:160 at 390 px", 5000);
    await resize(driver, 1280);
    await waitForTop(driver, "ayat-160", "2:160 back at 1280 px", 5000);
  });

  test("the last place asked for wins over a surah still being drawn", async () => {
    for (const delay of [0, 100, 330, 600]) {
      await driver.executeScript("window.__place(1, 1)");
      await waitForTop(driver, "ayat-1", "surah 1");
      await driver.executeScript(
        "const delay = arguments[0]; window.__place(3, 1); setTimeout(() => window.__place(3, 150), delay);",
        delay,
      );
      const top = await waitForTop(driver, "ayat-150", `3:150 asked for ${delay} ms after surah 3`);
      assert.equal(top.place, "3:150");
      // It stays there while the rest of the surah is drawn.
      await driver.wait(async () => (await topCard(driver)).cards === 200, 15000, "surah 3 drawn");
      await settle(driver);
      await waitForTop(driver, "ayat-150", `3:150 (${delay} ms) once the surah is drawn`, 3000);
    }
  });

  test("Amiri Quran's ayat get the room the font needs", async () => {
    await resize(driver, 1280);
    await driver.executeScript("window.__set('font', 'amiri-quran'); window.__place(2, 256)");
    await waitForTop(driver, "ayat-256", "2:256");
    const room = () =>
      driver.executeScript(`
        const p = document.querySelector("#ayat-256 .ar");
        const s = getComputedStyle(p);
        const size = parseFloat(s.fontSize);
        return { line: parseFloat(s.lineHeight) / size, bottom: parseFloat(s.paddingBottom) / size,
                 start: parseFloat(s.paddingInlineStart) / size, end: parseFloat(s.paddingInlineEnd) / size };`);
    const quran = await room();
    assert.ok(quran.line >= 2.8 - 0.01 && quran.bottom >= 0.5 - 0.01 && quran.start >= 0.74 && quran.end >= 0.74, JSON.stringify(quran));
    await settle(driver);
    assert.ok(isPng(await screenshot(driver, "amiri-quran-2-256")));
    await driver.executeScript("window.__set('font', 'amiri')");
    await settle(driver);
    const amiri = await room();
    assert.ok(amiri.line < 2.3 && amiri.end === 0, JSON.stringify(amiri));
  });
});
