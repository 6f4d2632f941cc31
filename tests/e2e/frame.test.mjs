// The frame in the real window: the rail, the bottom bar and the two panes at the
// widths where they change, the theme, and a change of the interface language.
// One installed data folder for the file; the window is resized in place.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { By, isPng, screenshot, until, useSession, waitUntil } from "./harness.mjs";

const HEIGHT = 860;

// What the page shows of the frame: where the navigation is, its labels, the panes.
const FRAME_STATE = `
  const frame = document.querySelector("#root > div");
  const nav = frame && frame.querySelector(":scope > nav");
  const rect = nav ? nav.getBoundingClientRect() : null;
  const mode = !rect ? "none" : rect.left === 0 && rect.top === 0 && rect.height === innerHeight ? "rail" : "bar";
  const firstButton = nav ? nav.querySelector("button") : null;
  const headings = [...document.querySelectorAll("main h1")].map((h) => h.textContent.trim());
  return {
    mode,
    navWidth: rect ? Math.round(rect.width) : 0,
    navBottom: rect ? Math.round(rect.bottom) : 0,
    labels: mode === "bar" && !!firstButton && firstButton.textContent.trim() !== "",
    twoPane: !!document.querySelector('[role="separator"]'),
    headings,
    current: nav ? [...nav.querySelectorAll('[aria-current="page"]')].map((b) => b.getAttribute("title")) : [],
  };`;

const frameState = (driver) => driver.executeScript(FRAME_STATE);

async function resize(driver, width, height = HEIGHT) {
  await driver.manage().window().setRect({ width, height });
  await driver.wait(
    async () => (await driver.executeScript("return innerWidth + 'x' + innerHeight")) === `${width}x${height}`,
    10000,
    `the window did not become ${width}×${height}`,
  );
  // The resize event comes with the next frame; the page redraws after it.
  await driver.executeAsyncScript("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));");
}

// The reader with the ayat of its surah drawn (the first start also installs the
// translation of the detected language from the setup screen).
async function waitForAyat(driver, surah, timeout = 120000) {
  await driver.wait(
    async () =>
      driver.executeScript(
        `const live = document.querySelector('section[aria-labelledby="read-title"] [aria-live]');
         return !!live && live.textContent.startsWith(arguments[0] + ":") && document.querySelectorAll('li[id^="ayat-"]').length > 0;`,
        surah,
      ),
    timeout,
    `the ayat of surah ${surah} were not drawn`,
  );
}

const waitForState = (driver, check, message) => waitUntil(driver, () => frameState(driver), check, message, 10000);

// The element for `css`, waited for a moment; a failure names what was missing.
async function find(driver, css) {
  return driver.wait(until.elementLocated(By.css(css)), 5000, `nothing matches ${css}`);
}

const railButton = (driver, label) => find(driver, `#root nav button[title^="${label} · "]`);
const tool = (driver, label) => find(driver, `[role="toolbar"] button[aria-label="${label}"]`);
// A bar button by its name: the label when it is drawn, else the accessible name.
const barButton = (driver, label) =>
  find(driver, `#root > div > nav button[aria-label="${label}"], #root > div > nav button[title^="${label} · "]`);
const barName = (driver) => driver.executeScript('return document.querySelector("#root > div > nav span.uppercase")?.textContent');

async function openSettings(driver) {
  await (await tool(driver, "Reading settings")).click();
  return driver.wait(until.elementLocated(By.css("dialog[open]")), 10000);
}

async function closeSheet(driver) {
  await (await find(driver, "dialog[open] [data-sheet-close] button")).click();
  await driver.wait(async () => (await driver.findElements(By.css("dialog[open]"))).length === 0, 10000);
}

// The root's theme attribute and the colours the page is drawn in.
const THEME_STATE = `
  const root = document.documentElement;
  const span = document.querySelector('[data-tajweed-group="ghunnah"]');
  return {
    attr: root.getAttribute("data-theme"),
    bg: getComputedStyle(root).backgroundColor,
    ink: getComputedStyle(document.querySelector("main")).color,
    surface: getComputedStyle(document.querySelector("#root nav")).backgroundColor,
    systemDark: matchMedia("(prefers-color-scheme: dark)").matches,
    ghunnah: span ? getComputedStyle(span).color : null,
  };`;

const LIGHT = { bg: "rgb(247, 248, 247)", ink: "rgb(29, 39, 51)", surface: "rgb(255, 255, 255)" };
const DARK = { bg: "rgb(15, 22, 20)", ink: "rgb(232, 236, 233)", surface: "rgb(21, 30, 27)" };

