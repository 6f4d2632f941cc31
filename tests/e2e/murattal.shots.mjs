// Screenshots of the recitation screen in each of its states (no reciter,
// downloading, waiting for the connection, failed, installed), wide and narrow,
// light and dark, in English, Indonesian and Bengali.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { isPng, screenshot, setLocale, setTheme } from "./harness.mjs";
import { core, MURATTAL, murattal, press, pressTab, row, useMurattalSession, waitScreen } from "./murattal-screen.mjs";

const LANGUAGES = ["en", "id", "bn"];
const THEMES = ["light", "dark"];


/** One screenshot per language and theme of what the screen shows now. */
async function shoot(driver, state, width) {
  // From the top of the screen, where the job card and the banners are.
  await driver.executeScript(`
    let pane = document.querySelector('${MURATTAL}');
    while (pane && getComputedStyle(pane).overflowY !== "auto") pane = pane.parentElement;
    if (pane) pane.scrollTop = 0;`);
  for (const code of LANGUAGES) {
    await setLocale(driver, code);
    for (const theme of THEMES) {
      await setTheme(driver, theme);
      assert.ok(isPng(await screenshot(driver, `murattal-${state}-${code}-${theme}-${width}`)));
    }
  }
  await setTheme(driver, "light");
  await setLocale(driver, "id");
}

for (const width of [1280, 390]) {
  describe(`the recitation screen at ${width} px`, { timeout: 600000 }, () => {
    // A lost connection is waited for long enough to be photographed.
    const session = useMurattalSession({ args: ["--size", `${width}x860`], env: { QURAN_PATIENCE_SECS: "600" } });
    let standIn;
    let driver;

    before(() => {
      ({ standIn, driver } = session);
    });

    test("every state", async () => {
      assert.equal((await murattal(driver)).current, "");
      await shoot(driver, "none", width);

      await standIn.restart(["--bandwidth", "20000"]);
      await press(driver, 'li[data-reciter="ghamdi_surah"]', "download");
      await waitScreen(driver, (v) => /[1-9]\d*\/114/.test(v.job?.progress ?? ""), "no surah file arrived", 60000);
      await shoot(driver, "downloading", width);

      await standIn.restart(["--down"]);
      await waitScreen(driver, (v) => v.job?.waiting, "the job is not waiting", 30000);
      await shoot(driver, "waiting", width);

      // A server that answers with web pages instead of recordings.
      await press(driver, "[data-job]", "stop");
      await waitScreen(driver, (v) => v.job === null, "the download did not stop", 30000);
      await standIn.restart(["--html"]);
      await pressTab(driver, 0);
      await press(driver, 'li[data-reciter="ghamdi_surah"]', "resume");
      await waitScreen(driver, (v) => v.banner?.trouble === "server", "no server trouble", 60000);
      await driver.executeScript('document.querySelector("[role=alert] details").open = true');
      await shoot(driver, "failed", width);

      await standIn.restart([]);
      await press(driver, '[role="alert"]', "resume");
      const s = await waitScreen(driver, (v) => v.job === null && v.banner === null && row(v, "ghamdi_surah") !== null, "the download did not end", 60000);
      assert.equal(s.current, "ghamdi_surah");
      assert.equal((await core(driver, "status")).download_failure, null);
      await shoot(driver, "installed", width);
    });
  });
}
