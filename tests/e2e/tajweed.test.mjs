// Tajweed colours in the ayat view, in the real window: every mark stays with its
// letter as in the plain text, and copying gives the stored text.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { dataDir, isPng, screenshot, useSession } from "./harness.mjs";

const COUNTS = { 1: 7, 2: 286, 3: 200, 112: 4, 113: 5, 114: 6 };

// The stored text of every ayah, as shipped.
const stored = new Map(
  readFileSync(join(dataDir, "bundle", "tanzil-uthmani.txt"), "utf8")
    .split("\n")
    .map((line) => line.split("|"))
    .filter((f) => f.length === 3 && /^\d+$/.test(f[0]))
    .map(([s, a, text]) => [`${s}:${a}`, text]),
);

// Every letter of every card's Arabic with the marks on it, as the web view lays
// it out: the grapheme clusters of each text node (a letter, its marks and any
// joiner the reader put after them), with the code-point index of the letter in
// the stored text, and for each mark whether its box lies within its letter's
// (to within 1.5 px: a letter that begins a coloured stretch reports its marks
// a pixel off its edge, though they are drawn on it).
// A mark drawn apart from its letter starts a text node of its own and shows up
// as a cluster without a letter.
const CLUSTERS = `
  const segmenter = new Intl.Segmenter("ar", { granularity: "grapheme" });
  const out = {};
  const range = document.createRange();
  for (const card of document.querySelectorAll('li[id^="ayat-"]')) {
    const p = card.querySelector(".ar");
    const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
    let index = 0;
    const clusters = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.parentElement.closest("[data-nocopy]")) continue;
      let at = 0;
      for (const { segment } of segmenter.segment(node.data)) {
        const start = at;
        at += segment.length;
        const letters = segment.replaceAll("\u200d", "");
        if (letters === "") continue;
        range.setStart(node, start);
        range.setEnd(node, at);
        const box = range.getBoundingClientRect();
        const inside = [];
        let offset = start;
        for (const ch of segment) {
          if (/\\p{M}/u.test(ch)) {
            range.setStart(node, offset);
            range.setEnd(node, offset + ch.length);
            const m = range.getBoundingClientRect();
            inside.push(m.left >= box.left - 1.5 && m.right <= box.right + 1.5 && m.top >= box.top - 1.5 && m.bottom <= box.bottom + 1.5 ? 1 : 0);
          }
          offset += ch.length;
        }
        clusters.push([index, letters, inside]);
        index += Array.from(letters).length;
      }
    }
    out[card.id] = clusters;
  }
  return out;`;

const STATE = `
  const cards = document.querySelectorAll('li[id^="ayat-"]');
  return { cards: cards.length, first: cards[0] ? cards[0].id : null,
           spans: document.querySelectorAll("li .ar [data-tajweed-group]").length,
           surah: document.querySelector('section[aria-labelledby="read-title"] [aria-live]')?.textContent ?? "" };`;

async function showSurah(driver, surah, tajweed) {
  await driver.executeScript("window.__set('tajweed', arguments[0]); window.__place(arguments[1], 1)", tajweed ? "on" : "off", surah);
  let last;
  await driver
    .wait(async () => {
      last = await driver.executeScript(STATE);
      return last.surah === `${surah}:1` && last.cards === COUNTS[surah] && last.first === "ayat-1" && (tajweed ? last.spans > 0 : last.spans === 0);
    }, 30000)
    .catch(() => assert.fail(`surah ${surah} (tajweed ${tajweed}): ${JSON.stringify(last)}`));
  // Fonts and layout settle before measuring.
  await driver.executeAsyncScript("const done = arguments[0]; document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => done())));");
}

// The stored text of the card (what the reader shows of it: ayah 1 loses its basmalah).
const copyOf = (driver, script, ...args) =>
  driver.executeScript(
    `${script}
     const data = new DataTransfer();
     const event = new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true });
     sel.anchorNode.parentElement.dispatchEvent(event);
     return { text: data.getData("text/plain"), handled: event.defaultPrevented, shown: sel.toString() };`,
    ...args,
  );

