// The recitation screen in the real window against the stand-in hosts: a download
// followed live to its end, which makes its reciter the one in use; a download
// stopped and resumed; and a host that fails during a download, explained by the
// banner and resumed from it once the host is back.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { By } from "./harness.mjs";
import { Key } from "selenium-webdriver";
import { focused, tabWalk } from "./lists.mjs";
import {
  core,
  ID,
  MURATTAL,
  murattal,
  press,
  pressTab,
  reciterStatus,
  recordBar,
  recordedBar,
  row,
  useMurattalSession,
  waitScreen,
} from "./murattal-screen.mjs";

describe("the recitation screen", { timeout: 240000 }, () => {
  // Slow enough for the progress to be seen moving, fast enough for seconds.
  const session = useMurattalSession({ standInArgs: ["--bandwidth", "1500000"] });
  let standIn;
  let driver;

  before(() => {
    ({ standIn, driver } = session);
  });

  test("a download from the other reciters is followed to its end and becomes the reciter in use", async () => {
    // Nothing is downloaded: the screen opens on the other reciters, with none in use.
    let s = await murattal(driver);
    assert.equal(s.current, "");
    assert.deepEqual(row(s, "ghamdi_surah").actions, ["download"]);
    const othersTitle = s.subtitle;

    await recordBar(driver);
    await press(driver, 'li[data-reciter="ghamdi_surah"]', "download");
    s = await waitScreen(driver, (v) => v.job?.id === "ghamdi_surah", "no job card");
    assert.equal(row(s, "ghamdi_surah"), null, "the job's reciter is left out of the lists");
    // Every other download waits for this one.
    assert.ok(s.rows.every((r) => r.actions.every((a) => a === "download(off)")), JSON.stringify(s.rows));

    s = await waitScreen(driver, (v) => v.job === null, "the download did not end", 60000);
    const values = (await recordedBar(driver)).filter((v) => v !== null);
    const moving = values.filter((v) => v > 0 && v < 100);
    assert.ok(moving.length >= 2, `the bar did not move: ${JSON.stringify(values)}`);
    assert.deepEqual(values, [...values].sort((a, b) => a - b), "the bar went backwards");

    // Still on the other reciters, where it no longer is; it is listed as downloaded.
    assert.equal(s.subtitle, othersTitle);
    assert.equal(row(s, "ghamdi_surah"), null);
    await pressTab(driver, 0);
    s = await waitScreen(driver, (v) => row(v, "ghamdi_surah") !== null, "the reciter is not under the downloaded ones");
    assert.equal(s.current, "ghamdi_surah", "the first download made its reciter the one in use");
    assert.deepEqual(row(s, "ghamdi_surah").actions, ["use(on)", "remove"]);
    assert.equal((await core(driver, "settings")).reciter, "ghamdi_surah");
    assert.equal((await reciterStatus(driver, "ghamdi_surah")).installed, true);
  });

  test("a stopped download keeps its files and resumes to the end", async () => {
    await standIn.restart(["--bandwidth", "60000"]);
    await pressTab(driver, 1);
    await press(driver, 'li[data-reciter="maher_surah"]', "download");
    // Stop once a few surah files are complete.
    await waitScreen(
      driver,
      (v) => v.job?.id === "maher_surah" && Number(/(\d+)\/114/.exec(v.job.progress)?.[1] ?? 0) >= 2,
      "no surah file arrived",
      60000,
    );
    await press(driver, "[data-job]", "stop");
    let s = await murattal(driver);
    if (s.job) assert.deepEqual(s.job.actions, [], "the stop button turns into a disabled spinner");
    s = await waitScreen(driver, (v) => v.job === null, "the download did not stop", 30000);
    assert.equal(s.banner, null, "a stop is not a failure");

    const stopped = await reciterStatus(driver, "maher_surah");
    assert.ok(stopped.files > 0 && !stopped.installed, JSON.stringify(stopped));
    // Playable already: it is among the downloaded reciters, partial, with Resume.
    await pressTab(driver, 0);
    s = await waitScreen(driver, (v) => row(v, "maher_surah") !== null, "the partial reciter is not listed");
    assert.deepEqual(row(s, "maher_surah").actions, ["use", "resume", "remove"]);
    assert.ok(Number(row(s, "maher_surah").bar) < 100);
    assert.equal(s.current, "ghamdi_surah");

    await standIn.restart([]);
    await press(driver, 'li[data-reciter="maher_surah"]', "resume");
    await waitScreen(driver, (v) => v.job === null && row(v, "maher_surah")?.actions.join() === "use,remove", "the resumed download did not end", 60000);
    const done = await reciterStatus(driver, "maher_surah");
    assert.equal(done.installed, true);
  });

  test("a host lost during a download shows the network trouble, and resume finishes it once the host is back", async () => {
    await standIn.restart(["--bandwidth", "60000"]);
    await pressTab(driver, 1);
    await press(driver, 'li[data-reciter="sudais_surah"]', "download");
    await waitScreen(driver, (v) => v.job?.id === "sudais_surah" && v.job.value >= 0 && /[1-9]\d*\/114/.test(v.job.progress), "no progress", 60000);
    await standIn.restart(["--down"]);

    let s = await waitScreen(driver, (v) => v.banner !== null, "no trouble banner", 60000);
    assert.equal(s.job, null);
    assert.equal(s.banner.trouble, "network");
    assert.equal(s.banner.title, ID.networkTitle);
    assert.ok(s.banner.text.includes("Abdurrahman As-Sudais"), s.banner.text);
    assert.deepEqual(s.banner.actions, ["resume"]);

    const failure = (await core(driver, "status")).download_failure;
    assert.equal(failure.reciter, "sudais_surah");
    assert.equal(failure.code, "network");
    await driver.findElement(By.css(`${MURATTAL} [role="alert"] details summary`)).click();
    s = await waitScreen(driver, (v) => v.banner?.open, "the details did not open");
    assert.equal(s.banner.detail, failure.detail);

    await standIn.restart([]);
    await press(driver, '[role="alert"]', "resume");
    s = await waitScreen(driver, (v) => v.banner === null && v.job?.id === "sudais_surah", "the resumed download did not start");
    await waitScreen(driver, (v) => v.job === null, "the resumed download did not end", 60000);
    assert.equal((await reciterStatus(driver, "sudais_surah")).installed, true);
    assert.equal((await core(driver, "status")).download_failure, null);
    assert.equal((await murattal(driver)).banner, null);
  });

  test("by keyboard: tools, row buttons and terms in order; a download started with Enter hands the focus to its stop button", async () => {
    await pressTab(driver, 0);
    await driver.executeScript('document.getElementById("murattal-title").focus()');
    const walk = await tabWalk(driver, 10);
    const expected = [
      `button:${ID.mine}`,
      `button:${ID.others}`,
      // By name: Abdurrahman As-Sudais, Maher Al Muaiqly, Saad Al-Ghamdi (in use).
      `button:${ID.use}`,
      `button:${ID.remove}`,
      `button:${ID.use}`,
      `button:${ID.remove}`,
      `button:${ID.inUse}`,
      `button:${ID.remove}`,
      `summary:${ID.terms}`,
    ];
    assert.deepEqual(walk.slice(0, expected.length), expected);

    await standIn.restart(["--bandwidth", "60000"]);
    await driver.executeScript('document.getElementById("murattal-title").focus()');
    await tabWalk(driver, 2);
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitScreen(driver, (v) => v.subtitle === ID.others, "the other reciters did not open");
    const first = await tabWalk(driver, 1);
    assert.ok(first[0].startsWith(`button:${ID.download} · `), first[0]);
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitScreen(driver, (v) => v.job !== null, "no job card");
    await driver.wait(async () => (await focused(driver)) === `button:${ID.stop}`, 10000, "the focus is not on the stop button");
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitScreen(driver, (v) => v.job === null, "the download did not stop", 30000);
    // The stop button went with the job: the focus is back on the screen's title.
    await driver.wait(async () => (await focused(driver)) === `h1:${ID.title}`, 10000, "the focus was left nowhere");
  });
});
