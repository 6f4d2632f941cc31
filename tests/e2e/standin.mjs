// The recitation hosts for the window's tests: lumara-testhost (built beside the
// program) on 127.0.0.1, with short generated ayat, bounded in requests and time.
// Also the environment that points the program at it and gives it a silent,
// real-time sound device, and a recorder of the events the window receives.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { after } from "node:test";
import { binary, useSession } from "./harness.mjs";

/** The stand-in program, built beside the program under test. */
export const standInBinary = join(dirname(binary), "lumara-testhost");

/** Length of each generated ayah: short, so that plans and queues run in seconds. */
export const AYAH_MS = 300;

// Generated files are kept between runs of one build (the first run makes them).
const cacheDir = join(dirname(binary), "..", "..", "testhost-cache", `e2e-${AYAH_MS}`);

const running = new Set();
process.on("exit", () => {
  for (const child of running) child.kill("SIGKILL");
});

function launch(port, args) {
  if (!existsSync(standInBinary)) throw new Error(`no stand-in at ${standInBinary} (build lumara-testhost)`);
  mkdirSync(cacheDir, { recursive: true });
  const child = spawn(
    standInBinary,
    [
      "--port", String(port),
      "--ayah-length", String(AYAH_MS),
      "--cache", cacheDir,
      "--max-requests", "50000",
      "--lifetime", "900",
      ...args,
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  running.add(child);
  child.once("exit", () => running.delete(child));
  let err = "";
  child.stderr.on("data", (chunk) => {
    err += chunk.toString();
  });
  return new Promise((ok, fail) => {
    let out = "";
    const timer = setTimeout(() => fail(new Error(`the stand-in did not start:\n${err}`)), 60000);
    child.stdout.on("data", (chunk) => {
      out += chunk.toString();
      const line = out.split("\n")[0];
      if (out.includes("\n") && line.startsWith("http://127.0.0.1:")) {
        clearTimeout(timer);
        ok({ child, url: line.trim() });
      }
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      fail(new Error(`the stand-in exited (${code}):\n${err}`));
    });
  });
}

async function end(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((ok) => child.once("exit", ok));
  child.kill("SIGTERM");
  await gone;
}

/**
 * Starts the stand-in with extra `args` (fault flags such as --down, --not-found,
 * --bandwidth N); `restart(args)` starts it again on the same port with other flags,
 * which is how a test makes the hosts fail or recover while the program runs.
 */
export async function startStandIn({ args = [] } = {}) {
  let { child, url } = await launch(0, args);
  const port = Number(new URL(url).port);
  const host = {
    url,
    port,
    async restart(next = []) {
      await end(child);
      ({ child } = await launch(port, next));
    },
    async stop() {
      await end(child);
    },
  };
  return host;
}

/**
 * The environment that points the program at the stand-in: its services, SDL's disk
 * driver as the sound device (paced in real time, writing to a scratch file), and a
 * lost connection given up after three seconds instead of ten minutes.
 */
export function recitationEnv(standIn, home) {
  return {
    LUMARA_SERVICES: standIn.url,
    SDL_AUDIODRIVER: "disk",
    SDL_DISKAUDIOFILE: join(home.root, "sound.raw"),
    QURAN_PATIENCE_SECS: "3",
  };
}

/** Downloads a reciter into `home` with the command line, before the window starts. */
export function installReciter(home, standIn, id) {
  const env = {
    ...process.env,
    XDG_DATA_HOME: home.data,
    XDG_CONFIG_HOME: home.config,
    QURAN_DEBUG: "1",
    ...recitationEnv(standIn, home),
  };
  const run = spawnSync(binary, ["--audio", id], { env, encoding: "utf8", timeout: 180000, maxBuffer: 64 << 20 });
  if (run.status !== 0) throw new Error(`lumara --audio ${id} failed (${run.status}):\n${run.stderr}`);
}

/** Records every event the window receives from now on, in order. */
export async function recordEvents(driver) {
  await driver.executeScript(`
    if (!window.__recorded) {
      window.__recorded = [];
      const deliver = window.__lumaraEvent;
      window.__lumaraEvent = (name, payload) => {
        window.__recorded.push([name, payload]);
        deliver(name, payload);
      };
    }`);
}

/** The payloads of the recorded events named `name`, in order. */
export async function recordedEvents(driver, name) {
  return driver.executeScript(
    "return (window.__recorded || []).filter((e) => e[0] === arguments[0]).map((e) => e[1]);",
    name,
  );
}

/**
 * The shared session (harness.mjs useSession) of a test file that plays recitations:
 * the stand-in started, `reciter` installed from it, `prepare(home)` run, then the
 * program started pointed at it. The stand-in stops after the file's tests.
 */
export function useRecitationSession(reciter, { prepare } = {}) {
  let standIn = null;
  const session = useSession({
    prepare: async (home, options) => {
      standIn = await startStandIn();
      installReciter(home, standIn, reciter);
      await prepare?.(home);
      options.env = recitationEnv(standIn, home);
    },
  });
  after(async () => {
    await standIn?.stop();
  });
  return session;
}
