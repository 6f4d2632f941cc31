// A complete store on a file system that takes no writes: the window opens on it, reads
// and searches, says that changes cannot be saved, and refuses a change with an error.
// The read-only file system is a tmpfs mounted for the test, which needs root; without
// it the suite is skipped.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { cpSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { command, installData, isPng, makeHome, screenshot, startLumara, waitForDocument, waitUntil } from "./harness.mjs";

const mount = (...args) => spawnSync("mount", args, { encoding: "utf8" });

describe("a store that cannot be written", { timeout: 300000 }, () => {
  let home;
  let app;
  let driver;
  let mounted = null;

  before(async () => {
    home = makeHome();
    installData(home);
    // The data home, copied onto a tmpfs that is then made read-only.
    const target = join(home.root, "readonly");
    mkdirSync(target);
    if (mount("-t", "tmpfs", "-o", "size=256m", "tmpfs", target).status !== 0) return;
    mounted = target;
    cpSync(home.data, target, { recursive: true });
    assert.equal(mount("-o", "remount,ro", target).status, 0, "remount read-only");
    home.data = target;
    app = await startLumara(home);
    driver = app.driver;
    await waitForDocument(driver);
  });

  after(async () => {
    if (app) await app.stop();
    if (mounted) spawnSync("umount", ["-l", mounted]);
    if (home) home.remove();
  });

  test("reads and searches, says so, and refuses a change", async (t) => {
    if (!mounted) return t.skip("mounting a tmpfs needs root");
    const notice = await waitUntil(
      driver,
      () =>
        driver.executeScript(
          `return [...document.querySelectorAll('[role="status"]')].map((e) => e.textContent).find((s) => s.startsWith("Changes cannot")) ?? null`,
        ),
      (text) => text !== null,
      "no read-only notice",
      60000,
    );
    assert.equal(notice, "Changes cannot be saved: Lumara's data folder is read-only. Reading and search work as usual.");
    await driver.wait(
      async () => (await driver.executeScript(`return document.querySelectorAll('li[id^="ayat-"]').length`)) > 0,
      60000,
      "the reader shows no ayat",
    );

    const found = await command(driver, "search", { query: "rahmat", remember: true });
    assert.ok(found.resolved?.ok?.hits?.length > 0, JSON.stringify(found).slice(0, 300));
    const history = await command(driver, "history", {});
    assert.deepEqual(history.resolved?.ok, []);

    const toggled = await command(driver, "toggle_bookmark", { surah: 1, ayah: 1 });
    assert.ok(toggled.resolved?.err, JSON.stringify(toggled));
    assert.match(toggled.resolved.err.detail, /readonly|read-only/);
    assert.ok(isPng(await screenshot(driver, "readonly-1280")));
  });
});