describe("the frame", { timeout: 300000 }, () => {
  const session = useSession();
  let driver;

  before(async () => {
    driver = session.driver;
    await waitForAyat(driver, 1);
  });

  test("the rail reaches each of the five screens, one column below 1100 px", async () => {
    await resize(driver, 800);
    await waitForState(driver, (s) => s.mode === "rail" && s.navWidth === 208, "an expanded rail at 800 px");
    const screens = [
      ["Search", "Search"],
      ["History", "History"],
      ["Recitation", "Recitation"],
      ["Info", "Info"],
      ["Read", "Read"],
    ];
    for (const [label, heading] of screens) {
      await (await railButton(driver, label)).click();
      const state = await waitForState(
        driver,
        (s) => s.current.length === 1 && s.current[0].startsWith(`${label} · `) && s.headings.includes(heading),
        `the ${label} screen`,
      );
      // One screen at a time: the reader is not beside a list in one column.
      assert.equal(state.twoPane, false, label);
      assert.equal(state.headings.length, 1, `${label}: ${state.headings}`);
    }
    await waitForAyat(driver, 1);
  });

  test("the rail's collapsed state survives a restart", async () => {
    await (await find(driver, '#root nav button[aria-label="Collapse menu"]')).click();
    await waitForState(driver, (s) => s.navWidth === 56, "a collapsed rail");
    assert.equal(await driver.executeScript('return localStorage.getItem("quran.rail.expanded")'), "0");
    // Collapsed, the screen buttons keep their names for assistive technology.
    assert.equal(await (await railButton(driver, "Search")).getAttribute("aria-label"), "Search");

    driver = await session.restart({ args: ["--size", `800x${HEIGHT}`] });
    await waitForAyat(driver, 1);
    await waitForState(driver, (s) => s.mode === "rail" && s.navWidth === 56, "still collapsed after a restart");
    await (await find(driver, '#root nav button[aria-label="Expand menu"]')).click();
    await waitForState(driver, (s) => s.navWidth === 208, "expanded again");
    assert.equal(await driver.executeScript('return localStorage.getItem("quran.rail.expanded")'), "1");
  });

  test("the layout changes at 600, 640 and 1100 px", async () => {
    // The list screen shows whether the reader stands beside it.
    await (await railButton(driver, "Search")).click();
    const cases = [
      { width: 390, mode: "bar", labels: false, twoPane: false },
      { width: 599, mode: "bar", labels: false, twoPane: false },
      { width: 600, mode: "bar", labels: true, twoPane: false },
      { width: 639, mode: "bar", labels: true, twoPane: false },
      { width: 640, mode: "rail", labels: false, twoPane: false },
      { width: 1099, mode: "rail", labels: false, twoPane: false },
      { width: 1100, mode: "rail", labels: false, twoPane: true },
    ];
    for (const expected of cases) {
      await resize(driver, expected.width);
      const state = await waitForState(
        driver,
        (s) => s.mode === expected.mode && s.labels === expected.labels && s.twoPane === expected.twoPane,
        `the layout at ${expected.width} px`,
      );
      if (state.mode === "bar") assert.equal(state.navBottom, HEIGHT, "the bar sits at the bottom");
      // Nothing is wider than the window at any of these widths.
      assert.equal(await driver.executeScript("return document.documentElement.scrollWidth <= innerWidth"), true);
    }
  });

  test("the bottom bar: the context row holds the screen's tools, the home row every screen", async () => {
    await resize(driver, 390);
    await driver.executeScript('window.__show("read")');
    await waitForAyat(driver, 1);
    // Context row: the Home button, the screen's name and the reader's tools.
    await barButton(driver, "Main menu");
    assert.equal(await barName(driver), "Read");
    const tools = await driver.findElements(
      By.css('#root > div > nav [role="toolbar"][aria-label="Reading navigation"] button'),
    );
    assert.deepEqual(
      await Promise.all(tools.map((b) => b.getAttribute("aria-label"))),
      ["Go to", "Play the recitation", "Repeat to memorise", "Reading settings"],
    );
    // The reader's header has no toolbar of its own in this layout.
    assert.equal((await driver.findElements(By.css('header [role="toolbar"]'))).length, 0);

    await (await barButton(driver, "Main menu")).click();
    const names = await driver.wait(async () => {
      const buttons = await driver.findElements(By.css("#root > div > nav li button"));
      return buttons.length === 5 && Promise.all(buttons.map((b) => b.getAttribute("aria-label")));
    }, 10000);
    assert.deepEqual(names, ["Read", "Search", "History", "Recitation", "Info"]);
    assert.equal(
      await driver.findElement(By.css('#root > div > nav li button[aria-current="page"]')).getAttribute("aria-label"),
      "Read",
    );
    // The home row has no tools in it (each ayah card's buttons are a toolbar of their own).
    assert.equal((await driver.findElements(By.css('[role="toolbar"]:not(li[id^="ayat-"] [role="toolbar"])'))).length, 0);

    await (await barButton(driver, "Info")).click();
    await waitForState(driver, (s) => s.headings.includes("Info"), "the Info screen from the home row");
    // Choosing a screen brings the context row back, with that screen's name and tools.
    assert.equal(await barName(driver), "Info");
    assert.equal((await driver.findElements(By.css('#root > div > nav [role="toolbar"] button'))).length, 4);
    await (await barButton(driver, "Licence")).click();
    await driver.wait(until.elementTextContains(await find(driver, "#about-title + p"), "Licence"), 10000);

    await (await barButton(driver, "Main menu")).click();
    await (await barButton(driver, "Read")).click();
    await waitForAyat(driver, 1);
  });

  test("two panes: the list beside the reader, the handle moved by the arrow keys", async () => {
    await resize(driver, 1280);
    await driver.executeScript('localStorage.removeItem("quran.split.width")');
    await (await railButton(driver, "History")).click();
    await waitForState(driver, (s) => s.twoPane && s.headings.includes("History"), "history beside the reader");
    const boxes = () =>
      driver.executeScript(`
        const box = (el) => { const r = el.getBoundingClientRect(); return { left: Math.round(r.left), right: Math.round(r.right) }; };
        const handle = document.querySelector('[role="separator"]');
        return {
          list: box(document.querySelector('section[aria-labelledby="history-title"]').parentElement),
          handle: box(handle),
          reader: box(document.querySelector('section[aria-labelledby="read-title"]')),
          value: Number(handle.getAttribute("aria-valuenow")),
          min: Number(handle.getAttribute("aria-valuemin")),
          max: Number(handle.getAttribute("aria-valuemax")),
          stored: localStorage.getItem("quran.split.width"),
        };`);
    let at = await boxes();
    // The default width; the largest leaves room for the rail and the reader.
    assert.deepEqual([at.value, at.min, at.max], [416, 280, 1280 - 216 - 420]);
    assert.equal(at.list.right - at.list.left, 416);
    assert.ok(at.list.right <= at.handle.left && at.handle.right <= at.reader.left, JSON.stringify(at));
    assert.equal(at.reader.right, 1280);
    // The reader beside the list keeps its ayat.
    await waitForAyat(driver, 1);

    const handle = await driver.findElement(By.css('[role="separator"]'));
    const { Key } = await import("selenium-webdriver");
    await handle.sendKeys(Key.ARROW_RIGHT);
    await driver.wait(async () => (await boxes()).value === 448, 5000, "the handle did not move right");
    at = await boxes();
    assert.equal(at.list.right - at.list.left, 448);
    assert.equal(at.stored, "448");
    for (let i = 0; i < 10; i++) await handle.sendKeys(Key.ARROW_LEFT);
    await driver.wait(async () => (await boxes()).value === 280, 5000, "the handle did not stop at 280");
    assert.equal((await boxes()).stored, "280");
    for (let i = 0; i < 15; i++) await handle.sendKeys(Key.ARROW_RIGHT);
    await driver.wait(async () => (await boxes()).value === 644, 5000, "the handle did not stop at its largest");

    // A narrower window clamps the stored width to the new largest.
    await resize(driver, 1200);
    await driver.wait(async () => (await boxes()).value === 564, 5000, "not clamped to 564 px at 1200 px");
    await resize(driver, 1280);
    await (await railButton(driver, "Read")).click();
    await waitForAyat(driver, 1);
  });

  test("the theme sets data-theme on the root and the colours follow", async () => {
    await openSettings(driver);
    const choose = async (label) => {
      await driver.findElement(By.xpath(`//dialog[@open]//*[@role="radio"][normalize-space()="${label}"]`)).click();
    };
    const cases = [
      ["Dark", "dark", DARK],
      ["Light", "light", LIGHT],
    ];
    for (const [label, attr, colours] of cases) {
      await choose(label);
      await driver.wait(async () => (await driver.executeScript(THEME_STATE)).attr === attr, 5000, `data-theme ${attr}`);
      const state = await driver.executeScript(THEME_STATE);
      assert.deepEqual({ bg: state.bg, ink: state.ink, surface: state.surface }, colours, label);
      assert.equal(
        await driver.executeScript('return getComputedStyle(document.querySelector("dialog[open]")).backgroundColor'),
        colours.surface,
      );
    }
    // "System" empties the attribute and follows the system's appearance.
    await choose("System");
    await driver.wait(async () => (await driver.executeScript(THEME_STATE)).attr === "", 5000, "an empty data-theme");
    const state = await driver.executeScript(THEME_STATE);
    const colours = state.systemDark ? DARK : LIGHT;
    assert.deepEqual({ bg: state.bg, ink: state.ink, surface: state.surface }, colours);
    await closeSheet(driver);
  });

  test("screenshots of the frame and the reader in both themes at four widths", async () => {
    // Surah 2 with tajweed: the opening line, coloured text, a translation.
    await driver.executeScript('window.__place(2, 1); window.__set("tajweed", "on")');
    await waitForAyat(driver, 2);
    for (const theme of ["light", "dark"]) {
      await driver.executeScript("window.__set('theme', arguments[0])", theme);
      for (const width of [390, 639, 800, 1280]) {
        await resize(driver, width);
        await driver.executeScript('window.__show("read")');
        await waitForAyat(driver, 2);
        await driver.executeScript('document.querySelector("main [class*=overflow-y-auto]").scrollTop = 0');
        // Nothing of the header lies under the minimise button.
        const clash = await driver.executeScript(`
          const min = document.querySelector('button[aria-label="Minimise window"]').getBoundingClientRect();
          return [...document.querySelectorAll("header button, header h2 span")].filter((el) => {
            const r = el.getBoundingClientRect();
            return r.width > 0 && r.left < min.right && r.right > min.left && r.top < min.bottom && r.bottom > min.top;
          }).map((el) => el.getAttribute("aria-label") || el.textContent);`);
        assert.deepEqual(clash, [], `${theme} ${width}: under the minimise button`);
        assert.equal(await driver.executeScript("return document.documentElement.scrollWidth <= innerWidth"), true);
        assert.ok(isPng(await screenshot(driver, `reader-${theme}-${width}`)));

        // The frame around another screen: the bar's home row, else the rail with About
        // (and the history list beside the reader in two panes).
        if (width < 640) {
          await (await barButton(driver, "Main menu")).click();
          await driver.wait(until.elementLocated(By.css("#root > div > nav li button")), 5000);
          assert.ok(isPng(await screenshot(driver, `frame-${theme}-${width}`)));
          await (await barButton(driver, "Read")).click();
          await openSettings(driver);
          assert.ok(isPng(await screenshot(driver, `settings-${theme}-${width}`)));
          await closeSheet(driver);
        } else {
          await (await railButton(driver, width >= 1100 ? "History" : "Info")).click();
          await waitForState(driver, (s) => s.headings.length > 1 || !s.headings.includes("Read"), "another screen");
          assert.equal(await driver.executeScript("return document.documentElement.scrollWidth <= innerWidth"), true);
          assert.ok(isPng(await screenshot(driver, `frame-${theme}-${width}`)));
        }
      }
    }
    await driver.executeScript('window.__set("theme", "system"); window.__show("read")');
  });

  test("another interface language: the texts change, then the translation", async () => {
    await resize(driver, 1280);
    await driver.executeScript("window.__place(1, 1)");
    await waitForAyat(driver, 1);
    const translationOf = () =>
      driver.executeScript('return document.querySelector("#ayat-2 p:not(.ar)")?.textContent ?? ""');
    const before = await translationOf();
    assert.match(before, /praise/i);

    await openSettings(driver);
    const picker = await driver.findElement(By.xpath('//dialog[@open]//select[option[@value="bn"]]'));
    await picker.click();
    await picker.findElement(By.css('option[value="bn"]')).click();
    // The language's translation is installed first; then the interface turns Bengali.
    await driver.wait(
      async () => (await driver.executeScript("return document.documentElement.lang")) === "bn",
      120000,
      "the interface did not turn Bengali",
    );
    await driver.wait(async () => /[\u0980-\u09ff]/.test(await translationOf()), 30000, "no Bengali translation");
    assert.equal(
      await driver.findElement(By.css("dialog[open] h2")).getText(),
      "পড়ার সেটিংস",
    );
    await closeSheet(driver);
    assert.equal(await driver.findElement(By.css('#root nav button[aria-current="page"]')).getAttribute("title"), "পড়ুন · আয়াত বা মুসহাফ");
    // The interface font for Bengali comes with the document, not from the system.
    await driver.wait(
      async () =>
        driver.executeScript(
          'return [...document.fonts].some((f) => f.family.replace(/"/g, "") === "Noto Sans Bengali" && f.status === "loaded")',
        ),
      10000,
      "the Bengali interface font did not load",
    );
    for (const width of [390, 1280]) {
      await resize(driver, width);
      await waitForAyat(driver, 1);
      assert.ok(isPng(await screenshot(driver, `reader-bn-${width}`)));
    }
    await resize(driver, 1280);
    await (await railButton(driver, "তথ্য")).click();
    assert.ok(isPng(await screenshot(driver, "frame-bn-1280")));
  });
});
