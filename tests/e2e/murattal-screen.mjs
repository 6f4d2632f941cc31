// What the recitation screen's tests share: reading the screen, pressing its
// buttons, and the Indonesian wording they check.
import assert from "node:assert/strict";
import { after, before } from "node:test";
import { By, command, installData, makeHome, waitUntil } from "./harness.mjs";
import { startOnReader } from "./lists.mjs";
import { recitationEnv, startStandIn } from "./standin.mjs";

export const MURATTAL = 'section[aria-labelledby="murattal-title"]';

export const ID = {
  networkTitle: "Koneksi internet terputus",
  title: "Murattal",
  mine: "Sudah diunduh",
  others: "Qari lainnya",
  use: "Pakai",
  inUse: "Dipakai",
  remove: "Hapus unduhan",
  download: "Unduh",
  stop: "Hentikan",
  terms: "Ketentuan sumber",
};

/** Calls a core command and returns its result, failing on an error. */
export async function core(driver, cmd, args) {
  const answer = await command(driver, cmd, args);
  assert.ok(answer.resolved && "ok" in answer.resolved, `${cmd}: ${JSON.stringify(answer)}`);
  return answer.resolved.ok;
}

/** The core's row of a reciter. */
export async function reciterStatus(driver, id) {
  const status = await core(driver, "status");
  return status.reciters.find((r) => r.id === id);
}

/** What the screen shows, or null when it is not shown. */
export async function murattal(driver) {
  return driver.executeScript(`
    const view = document.querySelector('${MURATTAL}');
    if (!view) return null;
    const job = view.querySelector("[data-job]");
    const bar = job && job.querySelector('[role="progressbar"]');
    const banner = view.querySelector('[role="alert"]');
    const actions = (root) => [...root.querySelectorAll("button[data-action]")].map((b) =>
      b.dataset.action + (b.disabled ? "(off)" : "") + (b.getAttribute("aria-pressed") === "true" ? "(on)" : ""));
    return {
      subtitle: view.querySelector("header p").textContent,
      current: view.querySelector("[data-current]").getAttribute("data-current"),
      job: job && {
        id: job.dataset.job,
        waiting: job.hasAttribute("data-waiting"),
        value: Number(bar.getAttribute("aria-valuenow")),
        progress: job.querySelector("[data-progress]").textContent,
        actions: actions(job),
        text: job.textContent,
      },
      rows: [...view.querySelectorAll("li[data-reciter]")].map((li) => ({
        id: li.dataset.reciter,
        actions: actions(li),
        bar: li.querySelector('[role="progressbar"]')?.getAttribute("aria-valuenow") ?? null,
        text: li.textContent,
      })),
      banner: banner && {
        trouble: banner.dataset.trouble,
        title: banner.querySelector("p").textContent,
        text: banner.textContent,
        actions: actions(banner),
        detail: banner.querySelector("details p")?.textContent ?? null,
        open: banner.querySelector("details")?.open ?? false,
      },
    };`);
}

export const waitScreen = (driver, check, what, ms = 20000) => waitUntil(driver, () => murattal(driver), check, what, ms);

export const row = (state, id) => state?.rows.find((r) => r.id === id) ?? null;

/** Shows the recitation screen. */
export async function openMurattal(driver) {
  // Asked again until it is shown: a frame drawn anew just after start-up may miss the first.
  await waitUntil(
    driver,
    async () => {
      await driver.executeScript(`if (!document.querySelector('${MURATTAL}')) window.__show("murattal")`);
      return murattal(driver);
    },
    (s) => s !== null,
    "the recitation screen did not open",
    20000,
  );
}

/** Presses the screen's tab tool: 0 the downloaded reciters, 1 the others. */
export async function pressTab(driver, index) {
  const tools = await driver.findElements(By.css(`${MURATTAL} [role="toolbar"] button, nav [role="toolbar"] button`));
  await tools[index].click();
  await driver.wait(async () => (await tools[index].getAttribute("aria-pressed")) === "true", 5000, `tab ${index} did not turn on`);
}

/** Presses a button of the screen by its data-action, inside `scope` (a selector). */
export async function press(driver, scope, action) {
  const button = await driver.wait(
    async () => (await driver.findElements(By.css(`${MURATTAL} ${scope} button[data-action="${action}"]:not([disabled])`)))[0],
    10000,
    `no ${action} button in ${scope}`,
  );
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", button);
  await button.click();
}

/** Starts recording every value the job card's progress bar takes, in the page. */
export async function recordBar(driver) {
  await driver.executeScript(`
    clearInterval(window.__barTimer);
    window.__bars = [];
    window.__barTimer = setInterval(() => {
      const bar = document.querySelector('${MURATTAL} [data-job] [role="progressbar"]');
      const value = bar ? Number(bar.getAttribute("aria-valuenow")) : null;
      if (window.__bars[window.__bars.length - 1] !== value) window.__bars.push(value);
    }, 15);`);
}

export async function recordedBar(driver) {
  return driver.executeScript("clearInterval(window.__barTimer); return window.__bars;");
}

/**
 * Registers on the enclosing suite: before its tests a fresh home with the data, the
 * stand-in started with `standInArgs`, and the program (with `args` and `env` beside
 * the recitation environment) open on the recitation screen; after them all three
 * gone. The object's `standIn` and `driver` are set once its `before` has run.
 */
export function useMurattalSession({ standInArgs = [], args = [], env = {} } = {}) {
  const session = { home: null, standIn: null, app: null, driver: null };
  before(async () => {
    session.home = makeHome();
    installData(session.home);
    session.standIn = await startStandIn({ args: standInArgs });
    session.app = await startOnReader(session.home, { args, env: { ...recitationEnv(session.standIn, session.home), ...env } });
    session.driver = session.app.driver;
    await openMurattal(session.driver);
  });
  after(async () => {
    await session.app?.stop();
    await session.standIn?.stop();
    session.home?.remove();
  });
  return session;
}
