// Starts that cannot open a window of their own: a second start in the same data folder
// brings the first window forward and ends; a store that cannot be opened is explained
// in a native dialog naming the data folder and what to do.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { binary, makeHome, useSession } from "./harness.mjs";

const windowTree = () => execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
const countOf = (text, needle) => text.split(needle).length - 1;

function runDirect(home) {
  const env = { ...process.env, XDG_DATA_HOME: home.data, XDG_CONFIG_HOME: home.config, NO_AT_BRIDGE: "1" };
  delete env.QURAN_DEBUG;
  const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "pipe"] });
  let err = "";
  child.stderr.on("data", (chunk) => (err += chunk.toString()));
  const exited = new Promise((ok) => child.once("exit", (code) => ok(code)));
  return { child, exited, err: () => err };
}

async function waitFor(check, what, timeout = 20000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (check()) return;
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((ok) => setTimeout(ok, 200));
  }
}

describe("one window per data folder", () => {
  const session = useSession();

  test("a second start brings the first window forward and ends", async () => {
    const { driver, home } = session;
    const windowsBefore = countOf(windowTree(), '"Lumara"');
    const second = runDirect(home);
    const code = await Promise.race([second.exited, new Promise((ok) => setTimeout(() => ok("still running"), 15000))]);
    if (code === "still running") second.child.kill("SIGKILL");
    assert.equal(code, 0, second.err());
    assert.match(second.err(), /^Lumara is already open for .*app\.lumara\.reader; its window was brought forward\n$/);
    assert.equal(countOf(windowTree(), '"Lumara"'), windowsBefore);
    // The first window still answers.
    assert.equal(await driver.executeScript("return document.readyState"), "complete");
  });
});

describe("a store that cannot be opened", () => {
  let home;
  before(() => {
    home = makeHome();
    const folder = join(home.data, "app.lumara.reader");
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "quran.db"), "this is not a database, only some text in its place\n".repeat(200));
  });
  after(() => home.remove());

  test("is explained in a native dialog with the data folder and what to do", async () => {
    const run = runDirect(home);
    try {
      await waitFor(() => windowTree().includes(`"Lumara: Lumara's database is damaged"`), "the dialog");
      const folder = join(home.data, "app.lumara.reader");
      const err = run.err();
      assert.match(err, /file is not a database/);
      assert.ok(err.includes("Lumara's database is damaged\n"), err);
      assert.ok(err.includes(`Data folder: ${folder}`), err);
      assert.ok(err.includes("move the file quran.db out of that folder"), err);
      assert.equal(run.child.exitCode, null, "the program waits for the dialog to be closed");
    } finally {
      run.child.kill("SIGKILL");
      await run.exited;
    }
  });
});