describe("tajweed text", { timeout: 900000 }, () => {
  const session = useSession();
  let driver;

  before(async () => {
    driver = session.driver;
    await driver.wait(async () => (await driver.executeScript(STATE)).cards === 7, 120000, "the reader did not open");
  });

  test("every mark of surahs 1 to 3 and 112 to 114 stays on its letter, as in the plain text", async () => {
    const faults = [];
    let marks = 0;
    let plainOutside = 0;
    for (const surah of [1, 2, 3, 112, 113, 114]) {
      await showSurah(driver, surah, false);
      const plain = await driver.executeScript(CLUSTERS);
      await showSurah(driver, surah, true);
      if (surah === 2) assert.ok(isPng(await screenshot(driver, "tajweed-surah2")));
      const coloured = await driver.executeScript(CLUSTERS);
      for (const [card, clusters] of Object.entries(plain)) {
        const other = coloured[card] ?? [];
        // The same letters with the same marks, in the same places of the stored
        // text: no mark split off, no tatweel or dagger alef lost.
        const key = (list) => list.map(([index, letters]) => `${index}:${letters}`).join(" ");
        if (key(other) !== key(clusters)) {
          const a = clusters.map(([i, l]) => `${i}:${l}`);
          const b = other.map(([i, l]) => `${i}:${l}`);
          faults.push(`${surah} ${card}: ${JSON.stringify(a.filter((x) => !b.includes(x)).slice(0, 3))} plain, ${JSON.stringify(b.filter((x) => !a.includes(x)).slice(0, 3))} coloured`);
          continue;
        }
        other.forEach(([index, letters, inside], k) => {
          marks += inside.length;
          // Each mark drawn within its letter wherever the plain text draws it so.
          const plainInside = clusters[k][2];
          if (inside.some((v, m) => v < plainInside[m])) faults.push(`${surah} ${card} ${JSON.stringify(letters)} at ${index}: a mark outside its letter`);
          plainOutside += plainInside.filter((v) => v === 0).length;
        });
      }
    }
    assert.deepEqual(faults.slice(0, 20), [], `${faults.length} faults over ${marks} marks`);
    assert.ok(marks > 20000, String(marks));
    // The measure itself: nearly every mark lies within its letter in the plain text.
    assert.ok(plainOutside < marks / 50, `${plainOutside} of ${marks} marks outside their letters in the plain text`);
  });

  test("copying coloured text gives the stored text", async () => {
    await showSurah(driver, 2, true);
    for (const ayah of [2, 255]) {
      const whole = await copyOf(
        driver,
        `const p = document.querySelector("#ayat-" + arguments[0] + " .ar");
         const sel = getSelection(); sel.removeAllRanges();
         const range = document.createRange(); range.selectNodeContents(p); sel.addRange(range);`,
        ayah,
      );
      assert.equal(whole.handled, true);
      assert.equal(whole.text, stored.get(`2:${ayah}`), `2:${ayah}`);
      assert.ok(whole.shown.includes("\u200d"), "the drawn text has joiners, the copy none");
    }
    // A selection from the middle of one coloured stretch to the middle of another.
    const part = await copyOf(
      driver,
      `const spans = [...document.querySelectorAll("#ayat-255 .ar [data-join]")];
       const a = spans[3].firstChild, b = spans[9].firstChild;
       const sel = getSelection(); sel.removeAllRanges();
       const range = document.createRange(); range.setStart(a, 1); range.setEnd(b, b.length - 1); sel.addRange(range);`,
    );
    assert.equal(part.handled, true);
    assert.ok(part.text.length > 5 && !part.text.includes("\u200d"), JSON.stringify(part));
    assert.ok(stored.get("2:255").includes(part.text), JSON.stringify(part.text));
    // Two whole cards: the stored texts, one to a line, with neither end mark nor joiner.
    const two = await copyOf(
      driver,
      `const sel = getSelection(); sel.removeAllRanges();
       const range = document.createRange();
       range.setStartBefore(document.querySelector("#ayat-3 .ar"));
       range.setEndAfter(document.querySelector("#ayat-4 .ar"));
       sel.addRange(range);`,
    );
    const lines = two.text.split("\n").map((l) => l.trim()).filter(Boolean);
    assert.ok(lines.includes(stored.get("2:3")) && lines.includes(stored.get("2:4")), JSON.stringify(lines));
    assert.ok(!/[\u200d\u06dd]/.test(two.text), JSON.stringify(two.text));
  });
});
