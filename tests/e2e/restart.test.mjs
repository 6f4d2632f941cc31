// The web process of the real window dies (killed here, as the system does when memory
// runs out): the window loads the document again, at the place the user was reading,
// and says so; after a few deaths in a row it stops and says so in a native dialog.
// The automation driver ends its session when the page crashes, so the program runs on
// its own here and is watched from outside: its processes, its standard error, the
// screen and the window list.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { binary, installData, makeHome } from "./harness.mjs";

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The web processes of this run: they carry its data folder in their environment.
function webProcesses(home) {
  const marker = `XDG_DATA_HOME=${home.data}\0`;
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (!readFileSync(`/proc/${entry}/comm`, "utf8").startsWith("WebKitWebProces")) continue;
      if (readFileSync(`/proc/${entry}/environ`, "latin1").includes(marker)) found.push(Number(entry));
    } catch {
      // Gone already.
    }
  }
  return found;
}

async function waitFor(check, what, timeout = 20000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (check()) return;
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

function killWebProcesses(home) {
  const pids = webProcesses(home);
  assert.ok(pids.length > 0, "no web process found");
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // Ended meanwhile.
    }
  }
  return pids;
}

// The screen as the user sees it, and how many pixels of two captures differ.
function capture(home, name) {
  const file = join(home.shots, `${name}.png`);
  execFileSync("import", ["-window", "root", file]);
  return file;
}
function pixelsDiffering(a, b) {
  try {
    execFileSync("compare", ["-metric", "AE", "-fuzz", "3%", a, b, "null:"], { stdio: "pipe" });
    return 0;
  } catch (e) {
    return Number(String(e.stderr).trim().split(" ")[0]);
  }
}

// Waits until two captures a second apart agree: the page has finished drawing.
async function settledCapture(home, name) {
  let previous = capture(home, `${name}-0`);
  for (let i = 1; i < 20; ++i) {
    await sleep(1000);
    const next = capture(home, `${name}-${i}`);
    if (pixelsDiffering(previous, next) === 0) return next;
    previous = next;
  }
  assert.fail(`the screen did not settle (${name})`);
}

describe("a dead renderer", () => {
  let home;
  before(() => {
    home = makeHome();
    installData(home);
    // The user was reading Yasin.
    execFileSync("sqlite3", [
      join(home.data, "app.lumara.reader", "quran.db"),
      "INSERT OR REPLACE INTO last_read (id, surah, ayah, updated_at) VALUES (1, 36, 1, '2026-01-01T00:00:00Z')",
    ]);
  });
  after(() => home.remove());

  test("is restarted where the user was, and after three in a row the window says it gives up", async () => {
    const env = { ...process.env, XDG_DATA_HOME: home.data, XDG_CONFIG_HOME: home.config, NO_AT_BRIDGE: "1" };
    delete env.QURAN_DEBUG;
    const child = spawn(binary, [], { env, stdio: ["ignore", "ignore", "pipe"] });
    let err = "";
    child.stderr.on("data", (chunk) => (err += chunk.toString()));
    try {
      await waitFor(() => webProcesses(home).length > 0, "the web process");
      const reading = await settledCapture(home, "before");

      const first = killWebProcesses(home);
      await waitFor(() => err.includes("the view's web process ended (crashed); loading it again"), "the restart");
      await waitFor(() => webProcesses(home).length > 0, "a new web process");
      // The notice is up for a few seconds over the page.
      await sleep(1500);
      const noticed = capture(home, "notice");
      assert.ok(pixelsDiffering(reading, noticed) > 0, "no notice over the restarted page");
      // Then the page is exactly as it was before the crash: the same place.
      await sleep(5000);
      const back = await settledCapture(home, "after");
      assert.equal(pixelsDiffering(reading, back), 0, "the restarted page differs from the one before");

      const killed = new Set(first);
      for (let i = 0; i < 3; ++i) {
        // A killed process may linger as a zombie for a moment: wait for a new one.
        await waitFor(() => webProcesses(home).some((pid) => !killed.has(pid)), "the next web process");
        await sleep(3000);  // the new process has the page before it is killed in turn
        for (const pid of killWebProcesses(home)) killed.add(pid);
        await waitFor(() => err.split("the view's web process ended").length - 1 === i + 2, `end ${i + 2}`);
      }
      assert.ok(err.includes("giving up"), err);
      await waitFor(
        () => execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" }).includes('"Lumara: the view keeps stopping"'),
        "the native message",
      );
      assert.equal(child.exitCode, null, "the program is still running");
    } finally {
      child.kill("SIGKILL");
      await new Promise((ok) => (child.exitCode !== null || child.signalCode ? ok() : child.once("exit", ok)));
    }
  });
});
